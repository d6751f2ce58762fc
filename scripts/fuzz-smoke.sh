#!/bin/sh
# Builds the fuzz preset and gives every libFuzzer target a short, fixed-seed
# pass over its seed corpus (tests/fuzz/corpus/<target>/). The corpus folder is
# only read: new inputs go to a scratch folder. Fails on the first finding.
#
#   scripts/fuzz-smoke.sh [RUNS]      (default 20000 executions per target)
#
# A target also stops after FUZZ_SMOKE_SECONDS (default 15) so that a slow
# target cannot stretch the pass; each prints how many runs it made.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-20000}
seconds=${FUZZ_SMOKE_SECONDS:-15}
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  mkdir -p "$scratch/$name"
  seeds=tests/fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=
  echo "fuzz-smoke: $name, $runs runs"
  if ! build/fuzz/bin/"$name" -seed=1 -runs="$runs" -max_total_time="$seconds" -max_len=8192 \
        -artifact_prefix="$scratch/" "$scratch/$name" $seeds >"$scratch/$name.log" 2>&1; then
    tail -40 "$scratch/$name.log"
    for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
      [ -e "$crash" ] && cp "$crash" build/fuzz/ && echo "fuzz-smoke: input kept as build/fuzz/$(basename "$crash")"
    done
    status=1
  else
    grep -E '^Done|stat::number_of_executed_units' "$scratch/$name.log" | tail -1
  fi
done
exit $status
