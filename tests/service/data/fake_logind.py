#!/usr/bin/python3
"""logind as the service sees it, for the bus tests: owns org.freedesktop.login1 on the bus given
as the first argument. Inhibit hands out the write end of a pipe and prints "inhibit WHAT WHO
MODE"; when every copy of that end is closed it prints "released". The lines "sleep", "wake",
"shutdown" and "cancel" on standard input send PrepareForSleep(true/false) and
PrepareForShutdown(true/false) and print "sent LINE". CanReboot answers the second argument
("yes" when none is given) and prints "can-reboot"; Reboot prints "reboot INTERACTIVE"."""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PATH = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"

DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
name = dbus.service.BusName("org.freedesktop.login1", bus)
CAN_REBOOT = sys.argv[2] if len(sys.argv) > 2 else "yes"


def watch_release(read_end):
    def on_closed(source, condition):
        os.close(read_end)
        print("released", flush=True)
        return False
    GLib.io_add_watch(read_end, GLib.IO_HUP | GLib.IO_ERR, on_closed)


class Manager(dbus.service.Object):
    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        read_end, write_end = os.pipe()
        watch_release(read_end)
        handle = dbus.types.UnixFd(write_end)
        os.close(write_end)
        print("inhibit", what, who, mode, flush=True)
        return handle

    @dbus.service.method(MANAGER, in_signature="", out_signature="s")
    def CanReboot(self):
        print("can-reboot", flush=True)
        return CAN_REBOOT

    @dbus.service.method(MANAGER, in_signature="b", out_signature="")
    def Reboot(self, interactive):
        print("reboot", bool(interactive), flush=True)

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        pass

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForShutdown(self, start):
        pass


manager = Manager(bus, PATH)
loop = GLib.MainLoop()
SIGNALS = {"sleep": (manager.PrepareForSleep, True), "wake": (manager.PrepareForSleep, False),
           "shutdown": (manager.PrepareForShutdown, True), "cancel": (manager.PrepareForShutdown, False)}


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    signal, start = SIGNALS[line.strip()]
    signal(start)
    print("sent", line.strip(), flush=True)
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
print("ready", flush=True)
loop.run()
