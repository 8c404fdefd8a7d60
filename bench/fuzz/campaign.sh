#!/usr/bin/env bash
# A long fuzz campaign over every target of a clang tree (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) at the lowest priority: each target runs from its corpus in the
# sources and what this campaign found before, until its inputs over all runs of the campaign
# reach RUNS or SECONDS have passed in this run, whichever comes first, and adds what it finds
# new to a folder of this campaign (not to the sources). Starting it again with the same OUT
# resumes: a target that has reached RUNS is left alone, the others run what is missing. A
# crash leaves its input there as crash-*: store it in the target's corpus under a name that
# says what it found, so that every build replays it. Prints per target the inputs of this run
# and of all runs, the speed, the coverage reached, the peak memory and how it ended.
#
#   bench/fuzz/campaign.sh FUZZ_TREE [RUNS] [SECONDS] [OUT]
#   (defaults: 10,000,000 inputs, 3600 s per target and run, a new folder in /tmp)
#   FUZZ_JOBS=N      targets at once (default 1; one per free processor is what pays)
#   FUZZ_TARGETS=".." the targets to run and their order (default: all, the slowest first)
#   FUZZ_FLAGS=".."  more libFuzzer options for every target (e.g. -use_value_profile=1)
# The tree: CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Fuzz
# -DRATIMO_BENCH=OFF, then cmake --build build/fuzz --target ratimo_fuzzers.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(realpath "${1:?usage: campaign.sh FUZZ_TREE [RUNS] [SECONDS] [OUT]}")
runs=${2:-10000000}
seconds=${3:-3600}
out=${4:-$(mktemp -d /tmp/ratimo-fuzz.XXXXXX)}
mkdir -p "$out"
# AddressSanitizer keeps freed blocks in a quarantine to catch a use after free; by default
# 256 MB of them, which libFuzzer's own copy of every input fills within a million inputs: each
# target then holds 450-560 MB, and the page faults of cycling through them cost the vj target
# 40% of its speed. An input of these targets frees a few kilobytes, so 16 MB still holds every
# block an input freed until long after its end (RSS stays near 70 MB). A caller's ASAN_OPTIONS
# come after and win.
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
declare -A corpora=(
  [capture_records_fuzz]=tests/measurement/capture_records_fuzz:tests/measurement/fuzz/corpus
  [probe_fuzz_ppp_packets]=tests/probe/probe_fuzz_ppp_packets:tests/probe/fuzz/corpus
  [probe_fuzz_pppoe_tags]=tests/probe/probe_fuzz_pppoe_tags:tests/probe/fuzz/corpus
  [probe_fuzz_vj_frames]=tests/probe/probe_fuzz_vj_frames:tests/probe/fuzz/corpus
  [probe_ip_fuzz_dns_reply]=tests/probe_ip/probe_ip_fuzz_dns_reply:tests/probe_ip/corpus
  [probe_ip_fuzz_http_response]=tests/probe_ip/probe_ip_fuzz_http_response:tests/probe_ip/corpus
  [volumelog_record_fuzzer]=tests/volumelog/fuzz/volumelog_record_fuzzer:tests/volumelog/fuzz/corpus
)
read -ra targets -d '' <<<"${FUZZ_TARGETS:-volumelog_record_fuzzer probe_ip_fuzz_http_response
  probe_fuzz_vj_frames probe_ip_fuzz_dns_reply probe_fuzz_pppoe_tags probe_fuzz_ppp_packets
  capture_records_fuzz}" || true

# The figures of a libFuzzer log: inputs, exec/s, cov, ft, peak RSS in MB.
figures() {
  local inputs speed rss last
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$1" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$1" | tail -1)
  last=$(grep -E '^#[0-9]+' "$1" | tail -1)
  echo "${inputs:-0} ${speed:-?} $(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last") \
$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last") ${rss:-?}"
}

# Inputs of the target's finished runs in this campaign.
done_inputs() {
  awk '{ sum += $2 } END { print sum + 0 }' "$out/$1/runs" 2>/dev/null || echo 0
}

# One run of one target; appends "log inputs exec/s cov ft rss ended" to its runs file.
run_target() {
  local name=$1 entry=${corpora[$1]} left binary corpus log status=0 ended run
  binary=$tree/${entry%%:*}
  corpus=$top/${entry#*:}/$name
  left=$((runs - $(done_inputs "$name")))
  mkdir -p "$out/$name/new" "$out/$name/crashes"
  touch "$out/$name/runs"
  log=$out/$name/log.$(($(wc -l <"$out/$name/runs") + 1))
  (cd "$out/$name/crashes" &&
    nice -n 19 "$binary" -runs="$left" -max_total_time="$seconds" -print_final_stats=1 \
      ${FUZZ_FLAGS:-} "$out/$name/new" "$corpus" >"$log" 2>&1) || status=$?
  run=$(figures "$log")
  if ((status != 0)); then ended=exit-$status
  elif ((${run%% *} < left)); then ended=time-up
  else ended=runs-reached; fi
  echo "${log##*/} $run $ended" >>"$out/$name/runs"
}

for name in "${targets[@]}"; do
  [[ -n ${corpora[$name]:-} ]] || { echo "no fuzz target $name" >&2; exit 2; }
  [[ -x $tree/${corpora[$name]%%:*} ]] || { echo "$name: not built in $tree" >&2; continue; }
  (($(done_inputs "$name") < runs)) || continue
  while (($(jobs -rp | wc -l) >= ${FUZZ_JOBS:-1})); do wait -n || true; done
  run_target "$name" &
done
wait

printf '%-28s %10s %10s %7s %6s %6s %7s %s\n' target 'last run' total exec/s cov ft 'rss MB' ended
for name in "${targets[@]}"; do
  [[ -s $out/$name/runs ]] || continue
  read -r _ inputs speed cov ft rss ended < <(tail -1 "$out/$name/runs")
  printf '%-28s %10s %10s %7s %6s %6s %7s %s\n' "$name" "$inputs" "$(done_inputs "$name")" \
    "$speed" "$cov" "$ft" "$rss" "$ended"
done
echo "# per target: runs (one line per run), log.N and new inputs in $out; crashes in */crashes"
