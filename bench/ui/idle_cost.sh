#!/usr/bin/env bash
# Idle cost of ratmon beside the service: the ratmon window (compact display, 1 s poll) on the
# rig's desktop (Xvfb, openbox, trayer) against vrxsvc with the real engine measuring an idle
# veth in LAN mode. Samples CPU and RSS of both every INTERVAL seconds for DURATION seconds,
# counts ratmon's repaints in that time (it redraws only when a shown value changed), and sets
# the poll's round trip as ratmon measures it next to the same call and a bare bus ping made by
# a plain client.
#
# Usage: bench/ui/idle_cost.sh DURATION_SECONDS [BUILD_DIR] [INTERVAL_SECONDS]
#   BUILD_DIR defaults to build/release of this checkout. Needs root (namespaces).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
duration=${1:?usage: $0 DURATION_SECONDS [BUILD_DIR] [INTERVAL_SECONDS]}
bin=$(realpath "${2:-$top/build/release}")
interval=${3:-10}
ratmon=$bin/ui/ratmon
[[ -x $ratmon ]] || { echo "missing $ratmon (build ratmon in $bin)" >&2; exit 2; }

source "$top/bench/lib/idle.sh"
idle_begin

idle_start_service "$bin"
display=$(rig_desktop desk)
rig_spawn ratmon - env DISPLAY="$display" QT_QPA_PLATFORM=xcb DBUS_SYSTEM_BUS_ADDRESS="$IDLE_BUS" \
  DBUS_SESSION_BUS_ADDRESS="$IDLE_BUS" HOME="$RATIMO_ROOT/home" XDG_RUNTIME_DIR="$RATIMO_ROOT" \
  QT_LOGGING_RULES="ratimo.paint.debug=true;ratimo.bus.debug=true" "$ratmon"
rig_find_window "$display" '^Download [0-9]+ kbit/s' --name 60 >/dev/null
pid=$(rig_pid ratmon)
log=$RIG_RUN/log/ratmon.log
echo "# ratmon pid $pid on $display, compact window shown"

# The poll's call and a bare ping, 1000 each from one plain client, before the idle run.
/usr/bin/python3 - "$IDLE_BUS" <<'PY'
import statistics, sys, time
from gi.repository import Gio, GLib
bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None, None)
def measure(interface, member):
    times = []
    for _ in range(1000):
        start = time.perf_counter_ns()
        bus.call_sync("VRXService.Ratimo", "/VRXService/Ratimo", interface, member, None, None,
                      Gio.DBusCallFlags.NONE, 5000, None)
        times.append((time.perf_counter_ns() - start) / 1000)
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.9)]
for interface, member in (("org.freedesktop.DBus.Peer", "Ping"), ("VRXService.IRatimo", "get_RxBitrate")):
    median, p90 = measure(interface, member)
    print(f"# round trip {member} (plain client): median {median:.0f} us, 90th percentile {p90:.0f} us")
PY

painted_before=$(grep -c '^ratimo.paint' "$log" || true)
polls_before=$(grep -c '^ratimo.bus: get_RxBitrate' "$log" || true)
idle_sample "$duration" "$interval" "ratmon=$pid" "vrxsvc=$IDLE_SERVICE_PID"
painted=$(($(grep -c '^ratimo.paint' "$log" || true) - painted_before))
polls=$(($(grep -c '^ratimo.bus: get_RxBitrate' "$log" || true) - polls_before))
echo "# ratmon repaints while idle: $painted in $duration s ($polls polls)"
grep '^ratimo.bus: get_RxBitrate' "$log" | tail -n "$polls" | awk '{ print $3 }' | sort -n |
  awk '{ v[NR] = $1 }
    END {
      if (!NR) exit
      p = int(NR * 0.9); if (p < 1) p = 1
      printf "# round trip get_RxBitrate (ratmon, asynchronous): median %d us, 90th percentile %d us over %d polls\n",
             v[int((NR + 1) / 2)], v[p], NR
    }'
