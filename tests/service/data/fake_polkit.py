#!/usr/bin/python3
"""polkit's authority as the service sees it, for the bus tests: owns org.freedesktop.PolicyKit1
on the bus given as the first argument and answers CheckAuthorization as the line on standard
input last said: "allow", "deny", or "ask" (authorised when the caller lets it ask for a
password, as if the user typed it in the agent; else a challenge). It prints "answer WORD"
when it takes a line and "check ACTION KIND NAME FLAGS" for every question."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

AUTHORITY = "org.freedesktop.PolicyKit1.Authority"
ALLOW_USER_INTERACTION = 1

DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
name = dbus.service.BusName("org.freedesktop.PolicyKit1", bus)
answer = "deny"


class Authority(dbus.service.Object):
    @dbus.service.method(AUTHORITY, in_signature="(sa{sv})sa{ss}us", out_signature="(bba{ss})")
    def CheckAuthorization(self, subject, action, details, flags, cancellation):
        kind, properties = subject
        print("check", action, kind, properties.get("name", ""), int(flags), flush=True)
        asked = bool(flags & ALLOW_USER_INTERACTION)
        authorized = answer == "allow" or (answer == "ask" and asked)
        challenge = answer == "ask" and not asked
        return (authorized, challenge, dbus.Dictionary({}, signature="ss"))


authority = Authority(bus, "/org/freedesktop/PolicyKit1/Authority")
loop = GLib.MainLoop()


def on_input(source, condition):
    global answer
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    answer = line.strip()
    print("answer", answer, flush=True)
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
print("ready", flush=True)
loop.run()
