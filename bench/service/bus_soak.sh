#!/usr/bin/env bash
# Bus load soak: vrxsvc with the real engine library measuring a veth in LAN mode (as in
# idle_cost.sh), CLIENTS bus connections calling get_RxBitrate RATE times a second each for
# DURATION seconds, and one connection calling the bare Peer.Ping at the same rate in the same
# run. Prints the calls, error replies and latency quantiles of both, and the service's CPU
# share and RSS every INTERVAL seconds with their trend.
#
# Usage: bench/service/bus_soak.sh [DURATION_SECONDS] [BUILD_DIR] [CLIENTS] [RATE] [INTERVAL]
#   defaults: 600 s, build/release of this checkout, 8 clients, 1000 calls/s, 10 s.
#   Needs root (namespaces).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
duration=${1:-600}
bin=$(realpath "${2:-$top/build/release}")
clients=${3:-8}
rate=${4:-1000}
interval=${5:-10}
load=$bin/bench/service/bus_load
[[ -x $load ]] || { echo "missing $load (build bus_load in $bin)" >&2; exit 2; }

source "$top/bench/lib/idle.sh"
idle_begin
idle_start_service "$bin"
"$load" "${IDLE_BUS}" "$clients" "$rate" "$duration" >"$RIG_RUN/load.txt" &
loader=$!
idle_sample "$duration" "$interval" "vrxsvc=$IDLE_SERVICE_PID"
status=0
wait "$loader" || status=$?
cat "$RIG_RUN/load.txt"
# The service still answers and still measures.
echo "# after the load: get_IsRunning '$(idle_call get_IsRunning)'"
exit "$status"
