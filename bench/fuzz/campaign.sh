#!/usr/bin/env bash
# A long fuzz campaign over every target of a clang tree (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer), one target after the other at the lowest priority: each runs
# from its corpus in the sources until RUNS inputs or SECONDS have passed, whichever comes
# first, and adds what it finds new to a folder of this campaign (not to the sources). A crash
# leaves its input there as crash-*: store it in the target's corpus under a name that says
# what it found, so that every build replays it. Prints per target the inputs run, the
# coverage reached and how it ended.
#
#   bench/fuzz/campaign.sh FUZZ_TREE [RUNS] [SECONDS] [OUT]
#   (defaults: 10,000,000 inputs, 3600 s per target, a new folder in /tmp)
# The tree: CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DRATIMO_BENCH=OFF, then
# ninja -C build/fuzz with the targets named below.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(realpath "${1:?usage: campaign.sh FUZZ_TREE [RUNS] [SECONDS] [OUT]}")
runs=${2:-10000000}
seconds=${3:-3600}
out=${4:-$(mktemp -d /tmp/ratimo-fuzz.XXXXXX)}
mkdir -p "$out"
targets=(
  tests/measurement/capture_records_fuzz:tests/measurement/fuzz/corpus
  tests/probe/probe_fuzz_ppp_packets:tests/probe/fuzz/corpus
  tests/probe/probe_fuzz_pppoe_tags:tests/probe/fuzz/corpus
  tests/probe/probe_fuzz_vj_frames:tests/probe/fuzz/corpus
  tests/probe_ip/probe_ip_fuzz_dns_reply:tests/probe_ip/corpus
  tests/probe_ip/probe_ip_fuzz_http_response:tests/probe_ip/corpus
  tests/volumelog/fuzz/volumelog_record_fuzzer:tests/volumelog/fuzz/corpus
)
printf '%-28s %12s %8s %8s %s\n' target inputs cov ft ended
for entry in "${targets[@]}"; do
  binary=$tree/${entry%%:*}
  name=${binary##*/}
  corpus=$top/${entry#*:}/$name
  [[ -x $binary ]] || { printf '%-28s not built in %s\n' "$name" "$tree"; continue; }
  mkdir -p "$out/$name/new" "$out/$name/crashes"
  status=0
  (cd "$out/$name/crashes" &&
    nice -n 19 "$binary" -runs="$runs" -max_total_time="$seconds" -print_final_stats=1 \
      "$out/$name/new" "$corpus" >"$out/$name/log" 2>&1) || status=$?
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name/log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$out/$name/log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  ended="done"
  ((status == 0)) || ended="exit $status: see $out/$name/log and $out/$name/crashes"
  printf '%-28s %12s %8s %8s %s\n' "$name" "${inputs:-?}" "${cov:-?}" "${ft:-?}" "$ended"
done
echo "# logs and new inputs in $out"
