#!/bin/sh
# Builds the fuzz preset and gives every libFuzzer target a short, fixed-seed
# pass over its seed corpus (tests/fuzz/corpus/<target>/). The corpus folder is
# only read: new inputs go to a scratch folder. Fails on the first finding.
#
#   scripts/fuzz-smoke.sh [RUNS]      (default 20000 executions per target)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-20000}
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  target_runs=$runs
  # A round trip encodes each input in every mode under the sanitizers, about
  # a hundred times slower than decoding one: a tenth of the runs.
  [ "$name" = fuzz_lzh_roundtrip ] && target_runs=$((runs / 10))
  mkdir -p "$scratch/$name"
  seeds=tests/fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=
  echo "fuzz-smoke: $name, $target_runs runs"
  if ! build/fuzz/bin/"$name" -seed=1 -runs="$target_runs" -max_len=8192 \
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
