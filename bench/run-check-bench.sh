#!/usr/bin/env bash
# The cost of the installer's check of the whole distribution before its
# first page: a distribution of one SIZE_MB file (default 1024 MiB, the
# SDK-like corpus repeated, packed by mkdist), checked by the installer's own
# code (native build, POSIX backend: the same engine the stub runs) and read
# plainly, in the same run (check_bench: best of three each), with the peak
# memory of the whole bench (/usr/bin/time -v). Asserts nothing.
#
# Measured 2026-12-16 (2 CPUs shared with other builds, load average 8.6):
# 1024 MiB of corpus pack into a 291,658,814-byte installer; from the page
# cache a plain read takes 0.224 s and the check 0.810 s (ratio 3.6, about
# 360 MB/s of packed bytes: the CRC-16 is the cost), peak memory 3.1 MiB.
#
#   bench/run-check-bench.sh [SIZE_MB] [WORK_DIR]
#
# Needs the native build (mkdist, check_bench) and the win64 stub.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-1024}
work=${2:-/tmp/check-bench}
mkdist=$root/build/native/bin/mkdist
bench=$root/build/native/bin/check_bench
stub=$root/build/win64/bin/setup.exe
for tool in "$mkdist" "$bench" "$stub"; do
  [ -f "$tool" ] || { echo "missing $tool (scripts/build-all.sh)" >&2; exit 2; }
done
mkdir -p "$work/input"
[ -d "$work/corpus" ] || "$root/bench/make-corpus.sh" "$work/corpus" >/dev/null
# The corpus's files one after the other, as often as it takes, cut to size.
input=$work/input/payload.bin
if [ "$(stat -c %s "$input" 2>/dev/null || echo 0)" != $((size_mb << 20)) ]; then
  : >"$input"
  while [ "$(stat -c %s "$input")" -lt $((size_mb << 20)) ]; do
    find "$work/corpus" -type f -print0 | sort -z | xargs -0 cat >>"$input"
  done
  truncate -s $((size_mb << 20)) "$input"
fi
[ -f "$work/setup.exe" ] ||
  "$mkdist" build -q -o "$work/setup.exe" --stub "$stub" --product KESTO --version V1 \
    --platform "for Windows (64-Bit)" --board none --build-time 1700000000 --folder 0="$work/input"
echo "installer: $(stat -c %s "$work/setup.exe") bytes; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/time -v "$bench" "$work/setup.exe" 2>"$work/time.txt"
grep -E 'Maximum resident set size' "$work/time.txt"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
