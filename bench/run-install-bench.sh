#!/usr/bin/env bash
# The installer's memory with a large file: the x86_64 stub under Wine
# installs a distribution of one SIZE_MB file (default 1024 MiB, the SDK-like
# corpus repeated, packed by mkdist), and, in the same run, one of a 1 MiB
# file of the same bytes as the baseline (Wine's own share of the process).
# Every page is answered as it comes (Next; the licence accepted), the
# installed file is compared with the original, and the installer process's
# peak resident memory (VmHWM of /proc/PID/status, read while "Install
# complete." is up) is printed with the wall time of the run and the load
# average seen. Asserts nothing.
#
# Measured 2026-12-16 (Wine 8.0, 2 CPUs, load average 3.2-4.3): peak 35.1 MiB
# with the 1 MiB file and 35.0 MiB with the 1024 MiB one (heap and stack 7.0
# MiB, mapped files 21.9 MiB): the extraction adds nothing measurable, and
# Wine's own share alone is above 32 MiB.
#
#   bench/run-install-bench.sh [SIZE_MB] [WORK_DIR]
#
# Needs the native build (mkdist), the win64 build (stub, robot) and Wine
# (see tests/e2e/README.md). WORK_DIR (default /tmp/install-bench) keeps the
# corpus and the inputs; the installers and the prefix are removed at the end.
set -euo pipefail
bench_root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-1024}
work=${2:-/tmp/install-bench}
# shellcheck source=bench/install-bench-lib.sh
. "$bench_root/bench/install-bench-lib.sh"
bench_require_builds
mkdir -p "$work"
[ -d "$work/corpus" ] || "$bench_root/bench/make-corpus.sh" "$work/corpus" >/dev/null

# The inputs: SIZE_MB MiB and 1 MiB of the corpus's bytes, repeated.
bench_make_input "$work/corpus" "$work/big" "$size_mb"
bench_make_input "$work/corpus" "$work/small" 1

build_installer() { # DIR OUT
  local started=$SECONDS
  bench_pack_ours "$1" "$2"
  echo "built $(basename "$2"): $(stat -c %s "$2") bytes in $((SECONDS - started)) s" >&2
}
bench_at_exit+=("$work/big.exe" "$work/small.exe")
build_installer "$work/big" "$work/big.exe"
build_installer "$work/small" "$work/small.exe"
bench_wine_start "$work"

# Runs INSTALLER to "Install complete."; prints "LABEL peak anon file wall load".
install_once() { # LABEL INSTALLER SOURCE
  local label=$1 load_before
  load_before=$(bench_load)
  bench_install_ours "$2" || { echo "$label: failed" >&2; return 1; }
  if ! cmp -s "$BENCH_FOLDER/payload.bin" "$3"; then
    echo "$label: the installed file differs from the original ($BENCH_FOLDER)" >&2
    return 1
  fi
  rm -rf "$BENCH_FOLDER"
  printf '%-24s %8s %8s %8s %7s   %s -> %s\n' "$label" "$(bench_mib "$BENCH_PEAK_KIB")" \
    "$(bench_mib "$BENCH_ANON_KIB")" "$(bench_mib "$BENCH_FILE_KIB")" "$BENCH_WALL_S" "$load_before" "$(bench_load)"
  echo "  (process: $BENCH_COMMAND)" >&2
}

echo "installer: $(basename "$bench_stub") (win64) under $(wine --version 2>/dev/null); $(nproc) CPUs"
# peak: VmHWM; anon and file: the resident heap/stack and mapped files
# (Wine's DLLs) at the end.
printf '%-24s %8s %8s %8s %7s   %s\n' run 'peak MiB' 'anon' 'file' 'wall s' 'load average (1, 5, 15 min) before -> after'
install_once "1 MiB file (baseline)" "$work/small.exe" "$work/small/payload.bin"
install_once "$size_mb MiB file" "$work/big.exe" "$work/big/payload.bin"
echo "target: peak <= 32 MiB with the ${size_mb} MiB file"
