#!/bin/bash
# The engine's reconnect soak: the engine library in dial-up mode (dialup_soak_guest in the
# rig's user-mode-linux client guest) while pppd dials the concentrator guest CYCLES times;
# each time a download flows when the link is dropped, in turn by killing pppd, by the
# concentrator ending the session, and by cutting the guest's network link. Afterwards the
# volume log's records are judged against each link's own final byte counters
# (engine_soak_report): one record per connection, nothing missing, doubled or extra.
# Usage: bench/engine/reconnect_soak.sh BUILD_DIR [CYCLES]   (default 100; needs root)
# With BENCH_KEEP=DIR the ledger, the data file, the report and the guest's console are kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: reconnect_soak.sh BUILD_DIR [CYCLES]}")
cycles=${2:-100}
guest=$build/tests/dialup/dialup_soak_guest
report=$build/bench/engine/engine_soak_report
for program in "$guest" "$report"; do
  [[ -x $program ]] || { echo "no $program: build the targets dialup_soak_guest and engine_soak_report" >&2; exit 1; }
done
source "$root/bench/lib/uml_rig.sh"
uml_rig_begin "$build"
www=$RIG_RUN/soak-www
mkdir -p "$www"
# Random, so that no compression on the link shortens it; larger than what flows before a drop.
head -c $((32 << 20)) /dev/urandom >"$www/big.bin"
install -m 755 "$root/tests/dialup/end-session.cgi" "$www/end-session.cgi"
# Echo requests end the concentrator's side of a session whose client vanished.
rig_ppp_peer isp far eth0 --auth pap --account alice:secret --lcp-echo 1:3 --docroot "$www"
started=$(date +%s)
status=$(rig_ppp_client soak near eth0 --account alice:secret --pppd-option noipv6 \
  --timeout $((cycles * 40 + 60)) -- "$guest" soak alice 10.64.0.1 /big.bin "$cycles")
echo "# guest program exit status $status after $(($(date +%s) - started)) s"
out=$RIG_RUN/soak
[[ -f $out/error.txt ]] && echo "# guest error: $(cat "$out/error.txt")"
judged=0
"$report" "$out/links.txt" "$out/Ratmon.dat" soak | tee "$out/report.txt" || judged=$?
if [[ -n ${BENCH_KEEP:-} ]]; then
  mkdir -p "$BENCH_KEEP"
  cp "$out/links.txt" "$out/report.txt" "$RIG_RUN/log/soak.log" "$BENCH_KEEP"
  [[ -f $out/Ratmon.dat ]] && cp "$out/Ratmon.dat" "$BENCH_KEEP"
fi
[[ $status == 0 && $judged == 0 ]]
