#!/usr/bin/env bash
# What the LAN capture costs the machine, side by side with tcpdump on the same traffic:
# iperf3 -R between two namespaces over veth, the far side outside the pc's network so every
# byte counts as Internet traffic. Each round runs every way once, in an order that turns from
# round to round: no capture; our capture counting in the kernel (eBPF); our capture with eBPF
# refused (its ring, as before); `tcpdump -s 1 -w /dev/null` with the filter our capture
# uses; that tcpdump and our capture together; and `tcpdump -w /dev/null` unfiltered.
#
# Three counts of the work, each per GB the veth carried:
# - capture work (the figure to go by): CPU samples of `perf record -a -g` over the transfer
#   that belong to the capture, wherever they ran: in the kernel's packet taps (every call
#   chain through dev_queue_xmit_nit, tpacket_rcv or packet_rcv in the context of iperf3 or a
#   ksoftirqd thread: the copy of each sent frame for the tap, the filter, the ring) and in
#   the capturing process itself (by its pid: its threads, its system calls). Other load on
#   the machine, and other captures, do not enter it.
# - run CPU: CPU time of a cgroup holding every process of the run (iperf3 at both ends and
#   the captures; the packets' softirq work runs in their context over veth) plus the ksoftirqd
#   threads, above the round's run without capture;
# - machine busy: whole-machine busy time from /proc/stat above the round's run without
#   capture, as measured before; it holds whatever else the machine does.
# The last two differ by what is left of the transfer's own cost, which swings with the load:
# on a busy machine they are noise. The table gives median and quartiles over the rounds and
# the ratios of the medians.
#
# FRAMES: `gso` leaves the veth's segmentation offloads on (few large frames, as the kernel
# hands a tap over veth); `mtu` turns them off, so every frame is at most 1514 bytes, as on a
# wire: about 40 times the frames per GB, which is what a capture pays for.
#
#   bench/measurement/capture_cost.sh [BUILD_DIR] [ROUNDS] [SECONDS] [FRAMES]   (root;
#   defaults: build/release, 9 rounds of 6 s, gso)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$top/build/release}
rounds=${2:-9}
seconds=${3:-6}
frames=${4:-gso}
[[ $frames == gso || $frames == mtu ]] || { echo "FRAMES is gso or mtu" >&2; exit 2; }
count=$bin/bench/measurement/capture_count
[[ -x $count ]] || { echo "missing $count (build capture_count in $bin)" >&2; exit 2; }
for tool in iperf3 tcpdump perf; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
source "$top/tests/rig/lib/rig.sh"
rig_begin >/dev/null

# A cgroup of this run: this shell moves in, so all it starts is counted there.
if [[ -f /sys/fs/cgroup/cgroup.controllers ]]; then
  group=/sys/fs/cgroup/ratimo-capture-cost-$$
  mkdir "$group"
  usage() { awk '$1 == "usage_usec" { print $2 * 1000 }' "$group/cpu.stat"; }
  home=/sys/fs/cgroup
else
  group=/sys/fs/cgroup/cpuacct/ratimo-capture-cost-$$
  mkdir "$group"
  usage() { cat "$group/cpuacct.usage"; }
  home=/sys/fs/cgroup/cpuacct
fi
echo $$ >"$group/cgroup.procs"
work=$(mktemp -d /tmp/ratimo-capture-cost.XXXXXX)
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  wait 2>/dev/null || true
  echo $$ >"$home/cgroup.procs"
  rmdir "$group" 2>/dev/null || true
  rig_end
  rm -rf "$work"
}
trap cleanup EXIT

pc=$(rig_netns pc)
far=$(rig_netns far)
rig_veth pc v0 far f0
ip -n "$pc" addr add 10.77.1.2/24 dev v0
ip -n "$pc" route add 10.77.2.0/24 dev v0
ip -n "$far" addr add 10.77.2.2/24 dev f0
ip -n "$far" route add 10.77.1.0/24 dev f0
if [[ $frames == mtu ]]; then
  command -v ethtool >/dev/null || { echo "missing ethtool" >&2; exit 2; }
  ip netns exec "$pc" ethtool -K v0 tso off gso off gro off >/dev/null
  ip netns exec "$far" ethtool -K f0 tso off gso off gro off >/dev/null
fi
ip netns exec "$far" iperf3 -s -B 10.77.2.2 >/dev/null 2>&1 &
sleep 0.5
# Our filter for 10.77.1.2/24 in tcpdump's words (the traffic is IPv4 only).
filter='ip and ((outbound and src host 10.77.1.2 and not dst net 10.77.1.0/24) or (inbound and dst host 10.77.1.2 and not src net 10.77.1.0/24))'

ksoftirqd_ns() {  # CPU time of every ksoftirqd thread, in ns
  local total=0 pid ticks
  for pid in $(pgrep -x 'ksoftirqd/[0-9]+' || pgrep ksoftirqd); do
    ticks=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null || echo 0)
    total=$((total + ticks))
  done
  echo $((total * 1000000000 / $(getconf CLK_TCK)))
}
machine_busy_ns() {  # whole machine, all CPUs: everything but idle and iowait
  awk '/^cpu / { printf "%.0f\n", ($2 + $3 + $4 + $7 + $8 + $9) * 1000000000 / '"$(getconf CLK_TCK)"' }' /proc/stat
}
link_bytes() {
  ip -n "$pc" -s -j link show v0 | python3 -c 'import json,sys; s=json.load(sys.stdin)[0]["stats64"]; print(s["rx"]["bytes"]+s["tx"]["bytes"])'
}

capture_work_ns() {  # PIDS: the samples of the last perf record that belong to these captures, in ns
  perf script -i "$work/perf.data" -F comm,pid,period,ip,sym 2>/dev/null | python3 -c '
import sys
captures = set(sys.argv[1:])
# The taps run in the context of whatever sends or receives the frame: here iperf3 or a
# ksoftirqd thread. Other programs on the machine may have captures of their own.
carriers = ("iperf3", "ksoftirqd/")
taps = {"dev_queue_xmit_nit", "tpacket_rcv", "packet_rcv"}
total = period = 0
ours = carried = tapped = False
for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    if not line.startswith("\t"):
        total += period if ours or (carried and tapped) else 0
        # comm (may hold blanks) pid period
        period, pid, comm = int(fields[-1]), fields[-2], " ".join(fields[:-2])
        ours, carried, tapped = pid in captures, comm.startswith(carriers), False
    elif len(fields) >= 2 and fields[1] in taps:
        tapped = True
total += period if ours or (carried and tapped) else 0
print(total)' "$@"
}

start_ours() {  # [--refuse-bpf]
  ip netns exec "$pc" "$count" "$@" v0 10.77.1.2/24 >"$work/ours.out" 2>&1 &
  ours=$!
  for _ in $(seq 50); do grep -q ready "$work/ours.out" && return; sleep 0.1; done
  echo "capture_count did not start: $(cat "$work/ours.out")" >&2
  exit 1
}
start_tcpdump() {  # tcpdump arguments
  ip netns exec "$pc" tcpdump -i v0 -n -w /dev/null "$@" 2>"$work/tcpdump.err" &
  dump=$!
  for _ in $(seq 50); do grep -q listening "$work/tcpdump.err" && return; sleep 0.1; done
}
stop_ours() {  # sets counted and dropped
  kill -INT "$ours"
  wait "$ours" || true
  counted=$(sed -n 's/.*counted_bytes=\([0-9]*\).*/\1/p' "$work/ours.out")
  dropped=$(sed -n 's/.* dropped=\([0-9]*\).*/\1/p' "$work/ours.out")
}
stop_tcpdump() {  # sets dumpdrops
  kill -INT "$dump"
  wait "$dump" || true
  dumpdrops=$(sed -n 's/^\([0-9]*\) packets dropped by kernel.*/\1/p' "$work/tcpdump.err")
}

ways=(none kernel ring tcpdump_s1 kernel+tcpdump_s1 tcpdump_full)
results=$work/results
: >"$results"
for ((round = 0; round < rounds; round++)); do
  for ((i = 0; i < ${#ways[@]}; i++)); do
    way=${ways[(i + round) % ${#ways[@]}]}
    ours="" dump=""
    case $way in
      none) ;;
      kernel) start_ours ;;
      ring) start_ours --refuse-bpf ;;
      tcpdump_s1) start_tcpdump -s 1 "$filter" ;;
      kernel+tcpdump_s1) start_ours; start_tcpdump -s 1 "$filter" ;;
      tcpdump_full) start_tcpdump ;;
    esac
    pids="${ours:-} ${dump:-}"
    ip netns exec "$pc" ip route get 10.77.2.2 >/dev/null
    # The capture's filter follows the pc's addresses: give it a moment to be in.
    sleep 0.5
    bytes0=$(link_bytes) cpu0=$(usage) soft0=$(ksoftirqd_ns) busy0=$(machine_busy_ns)
    perf record -q -a -g -o "$work/perf.data" -- ip netns exec "$pc" iperf3 -c 10.77.2.2 -R -t "$seconds" >/dev/null 2>&1
    bytes1=$(link_bytes) cpu1=$(usage) soft1=$(ksoftirqd_ns) busy1=$(machine_busy_ns)
    tap=$(capture_work_ns $pids)
    counted="-" dropped="-" dumpdrops="-"
    case $way in
      kernel | ring) stop_ours ;;
      tcpdump_s1 | tcpdump_full) stop_tcpdump ;;
      kernel+tcpdump_s1) stop_tcpdump; stop_ours ;;
    esac
    echo "$round $way $((bytes1 - bytes0)) $((cpu1 - cpu0 + soft1 - soft0)) $((busy1 - busy0)) $counted $dropped $dumpdrops $tap" >>"$results"
    printf '%s\n' "round $round $way: $(tail -1 "$results")" >&2
  done
done

python3 - "$results" "$frames" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
runs = {}
for r, way, gb, cpu, busy, counted, dropped, dumpdrops, tap in rows:
    gb = int(gb) / 1e9
    runs.setdefault(int(r), {})[way] = (int(cpu) / 1e6 / gb, int(busy) / 1e6 / gb, counted, dropped, dumpdrops, int(gb * 1e9), int(tap) / 1e6 / gb)
def quart(values):
    q = statistics.quantiles(values, n=4) if len(values) > 1 else [values[0]] * 3
    return q[0], statistics.median(values), q[2]
ways = ["kernel", "ring", "tcpdump_s1", "kernel+tcpdump_s1", "tcpdump_full"]
print(f"{len(runs)} rounds, frames: {sys.argv[2]}; ms CPU per GB (q1 median q3); run CPU and machine busy above the round's run without capture")
print(f"{'way':18} {'capture work':20} {'run CPU':20} {'machine busy':20} drops ours/tcpdump  counted/kernel")
base = [runs[r]["none"] for r in runs]
print(f"{'none (absolute)':18} {'%6.1f %6.1f %6.1f' % quart([b[6] for b in base]):20} {'%6.0f %6.0f %6.0f' % quart([b[0] for b in base]):20} {'%6.0f %6.0f %6.0f' % quart([b[1] for b in base]):20}")
medians = {}
for way in ways:
    cost = [runs[r][way][0] - runs[r]["none"][0] for r in runs]
    busy = [runs[r][way][1] - runs[r]["none"][1] for r in runs]
    drops = "/".join(str(max(int(runs[r][way][k]) for r in runs)) if runs[0][way][k] != "-" else "-" for k in (3, 4))
    ratio = [int(runs[r][way][2]) / runs[r][way][5] for r in runs if runs[r][way][2] != "-"]
    work = [runs[r][way][6] for r in runs]
    medians[way] = (statistics.median(work), statistics.median(cost), statistics.median(busy))
    print(f"{way:18} {'%6.1f %6.1f %6.1f' % quart(work):20} {'%6.0f %6.0f %6.0f' % quart(cost):20} {'%6.0f %6.0f %6.0f' % quart(busy):20} "
          f"{drops:18} {'%.4f-%.4f' % (min(ratio), max(ratio)) if ratio else '-'}")
for ours in ["kernel", "ring"]:
    for peer in ["tcpdump_s1", "tcpdump_full"]:
        a, b = medians[ours], medians[peer]
        print(f"ratio {ours}/{peer} of the medians: capture work {a[0] / b[0]:.2f}, run CPU {a[1] / b[1]:.2f}, machine busy {a[2] / b[2]:.2f}")
PY
