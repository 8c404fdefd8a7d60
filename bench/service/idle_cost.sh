#!/usr/bin/env bash
# Idle cost of the service: vrxsvc with the real engine library measures in LAN mode on a veth
# of a namespace of its own (nothing flows), registered as a service so it never leaves by
# itself; its CPU time (/proc/PID/stat utime + stime, all threads) and RSS are sampled every
# INTERVAL seconds for DURATION seconds. Prints one line per sample and a summary with the
# trend (CPU share and RSS of the first and last quarter, RSS slope per hour).
#
# Usage: bench/service/idle_cost.sh DURATION_SECONDS [BUILD_DIR] [INTERVAL_SECONDS]
#   BUILD_DIR defaults to build/release of this checkout. Needs root (namespaces).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
duration=${1:?usage: $0 DURATION_SECONDS [BUILD_DIR] [INTERVAL_SECONDS]}
bin=$(realpath "${2:-$top/build/release}")
interval=${3:-10}
vrxsvc=$bin/service/vrxsvc
engine=$bin/engine/libvrx.so
reg=$bin/platform/registry/ratimo-reg
for file in "$vrxsvc" "$engine" "$reg"; do
  [[ -e $file ]] || { echo "missing $file (build vrxsvc, vrx and ratimo-reg in $bin)" >&2; exit 2; }
done

source "$top/tests/rig/lib/rig.sh"
rig_begin >/dev/null
RATIMO_ROOT=$(mktemp -d /tmp/ratimo-idle.XXXXXX)
export RATIMO_ROOT
trap 'rig_end; rm -rf "$RATIMO_ROOT"' EXIT

# The measured adapter: eth0 in the namespace "lan", its peer silent in "peer".
ns=$(rig_netns lan)
rig_netns peer >/dev/null
rig_veth lan eth0 peer eth0
rig_addr lan eth0 10.99.0.2/24
rig_addr peer eth0 10.99.0.1/24

# Registration as setup does it; LAN mode on eth0.
python3 -c 'import ctypes, sys; sys.exit(ctypes.CDLL(sys.argv[1]).DllRegisterServer())' "$engine"
"$vrxsvc" -service
settings='HKLM\SOFTWARE\Kestrona\Orvel Ratimo\Settings'
"$reg" add "$settings" /v Mode /t REG_DWORD /d 2 /f >/dev/null
"$reg" add "$settings" /v Service /t REG_SZ /d eth0 /f >/dev/null

# The private bus and the service, both inside the namespace (as systemd would start it).
bus_dir=$RIG_RUN/bus
mkdir -p "$bus_dir"
address=unix:path=$bus_dir/socket
cat >"$bus_dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>$address</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
rig_spawn bus "$ns" dbus-daemon --config-file="$bus_dir/bus.conf" --nofork --nopidfile --print-address=1
rig_wait_line bus "$RIG_RUN/log/bus.log" '^unix:path=' 10 >/dev/null
rig_spawn vrxsvc "$ns" env DBUS_SYSTEM_BUS_ADDRESS="$address" "$vrxsvc"
call() { busctl --address="$address" --timeout=5 call VRXService.Ratimo /VRXService/Ratimo VRXService.IRatimo "$@"; }
for ((i = 0; i < 30; i++)); do
  call get_mode >/dev/null 2>&1 && break
  sleep 0.1
done
pid=$(rig_pid vrxsvc)
# The first call made the engine; it must measure eth0 in LAN mode.
mode=$(call get_mode) running=$(call get_IsRunning) service=$(call get_Service)
echo "# vrxsvc pid $pid: get_mode '$mode', get_IsRunning '$running', get_Service '$service'"
[[ $mode == "ii 0 2" && $running == "ib 0 true" && $service == 'is 0 "eth0"' ]] ||
  { echo "the service does not measure eth0 in LAN mode" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
now_ms() { date +%s%3N; }

echo "# seconds cpu_percent_interval cpu_percent_total rss_kb"
start_ms=$(now_ms) start_ticks=$(cpu_ticks)
last_ms=$start_ms last_ticks=$start_ticks
samples=$(mktemp)
trap 'rig_end; rm -rf "$RATIMO_ROOT" "$samples"' EXIT
while :; do
  sleep "$interval"
  kill -0 "$pid" 2>/dev/null || { echo "vrxsvc ended" >&2; exit 1; }
  t=$(now_ms) c=$(cpu_ticks) r=$(rss_kb)
  awk -v t="$t" -v s="$start_ms" -v l="$last_ms" -v c="$c" -v cs="$start_ticks" -v cl="$last_ticks" \
    -v hz="$ticks" -v r="$r" 'BEGIN {
      printf "%d %.4f %.4f %d\n", (t - s) / 1000, 100 * (c - cl) / hz / ((t - l) / 1000),
             100 * (c - cs) / hz / ((t - s) / 1000), r }' | tee -a "$samples"
  last_ms=$t last_ticks=$c
  (((t - start_ms) / 1000 >= duration)) && break
done

# Summary: quarters of the run and the least-squares RSS slope.
awk '
  { t[NR] = $1; cpu[NR] = $2; total = $3; rss[NR] = $4 }
  END {
    n = NR; q = int(n / 4); if (q < 1) q = 1
    for (i = 1; i <= n; i++) { st += t[i]; sr += rss[i]; stt += t[i] * t[i]; str += t[i] * rss[i]
                               if (rss[i] > max) max = rss[i] }
    for (i = 1; i <= q; i++) { c1 += cpu[i]; r1 += rss[i] }
    for (i = n - q + 1; i <= n; i++) { c4 += cpu[i]; r4 += rss[i] }
    slope = (n > 1) ? (n * str - st * sr) / (n * stt - st * st) * 3600 : 0
    printf "# samples %d over %d s\n", n, t[n]
    printf "# cpu %%: whole run %.4f, first quarter %.4f, last quarter %.4f\n", total, c1 / q, c4 / q
    printf "# rss kB: first %d, last %d, max %d, first quarter mean %.0f, last quarter mean %.0f\n",
           rss[1], rss[n], max, r1 / q, r4 / q
    printf "# rss trend: %+.0f kB per hour (least squares)\n", slope
  }' "$samples"
