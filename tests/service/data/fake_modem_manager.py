#!/usr/bin/python3
"""ModemManager as the service sees it, for the bus tests: owns org.freedesktop.ModemManager1
on the bus given as the first argument with one modem. Each line "S0 S1 S2 ..." on standard
input makes the modem announce the state changes S0->S1, S1->S2, ... (MMModemState numbers)."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ROOT = "/org/freedesktop/ModemManager1"
MODEM = ROOT + "/Modem/0"
MODEM_INTERFACE = "org.freedesktop.ModemManager1.Modem"

DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
name = dbus.service.BusName("org.freedesktop.ModemManager1", bus)


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.ObjectManager", out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        return {MODEM: {MODEM_INTERFACE: {"State": dbus.Int32(8)}}}


class Modem(dbus.service.Object):
    @dbus.service.signal(MODEM_INTERFACE, signature="iiu")
    def StateChanged(self, old, new, reason):
        pass


manager = Manager(bus, ROOT)
modem = Modem(bus, MODEM)
loop = GLib.MainLoop()


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    states = [int(state) for state in line.split()]
    for old, new in zip(states, states[1:]):
        modem.StateChanged(old, new, 3)
    print("sent", line.strip(), flush=True)
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
print("ready", flush=True)
loop.run()
