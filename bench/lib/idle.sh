# Shared by the idle-cost benchmarks: vrxsvc with the real engine library measuring eth0 of a
# namespace of its own in LAN mode (nothing flows), registered as a service so it never leaves
# by itself, on a private bus inside that namespace; and a sampler of CPU time (utime + stime
# of all threads, from /proc/PID/stat) and RSS of running processes.
# Needs root (namespaces).

source "$(dirname "${BASH_SOURCE[0]}")/../../tests/rig/lib/rig.sh"

# idle_begin: a rig run and a machine root of its own (RATIMO_ROOT), both gone at exit.
idle_begin() {
  rig_begin >/dev/null
  RATIMO_ROOT=$(mktemp -d /tmp/ratimo-idle.XXXXXX)
  export RATIMO_ROOT
  trap 'rig_end; rm -rf "$RATIMO_ROOT"' EXIT
}

# idle_start_service BUILD_DIR: sets IDLE_SERVICE_PID and IDLE_BUS (the bus address).
idle_start_service() {
  local bin=$1
  local vrxsvc=$bin/service/vrxsvc engine=$bin/engine/libvrx.so reg=$bin/platform/registry/ratimo-reg
  local file
  for file in "$vrxsvc" "$engine" "$reg"; do
    [[ -e $file ]] || { echo "missing $file (build vrxsvc, vrx and ratimo-reg in $bin)" >&2; exit 2; }
  done
  local ns
  ns=$(rig_netns lan)
  rig_netns peer >/dev/null
  rig_veth lan eth0 peer eth0
  rig_addr lan eth0 10.99.0.2/24
  rig_addr peer eth0 10.99.0.1/24

  # Registration as setup does it; LAN mode on eth0.
  python3 -c 'import ctypes, sys; sys.exit(ctypes.CDLL(sys.argv[1]).DllRegisterServer())' "$engine"
  "$vrxsvc" -service
  local settings='HKLM\SOFTWARE\Kestrona\Orvel Ratimo\Settings'
  "$reg" add "$settings" /v Mode /t REG_DWORD /d 2 /f >/dev/null
  "$reg" add "$settings" /v Service /t REG_SZ /d eth0 /f >/dev/null

  # The private bus and the service, both inside the namespace (as systemd would start it).
  local bus_dir=$RIG_RUN/bus
  mkdir -p "$bus_dir"
  IDLE_BUS=unix:path=$bus_dir/socket
  cat >"$bus_dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>$IDLE_BUS</listen>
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
  rig_spawn vrxsvc "$ns" env DBUS_SYSTEM_BUS_ADDRESS="$IDLE_BUS" "$vrxsvc"
  local i
  for ((i = 0; i < 30; i++)); do
    idle_call get_mode >/dev/null 2>&1 && break
    sleep 0.1
  done
  IDLE_SERVICE_PID=$(rig_pid vrxsvc)
  # The first call made the engine; it must measure eth0 in LAN mode.
  local mode running service
  mode=$(idle_call get_mode) running=$(idle_call get_IsRunning) service=$(idle_call get_Service)
  echo "# vrxsvc pid $IDLE_SERVICE_PID: get_mode '$mode', get_IsRunning '$running', get_Service '$service'"
  [[ $mode == "ii 0 2" && $running == "ib 0 true" && $service == 'is 0 "eth0"' ]] ||
    { echo "the service does not measure eth0 in LAN mode" >&2; exit 1; }
}

idle_call() {
  busctl --address="$IDLE_BUS" --timeout=5 call VRXService.Ratimo /VRXService/Ratimo VRXService.IRatimo "$@"
}

# idle_sample DURATION INTERVAL NAME=PID...: one line per sample with each process's CPU share
# over the interval and its RSS, then per process a summary with the trend (CPU share and RSS
# of the first and last quarter, RSS slope per hour).
idle_sample() {
  local duration=$1 interval=$2
  shift 2
  local names=() pids=() entry
  for entry in "$@"; do names+=("${entry%%=*}"); pids+=("${entry#*=}"); done
  local ticks samples
  ticks=$(getconf CLK_TCK)
  samples=$(mktemp)
  cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
  rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
  now_ms() { date +%s%3N; }
  echo "# seconds then per process: name cpu_percent_interval cpu_percent_total rss_kb"
  local start_ms last_ms t i
  local -a start_ticks last_ticks
  start_ms=$(now_ms) last_ms=$start_ms
  for i in "${!pids[@]}"; do start_ticks[i]=$(cpu_ticks "${pids[i]}"); last_ticks[i]=${start_ticks[i]}; done
  while :; do
    sleep "$interval"
    t=$(now_ms)
    local line=$(((t - start_ms) / 1000))
    for i in "${!pids[@]}"; do
      kill -0 "${pids[i]}" 2>/dev/null || { echo "${names[i]} ended" >&2; rm -f "$samples"; exit 1; }
      local c r
      c=$(cpu_ticks "${pids[i]}") r=$(rss_kb "${pids[i]}")
      line+=$(awk -v n="${names[i]}" -v t="$t" -v s="$start_ms" -v l="$last_ms" -v c="$c" -v cs="${start_ticks[i]}" \
        -v cl="${last_ticks[i]}" -v hz="$ticks" -v r="$r" 'BEGIN {
          printf " %s %.4f %.4f %d", n, 100 * (c - cl) / hz / ((t - l) / 1000), 100 * (c - cs) / hz / ((t - s) / 1000), r }')
      last_ticks[i]=$c
    done
    echo "$line" | tee -a "$samples"
    last_ms=$t
    (((t - start_ms) / 1000 >= duration)) && break
  done
  for i in "${!pids[@]}"; do
    awk -v n="${names[i]}" -v col=$((2 + 4 * i)) '
      { t[NR] = $1; cpu[NR] = $(col + 1); total = $(col + 2); rss[NR] = $(col + 3) }
      END {
        m = NR; q = int(m / 4); if (q < 1) q = 1
        for (i = 1; i <= m; i++) { st += t[i]; sr += rss[i]; stt += t[i] * t[i]; str += t[i] * rss[i]
                                   if (rss[i] > max) max = rss[i] }
        for (i = 1; i <= q; i++) { c1 += cpu[i]; r1 += rss[i] }
        for (i = m - q + 1; i <= m; i++) { c4 += cpu[i]; r4 += rss[i] }
        slope = (m > 1) ? (m * str - st * sr) / (m * stt - st * st) * 3600 : 0
        printf "# %s: samples %d over %d s\n", n, m, t[m]
        printf "# %s cpu %%: whole run %.4f, first quarter %.4f, last quarter %.4f\n", n, total, c1 / q, c4 / q
        printf "# %s rss kB: first %d, last %d, max %d, first quarter mean %.0f, last quarter mean %.0f\n",
               n, rss[1], rss[m], max, r1 / q, r4 / q
        printf "# %s rss trend: %+.0f kB per hour (least squares)\n", n, slope
      }' "$samples"
  done
  rm -f "$samples"
}
