#!/bin/bash
# The probe on the wire against the programs it stands beside, in one rig run (needs root):
#   1. discovery: `lineprobe discover` and `pppoe-discovery -Q` in turn against one
#      pppoe-server, each ROUNDS times: command time and PADI -> PADO on the wire;
#   2. login: `lineprobe login` and pppd with kernel PPPoE, both in the user-mode-linux client
#      guest against the same concentrator, in turn LOGINS times each: PADI -> IPCP opened on
#      the wire, and each client's own time;
#   3. download: a 10 MB file through the probe's own stack (`lineprobe get`) and with curl over
#      the guest's ppp0, both in the client guest writing the file into the same folder, in
#      turn LOGINS times each, timed on the wire from SYN to the last byte.
# Usage: bench/probe/line_bench.sh BUILD_DIR [ROUNDS [LOGINS]]   (defaults: 200 rounds, 9 logins)
# With BENCH_KEEP=DIR the captures, time logs and the guest's result are copied there.
# Every frame is captured on the near end of the veth; the figures come from line_figures.py.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# In the near namespace: both discovery commands in turn, each timed.
if [[ ${1:-} == --discovery-rounds ]]; then
  lineprobe=$2 rounds=$3
  for ((i = 0; i < rounds; i++)); do
    start=$EPOCHREALTIME
    pppoe-discovery -I eth0 -a 1 -t 1 -Q >/dev/null
    echo "pppoe-discovery $start $EPOCHREALTIME"
    start=$EPOCHREALTIME
    "$lineprobe" discover eth0 --json >/dev/null
    echo "lineprobe $start $EPOCHREALTIME"
  done
  exit 0
fi

build=$(realpath "${1:?usage: line_bench.sh BUILD_DIR [ROUNDS [LOGINS]]}")
rounds=${2:-200}
logins=${3:-9}
lineprobe=$build/probe/lineprobe
[[ -x $lineprobe ]] || { echo "no $lineprobe: build the target lineprobe" >&2; exit 1; }
source "$root/bench/lib/uml_rig.sh"
uml_rig_begin "$build"
out=$RIG_RUN/bench
mkdir -p "$out/www"
head -c $((10 << 20)) /dev/zero >"$out/www/big.bin"
near=$(rig_ns near)

# capture NAME: every frame on the near end into $out/NAME.pcap until rig_stop NAME.
capture() {
  rig_spawn "$1" "$near" tcpdump -i eth0 -s 200 -B 16384 --immediate-mode -U -w "$out/$1.pcap"
  rig_wait_line "$1" "$RIG_RUN/log/$1.log" 'listening on' 10
}

echo "== discovery: $rounds rounds each" >&2
rig_concentrator ac far eth0 --ac RigAC --service internet
capture discovery
ip netns exec "$near" "$0" --discovery-rounds "$lineprobe" "$rounds" >"$out/discovery.times"
rig_stop discovery
rig_stop ac

echo "== login and download: $logins logins each" >&2
rig_ppp_peer isp far eth0 --auth pap --account alice:secret --docroot "$out/www"
capture login
status=0
rig_ppp_client dial near eth0 --account alice:secret --pppd-option noipv6 --timeout $((120 + 60 * logins)) \
  --env ROUNDS="$logins" --env USER_NAME=alice --env PASSWORD=secret --env LINEPROBE="$lineprobe" \
  --env URL=http://10.64.0.1/big.bin -- "$here/guest_dial.sh" || status=$?
rig_stop login
[[ $status == 0 ]] || echo "guest program ended with $status: see $RIG_RUN/log/dial.log" >&2

if [[ -n ${BENCH_KEEP:-} ]]; then
  mkdir -p "$BENCH_KEEP"
  cp -r "$out"/*.pcap "$out"/*.times "$RIG_RUN/dial/result.txt" "$BENCH_KEEP"
fi
python3 "$here/line_figures.py" "$out" "$RIG_RUN/dial/result.txt"
