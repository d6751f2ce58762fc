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
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-1024}
work=${2:-/tmp/install-bench}
mkdist=$root/build/native/bin/mkdist
stub=$root/build/win64/bin/setup.exe
export E2E_ROBOT=$root/build/win64/bin/robot.exe
for tool in "$mkdist" "$stub" "$E2E_ROBOT"; do
  [ -f "$tool" ] || { echo "missing $tool (scripts/build-all.sh)" >&2; exit 2; }
done
mkdir -p "$work"
[ -d "$work/corpus" ] || "$root/bench/make-corpus.sh" "$work/corpus" >/dev/null

# The inputs: SIZE_MB MiB and 1 MiB of the corpus's bytes, repeated.
make_input() { # DIR MIB
  mkdir -p "$1"
  python3 - "$work/corpus" "$1/payload.bin" "$2" <<'PY'
import os, sys
corpus, path, size = sys.argv[1], sys.argv[2], int(sys.argv[3]) << 20
if os.path.exists(path) and os.path.getsize(path) == size:
    sys.exit(0)
files = sorted(os.path.join(d, n) for d, _, ns in os.walk(corpus) for n in ns)
with open(path, "wb") as out:
    left = size
    while left > 0:
        for p in files:
            data = open(p, "rb").read()[:left]
            out.write(data)
            left -= len(data)
            if left == 0:
                break
PY
}
make_input "$work/big" "$size_mb"
make_input "$work/small" 1

build_installer() { # DIR OUT
  local started=$SECONDS
  "$mkdist" build -q -o "$2" --stub "$stub" --product KESTO --version V1 --platform "for Windows (64-Bit)" \
    --board none --build-time 1700000000 --folder 0="$1"
  echo "built $(basename "$2"): $(stat -c %s "$2") bytes in $((SECONDS - started)) s" >&2
}
build_installer "$work/big" "$work/big.exe"
build_installer "$work/small" "$work/small.exe"

# shellcheck source=scripts/wine-e2e.sh
. "$root/scripts/wine-e2e.sh"
E2E_ARTIFACTS=$work/artifacts
mkdir -p "$E2E_ARTIFACTS"
cleanup() {
  e2e_stop || true
  rm -f "$work/big.exe" "$work/small.exe"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
e2e_start >/dev/null 2>&1 || { echo "cannot start Wine (tests/e2e/README.md)" >&2; exit 2; }

field() { printf '%s\n' "$2" | sed -n "s/^$1//p" | head -1; }

# Runs INSTALLER to "Install complete."; prints "LABEL peak_kib wall_s load".
install_once() { # LABEL INSTALLER SOURCE
  local label=$1 installer=$2 source=$3 started=$SECONDS last='' out hwnd template peak='' pid step
  local load_before load_after anon='' filed='' command=''
  mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  e2e_run_stub "$installer" 2>/dev/null
  pid=$E2E_STUB_PID
  for step in $(seq 1 200); do
    e2e_stub_running || { echo "the installer ended early (see $E2E_STUB_LOG)" >&2; return 1; }
    local args=(page --timeout 60000)
    [ -n "$last" ] && args+=(--not-hwnd "$last")
    out=$(e2e_robot "${args[@]}") || true
    hwnd=$(printf '%s\n' "$out" | grep -m1 '^WINDOW ' | sed -n 's/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
    template=$(field 'PAGE template=' "$out")
    [ -n "$hwnd" ] || continue  # a long extraction: wait on
    case $template in
      MESSAGEBOX)
        out=$(e2e_robot message --hwnd "$hwnd" --timeout 5000)
        if [ "$(field 'MESSAGE text=' "$out")" != 'Install complete.' ]; then
          echo "$label: unexpected message: $(field 'MESSAGE text=' "$out")" >&2
          return 1
        fi
        # The process is still there: its peak so far is the run's peak.
        peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
        anon=$(sed -n 's/^RssAnon:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
        filed=$(sed -n 's/^RssFile:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
        command=$(tr '\0' ' ' <"/proc/$pid/cmdline")
        e2e_robot click --hwnd "$hwnd" --id 1 --timeout 5000 >/dev/null
        break
        ;;
      INSTALLFILES) ;;  # a progress page goes by itself
      INSTALLLICENSE) e2e_robot click --hwnd "$hwnd" --id 1 --timeout 5000 >/dev/null ;;
      *) e2e_robot click --hwnd "$hwnd" --id 103 --timeout 5000 >/dev/null ;;
    esac
    last=$hwnd
  done
  e2e_wait_stub_exit 60 2>/dev/null || return 1
  [ "$E2E_STUB_EXIT" = 0 ] || { echo "$label: exit code $E2E_STUB_EXIT" >&2; return 1; }
  [ -n "$peak" ] || { echo "$label: never reached Install complete." >&2; return 1; }
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  local installed
  installed=$(find "$WINEPREFIX/drive_c" -name payload.bin -path '*ZAMO*' | head -1)
  if [ -z "$installed" ] || ! cmp -s "$installed" "$source"; then
    echo "$label: the installed file differs from the original ($installed)" >&2
    return 1
  fi
  rm -f "$installed"
  printf '%-24s %8s %8s %8s %7d   %s -> %s\n' "$label" "$(mib "$peak")" "$(mib "$anon")" "$(mib "$filed")" \
    "$((SECONDS - started))" "$load_before" "$load_after"
  echo "  (process: $command)" >&2
}

echo "installer: $(basename "$stub") (win64) under $(wine --version 2>/dev/null); $(nproc) CPUs"
# peak: VmHWM; anon and file: the resident heap/stack and mapped files
# (Wine's DLLs) at the end.
printf '%-24s %8s %8s %8s %7s   %s\n' run 'peak MiB' 'anon' 'file' 'wall s' 'load average (1, 5, 15 min) before -> after'
install_once "1 MiB file (baseline)" "$work/small.exe" "$work/small/payload.bin"
e2e_end_case
install_once "$size_mb MiB file" "$work/big.exe" "$work/big/payload.bin"
echo "target: peak <= 32 MiB with the ${size_mb} MiB file"
