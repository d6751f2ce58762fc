# Shared by the install benchmarks (run-install-bench.sh, run-nsis-bench.sh,
# run-cancel-bench.sh):
# our installer packed by mkdist and run under Wine by the robot, every page
# answered as it comes, with the installing process's peak memory and times.
# Source it from bash after setting bench_root (the source tree).
#
#   bench_require_builds        checks mkdist, the win64 stub and the robot
#   bench_pack_ours DIR OUT     DIR as folder 0 of an installer OUT
#   bench_make_input CORPUS DIR MIB   DIR/payload.bin of MIB MiB of the corpus
#   bench_wine_start WORK       a fresh prefix and display; stopped on exit
#   bench_at_exit+=(PATH)       removed on exit too
#   bench_wine_session          a warm session for the next program (e2e_end_case ends it)
#   bench_install_ours INSTALLER   runs it to the end; sets the BENCH_* results
#   bench_mib KIB               KiB as MiB with one decimal
#   bench_load                  the load average (1, 5, 15 min)

bench_mkdist=$bench_root/build/native/bin/mkdist
bench_stub=$bench_root/build/win64/bin/setup.exe
export E2E_ROBOT=$bench_root/build/win64/bin/robot.exe

bench_at_exit=()
bench_cleanup() {
  if declare -F e2e_stop >/dev/null; then e2e_stop || true; fi
  [ ${#bench_at_exit[@]} = 0 ] || rm -rf "${bench_at_exit[@]}"
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

bench_require_builds() {
  local tool
  for tool in "$bench_mkdist" "$bench_stub" "$E2E_ROBOT"; do
    [ -f "$tool" ] || { echo "missing $tool (scripts/build-all.sh)" >&2; return 2; }
  done
}

bench_pack_ours() { # DIR OUT
  "$bench_mkdist" build -q -o "$2" --stub "$bench_stub" --product KESTO --version V1 \
    --platform "for Windows (64-Bit)" --board none --build-time 1700000000 --folder 0="$1"
}

# DIR/payload.bin: MIB MiB of the corpus's files' bytes, repeated (kept when
# it has that size already).
bench_make_input() { # CORPUS DIR MIB
  mkdir -p "$2"
  python3 - "$1" "$2/payload.bin" "$3" <<'PY'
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

bench_mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
bench_load() { cut -d' ' -f1-3 /proc/loadavg; }

bench_wine_start() { # WORK
  # shellcheck source=scripts/wine-e2e.sh
  . "$bench_root/scripts/wine-e2e.sh"
  E2E_ARTIFACTS=$1/artifacts
  mkdir -p "$E2E_ARTIFACTS"
  e2e_start >/dev/null 2>&1 || { echo "cannot start Wine (tests/e2e/README.md)" >&2; return 2; }
}

# One robot serving, answered once: the prefix's session (wineserver,
# services) is up before an installer starts, as on a running Windows, and
# stays up until e2e_end_case.
bench_wine_session() {
  e2e_robot_serve && e2e_robot list >/dev/null
}

# A path the installer showed (C:\...) as a path of the prefix.
bench_unix_path() {
  local path=${1//\\//}
  printf '%s/drive_%s%s' "$WINEPREFIX" "$(printf '%s' "${path:0:1}" | tr 'A-Z' 'a-z')" "${path:2}"
}

bench_field() { printf '%s\n' "$2" | sed -n "s/^$1//p" | head -1; }

# Runs INSTALLER under Wine, Next on every page (the licence accepted), until
# "Install complete."; the prefix is left empty of processes. Sets
#   BENCH_PEAK_KIB, BENCH_ANON_KIB, BENCH_FILE_KIB  VmHWM, RssAnon and RssFile
#       of the installer process, read while "Install complete." is up
#   BENCH_FIRST_FILE_S, BENCH_LAST_FILE_S  from the click that started the
#       extraction (the last one before the first progress page) to the first
#       and to the last file or folder in place
#   BENCH_STEPS_S    from that click to the first page after the progress
#       pages (the extraction and every later step, as the robot sees it)
#   BENCH_FIRST_PAGE_S  from the start to the first page (Wine's start-up
#       and the installer's check of the whole distribution)
#   BENCH_WALL_S     the whole run, start to exit (pages and the robot included)
#   BENCH_FOLDER     folder 0's destination, as a path of the prefix
#   BENCH_COMMAND    the installer process's command line
# BENCH_TRACE=1 prints each page as it comes, with its time since the start.
bench_install_ours() { # INSTALLER
  local started last='' out hwnd template pid step now
  local clicked='' extract_from='' extract_to='' first_page='' status
  BENCH_PEAK_KIB='' BENCH_ANON_KIB='' BENCH_FILE_KIB='' BENCH_FOLDER='' BENCH_COMMAND=''
  bench_wine_session || return 1
  started=$EPOCHREALTIME
  e2e_run_stub "$1" 2>/dev/null
  pid=$E2E_STUB_PID
  status=/proc/$pid/status
  since_start() { awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }
  for step in $(seq 1 200); do
    e2e_stub_running || { echo "the installer ended early (see $E2E_STUB_LOG)" >&2; e2e_end_case; return 1; }
    local args=(page --timeout 60000)
    [ -n "$last" ] && args+=(--not-hwnd "$last")
    out=$(e2e_robot "${args[@]}") || true
    now=$EPOCHREALTIME
    hwnd=$(printf '%s\n' "$out" | grep -m1 '^WINDOW ' | sed -n 's/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
    template=$(bench_field 'PAGE template=' "$out")
    [ -n "$hwnd" ] || continue  # a long extraction: wait on
    [ -n "$first_page" ] || first_page=$now
    [ "${BENCH_TRACE:-0}" = 0 ] || echo "$(since_start) s: $template $(bench_field 'WINDOW .* text=' "$out")" >&2
    if [ -z "$extract_from" ] && [ -n "$clicked" ] && [[ $template == INSTALLFILES || $template == MESSAGEBOX ]]; then
      extract_from=$clicked
    fi
    [ -n "$extract_from" ] && [ -z "$extract_to" ] && [ "$template" != INSTALLFILES ] && extract_to=$now
    clicked=$EPOCHREALTIME
    case $template in
      MESSAGEBOX)
        out=$(e2e_robot message --hwnd "$hwnd" --timeout 5000)
        if [ "$(bench_field 'MESSAGE text=' "$out")" != 'Install complete.' ]; then
          echo "unexpected message: $(bench_field 'MESSAGE text=' "$out")" >&2
          e2e_end_case
          return 1
        fi
        # The process is still there: its peak so far is the run's peak.
        BENCH_PEAK_KIB=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "$status")
        BENCH_ANON_KIB=$(sed -n 's/^RssAnon:[[:space:]]*\([0-9]*\) kB/\1/p' "$status")
        BENCH_FILE_KIB=$(sed -n 's/^RssFile:[[:space:]]*\([0-9]*\) kB/\1/p' "$status")
        BENCH_COMMAND=$(tr '\0' ' ' <"/proc/$pid/cmdline")
        e2e_robot click --hwnd "$hwnd" --id 1 --timeout 5000 >/dev/null
        break
        ;;
      INSTALLFILES) ;;  # a progress page goes by itself
      INSTALLLICENSE) e2e_robot click --hwnd "$hwnd" --id 1 --timeout 5000 >/dev/null ;;
      *)
        if [ "$template" = INSTALLDIRECTORY ] && [ -z "$BENCH_FOLDER" ]; then
          BENCH_FOLDER=$(printf '%s\n' "$out" | sed -n 's/^CONTROL [^ ]* id=101 .* text=//p' | head -1)
          BENCH_FOLDER=$(bench_unix_path "${BENCH_FOLDER//\\\\/\\}")
        fi
        e2e_robot click --hwnd "$hwnd" --id 103 --timeout 5000 >/dev/null
        ;;
    esac
    last=$hwnd
  done
  e2e_wait_stub_exit 60 2>/dev/null || { e2e_end_case; return 1; }
  e2e_end_case
  [ "$E2E_STUB_EXIT" = 0 ] || { echo "exit code $E2E_STUB_EXIT" >&2; return 1; }
  [ -n "$BENCH_PEAK_KIB" ] || { echo "never reached Install complete." >&2; return 1; }
  [ -n "$BENCH_FOLDER" ] || { echo "no folder page" >&2; return 1; }
  BENCH_FIRST_PAGE_S=$(awk -v a="$started" -v b="$first_page" 'BEGIN { printf "%.2f", b - a }')
  # A file's change time is the moment the installer last touched it (its
  # times are set and it is moved into place at the very end), on the clock
  # of EPOCHREALTIME. install.ini and install.rec, the installation's records,
  # and uninstall.exe come after
  # every step.
  local changed
  changed=$(find "$BENCH_FOLDER" -mindepth 1 ! -path "$BENCH_FOLDER/install.ini" ! -path "$BENCH_FOLDER/install.rec" \
    ! -path "$BENCH_FOLDER/uninstall.exe" -printf '%C@\n' | sort -n)
  BENCH_FIRST_FILE_S=$(awk -v a="$extract_from" -v b="$(head -1 <<<"$changed")" 'BEGIN { printf "%.2f", b - a }')
  BENCH_LAST_FILE_S=$(awk -v a="$extract_from" -v b="$(tail -1 <<<"$changed")" 'BEGIN { printf "%.2f", b - a }')
  BENCH_STEPS_S=$(awk -v a="$extract_from" -v b="$extract_to" 'BEGIN { printf "%.2f", b - a }')
  BENCH_WALL_S=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
}
