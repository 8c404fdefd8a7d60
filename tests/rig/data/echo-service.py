#!/usr/bin/python3
"""Tiny D-Bus service for the rig's activation test: owns the name given as the first
argument on the starter bus and answers org.ratimo.RigEcho.Echo(s) -> s with its argument."""
import os
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.ratimo.RigEcho">
    <method name="Echo"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
  </interface>
</node>"""


def on_call(connection, sender, path, interface, method, params, invocation):
    invocation.return_value(GLib.Variant("(s)", (params.unpack()[0],)))


def main():
    address = os.environ["DBUS_STARTER_ADDRESS"]
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/ratimo/RigEcho", node.interfaces[0], on_call, None, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, sys.argv[1], Gio.BusNameOwnerFlags.NONE,
                                   None, lambda *_: loop.quit())
    loop.run()


main()
