#!/usr/bin/python3
"""A client of the service for the bus tests: connects to the bus given as the first argument
and, for every line "MEMBER" on standard input, calls that member of VRXService.IRatimo and
prints "MEMBER value value ...". It keeps its connection until standard input closes or it
is killed."""
import sys

import dbus

bus = dbus.bus.BusConnection(sys.argv[1])
print("connected", bus.get_unique_name(), flush=True)
service = bus.get_object("VRXService.Ratimo", "/VRXService/Ratimo", introspect=False)
for line in sys.stdin:
    member = line.strip()
    try:
        reply = service.get_dbus_method(member, "VRXService.IRatimo")()
        values = reply if isinstance(reply, tuple) else (reply,)
        print(member, *(str(value) for value in values), flush=True)
    except dbus.DBusException as error:
        print(member, "error", error.get_dbus_message(), flush=True)
