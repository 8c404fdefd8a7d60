#!/bin/bash
# The probe's reconnect soak against the rig's concentrator (pppoe-server and pppd in a
# user-mode-linux guest, lighttpd behind it): probe_reconnect_soak logs in, downloads a 1 MB
# file over the probe's own TCP/IP, hangs up, CYCLES times in one process, and reports the
# descriptors, threads, resident memory and heap after each cycle, the failures and the trend.
# Usage: bench/probe/reconnect_soak.sh BUILD_DIR [CYCLES]   (default 100; needs root)
# With BENCH_KEEP=DIR the per-cycle table is copied there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: reconnect_soak.sh BUILD_DIR [CYCLES]}")
cycles=${2:-100}
soak=$build/bench/probe/probe_reconnect_soak
[[ -x $soak ]] || { echo "no $soak: build the target probe_reconnect_soak" >&2; exit 1; }
source "$root/bench/lib/uml_rig.sh"
uml_rig_begin "$build"
out=$RIG_RUN/soak
mkdir -p "$out/www" "$out/download"
head -c $((1 << 20)) /dev/urandom >"$out/www/file.bin"
rig_ppp_peer isp far eth0 --auth pap --account alice:secret --docroot "$out/www"
status=0
ip netns exec "$(rig_ns near)" "$soak" eth0 alice secret http://10.64.0.1/file.bin "$cycles" "$out/download" \
  | tee "$out/cycles.txt" || status=$?
cmp -s "$out/www/file.bin" "$out/download/file.bin" || { echo "# the last download differs from the served file"; status=1; }
if [[ -n ${BENCH_KEEP:-} ]]; then
  mkdir -p "$BENCH_KEEP"
  cp "$out/cycles.txt" "$BENCH_KEEP"
fi
exit "$status"
