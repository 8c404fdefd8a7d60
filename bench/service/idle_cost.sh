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

source "$top/bench/lib/idle.sh"
idle_begin

idle_start_service "$bin"
idle_sample "$duration" "$interval" "vrxsvc=$IDLE_SERVICE_PID"
