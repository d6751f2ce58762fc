#!/usr/bin/env bash
# How soon Cancel answers in the middle of a large file: the x86_64 stub
# under Wine installs one SIZE_MB file (default 500 MiB, the corpus's bytes
# repeated, packed by mkdist). While that one file is being written, at a
# quarter, half and three quarters of it, the robot presses Cancel on the
# progress page and waits for "Terminate installation?"; No lets the
# extraction go on. The last Cancel is answered Yes. Printed per Cancel: the
# bytes written when it was pressed, the time from the robot's request to the
# question it saw, and the round trip of a robot request that waits for
# nothing (the part of that time that is the robot's own), with the load
# average. Asserts nothing.
#
# Measured 2026-12-16 (Wine 8.0, 2 CPUs, load average 8.5-9.5): the question
# came 0.67, 0.84 and 0.72 s after the request at 133, 261 and 388 of 500 MiB,
# with a robot round trip of 0.39-0.45 s: the installer answered Cancel
# within about 0.3-0.45 s; exit code 248 after Yes.
#
#   bench/run-cancel-bench.sh [SIZE_MB] [WORK_DIR]
#
# Needs the native build (mkdist), the win64 build (stub, robot) and Wine
# (see tests/e2e/README.md). WORK_DIR (default /tmp/cancel-bench) keeps the
# corpus and the input; the installer and the prefix are removed at the end.
set -euo pipefail
bench_root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-500}
work=${2:-/tmp/cancel-bench}
# shellcheck source=bench/install-bench-lib.sh
. "$bench_root/bench/install-bench-lib.sh"
bench_require_builds
mkdir -p "$work"
[ -d "$work/corpus" ] || "$bench_root/bench/make-corpus.sh" "$work/corpus" >/dev/null
bench_make_input "$work/corpus" "$work/big" "$size_mb"
bench_at_exit+=("$work/big.exe")
bench_pack_ours "$work/big" "$work/big.exe"
bench_wine_start "$work"
bench_wine_session

seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
hwnd_of() { printf '%s\n' "$1" | grep -m1 '^WINDOW ' | sed -n 's/^WINDOW hwnd=\([^ ]*\) .*/\1/p'; }

echo "installer: $(basename "$bench_stub") (win64) under $(wine --version 2>/dev/null); $(nproc) CPUs;" \
  "one file of $size_mb MiB, $(stat -c %s "$work/big.exe") bytes packed"
e2e_run_stub "$work/big.exe" 2>/dev/null
# Next on every page (the licence accepted) up to the progress page.
last='' progress='' folder=''
for _ in $(seq 1 30); do
  args=(page --timeout 60000)
  [ -n "$last" ] && args+=(--not-hwnd "$last")
  out=$(e2e_robot "${args[@]}") || true
  hwnd=$(hwnd_of "$out")
  [ -n "$hwnd" ] || continue
  case $(bench_field 'PAGE template=' "$out") in
    INSTALLFILES) progress=$hwnd && break ;;
    INSTALLLICENSE) e2e_robot click --hwnd "$hwnd" --id 1 --timeout 5000 >/dev/null ;;
    INSTALLDIRECTORY)
      # The first folder page is folder 0's; a later one may be the system folder's.
      [ -n "$folder" ] || folder=$(printf '%s\n' "$out" | sed -n 's/^CONTROL [^ ]* id=101 .* text=//p' | head -1)
      e2e_robot click --hwnd "$hwnd" --id 103 --timeout 5000 >/dev/null
      ;;
    *) e2e_robot click --hwnd "$hwnd" --id 103 --timeout 5000 >/dev/null ;;
  esac
  last=$hwnd
done
[ -n "$progress" ] && [ -n "$folder" ] || { echo "no progress page or no folder page" >&2; exit 1; }
target=$(bench_unix_path "${folder//\\\\/\\}")/payload.bin

printf '%-22s %10s %12s   %s\n' 'Cancel at' 'question s' 'round trip s' 'load average (1, 5, 15 min)'
size=$((size_mb << 20))
for quarter in 1 2 3; do
  while [ "$(stat -c %s "$target" 2>/dev/null || echo 0)" -lt $((size * quarter / 4)) ]; do
    e2e_stub_running || { echo "the installer ended before a quarter $quarter" >&2; exit 1; }
    sleep 0.05
  done
  written=$(stat -c %s "$target")
  before=$EPOCHREALTIME
  e2e_robot list >/dev/null
  trip=$(seconds_between "$before" "$EPOCHREALTIME")
  before=$EPOCHREALTIME
  out=$(e2e_robot click --hwnd "$progress" --id 2 --then message --has-button Yes --timeout 30000) ||
    { printf '%s\n' "$out" >&2; echo "no question after Cancel" >&2; exit 1; }
  asked=$(seconds_between "$before" "$EPOCHREALTIME")
  [ "$(bench_field 'MESSAGE text=' "$out")" = 'Terminate installation?' ] ||
    { printf '%s\n' "$out" >&2; exit 1; }
  printf '%-22s %10s %12s   %s\n' "$((written >> 20)) of $size_mb MiB" "$asked" "$trip" "$(bench_load)"
  box=$(hwnd_of "$out")
  answer=No
  [ "$quarter" = 3 ] && answer=Yes
  e2e_robot click --hwnd "$box" --button "$answer" --then wait-gone --hwnd "$box" --timeout 5000 >/dev/null
done
e2e_wait_stub_exit 60 2>/dev/null || true
echo "exit code after Yes: ${E2E_STUB_EXIT:-none} (the low 8 bits of 15608: cancelled while writing)"
e2e_end_case
