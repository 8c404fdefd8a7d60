#!/bin/bash
# The wizard's access test against the user-mode-linux concentrator, timed by its phases, next
# to the same kinds of work done by `lineprobe` in the same rig run (needs root):
#   discovery    wizard: 5 PADIs, the service PADI, 3 PADRs and their PADTs; lineprobe: discover
#   login        wizard: the PAP run's session and PPP up to IPCP; lineprobe: login (PADI, PADR, PPP)
#   test page    wizard: DNS query and the page; lineprobe: get of the page less its login
#   update info  wizard: the update information; lineprobe: get of it less its login
# Each client runs ROUNDS times, taking turns; the medians are printed with their ratio.
# Usage: bench/check/batch_bench.sh BUILD_DIR [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: batch_bench.sh BUILD_DIR [ROUNDS]}")
rounds=${2:-5}
orvelcheck=$build/check/orvelcheck
lineprobe=$build/probe/lineprobe
for program in "$orvelcheck" "$lineprobe"; do
  [[ -x $program ]] || { echo "no $program: build it first" >&2; exit 1; }
done
export RIG_UML_PRELOAD=$build/tests/rig/librig_uml_xstate.so

source "$root/tests/rig/lib/rig.sh"
rig_begin >/dev/null
trap 'rig_end' EXIT
rig_netns near >/dev/null
rig_netns far >/dev/null
rig_veth near eth0 far eth0
near=$(rig_ns near)
ip -n "$near" link set dev eth0 alias "Orvel DSL Adapter"
doc=$RIG_RUN/www
mkdir -p "$doc/test/zqupdate"
echo '<html><body>Orvel Funktionstest</body></html>' >"$doc/test/index.htm"
printf '[Options]\nTestFlags=0\n' >"$doc/test/zqupdate/zqupdate.ini"
user=uze-jqerm/7t4o2z4w2k4w8g4s2z password=5c6d7e8f
rig_ppp_peer isp far eth0 --auth pap --pppd-option require-chap --account "$user:$password" \
  --service Test --service internet --host www.orvel.example=10.64.0.1 --docroot "$doc" >/dev/null
export RATIMO_ROOT=$RIG_RUN/root
mkdir -p "$RATIMO_ROOT" "$RIG_RUN/get"
out=$RIG_RUN/times
: >"$out"

# Seconds between the first lines matching FROM and TO of a timestamped output.
span() { awk -v from="$2" -v to="$3" '$0 ~ from && !a {a = $1} $0 ~ to && a && !b {b = $1} END {printf "%.3f", b - a}' "$1"; }
stamp() { while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done; }
seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null 2>&1 || true; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.3f", b - a}'; }

for ((i = 1; i <= rounds; i++)); do
  lines=$RIG_RUN/wizard.$i
  start=$EPOCHREALTIME
  { echo "$start START"; ip netns exec "$near" "$orvelcheck" --batch | stamp; } >"$lines"
  grep -q 'Ergebnis: Test bestanden' "$lines" || { echo "wizard run $i did not pass:" >&2; cat "$lines" >&2; exit 1; }
  echo "wizard discovery $(span "$lines" 'Starte PPP over Ethernet' 'T1331')" >>"$out"
  echo "wizard login $(span "$lines" 'T1331' 'T2231')" >>"$out"
  echo "wizard page $(span "$lines" 'Anfrage an DNS Server \.\.\.' 'T2151')" >>"$out"
  echo "wizard update $(span "$lines" 'Download von Updateinformationen \.\.\.' 'T2251')" >>"$out"
  echo "wizard total $(span "$lines" 'START' 'Ergebnis')" >>"$out"

  login=$(seconds ip netns exec "$near" "$lineprobe" login eth0 --user "$user" --password "$password")
  page=$(seconds ip netns exec "$near" "$lineprobe" get eth0 http://www.orvel.example/test/index.htm \
    --user "$user" --password "$password" --dir "$RIG_RUN/get")
  update=$(seconds ip netns exec "$near" "$lineprobe" get eth0 http://www.orvel.example/test/zqupdate/zqupdate.ini \
    --user "$user" --password "$password" --dir "$RIG_RUN/get")
  echo "lineprobe discovery $(seconds ip netns exec "$near" "$lineprobe" discover eth0)" >>"$out"
  echo "lineprobe login $login" >>"$out"
  echo "lineprobe page $(awk -v a="$page" -v b="$login" 'BEGIN {printf "%.3f", a - b}')" >>"$out"
  echo "lineprobe update $(awk -v a="$update" -v b="$login" 'BEGIN {printf "%.3f", a - b}')" >>"$out"
done

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf '%-10s %10s %10s %7s   (median seconds of %d rounds)\n' phase wizard lineprobe ratio "$rounds"
for phase in discovery login page update; do
  w=$(awk -v p="$phase" '$1 == "wizard" && $2 == p {print $3}' "$out" | median)
  l=$(awk -v p="$phase" '$1 == "lineprobe" && $2 == p {print $3}' "$out" | median)
  printf '%-10s %10s %10s %7.2f\n' "$phase" "$w" "$l" "$(awk -v a="$w" -v b="$l" 'BEGIN {print (b > 0) ? a / b : 0}')"
done
printf '%-10s %10s\n' total "$(awk '$1 == "wizard" && $2 == "total" {print $3}' "$out" | median)"
