#!/usr/bin/env bash
# The end-to-end harness: runs an installer stub under Wine on a private X
# server and drives it with the robot (tests/e2e/robot): the x86_64 stub in a
# 64-bit prefix, or the i686 stub, the product, in a 32-bit one (E2E_ROUTE).
#
# As a library (source it; every function returns non-zero on failure):
#   e2e_start                 fresh temp folder, Xvfb on a free display, fresh
#                             WINEPREFIX; cleanup is yours (e2e_stop) or
#                             e2e_start_owned's trap
#   e2e_start_owned           e2e_start, and e2e_stop on exit of the shell
#   e2e_attach STATEFILE      use an environment that `start` left running
#   e2e_run_stub EXE [ARGS]   copies EXE into the prefix (C:\e2e\, as setup.exe or
#                             $E2E_STUB_NAME) and starts it in the background;
#                             E2E_STUB_PID
#   e2e_robot ARGS...         runs the robot; its lines on stdout
#   e2e_robot_serve           one robot for the calls that follow (e2e_end_case
#                             ends it); without it each call starts a robot
#   e2e_expect_message TEXT   waits for a message box and compares its text
#                             (TEXT escaped as the robot prints it: "\n" for newline)
#   e2e_click_ok              presses OK in the message box
#   e2e_cancel_installation NAME  Cancel on the page, Yes to "Terminate installation?"
#   e2e_screenshot NAME       the whole screen into $E2E_ARTIFACTS/NAME.png
#   e2e_windows_version EXE VERSION  the Windows release that Wine presents to
#                             the program named EXE (win95 ... win10, nt40, ...)
#   e2e_wait_stub_exit [SECS] waits for the stub; E2E_STUB_EXIT; fails on timeout
#   e2e_end_case              ends every program of the prefix (between cases)
#   e2e_stop                  wineserver -k, kill Xvfb, remove the temp folder
#
# As a program:
#   wine-e2e.sh start STATEFILE   start an environment that outlives this call
#   wine-e2e.sh stop STATEFILE    end it
#
# Settings (environment): E2E_ROBOT (robot.exe), E2E_ARTIFACTS (screenshots
# and logs; default: the temp folder), E2E_SCREEN (default 1024x768x24),
# E2E_KEEP=1 keeps the temp folder.
# E2E_ROUTE: win64 (default: the host's 64-bit Wine, for the x86_64 stub) or
# win32 (a pure 32-bit prefix for the i686 stub: the 32-bit Wine that
# scripts/setup-wine32.sh made in E2E_WINE32_DIR, default build/wine32, run
# under emulation). E2E_WAIT_FACTOR multiplies every wait of the harness and
# of the cases (the robot's --timeout, the bound of a robot call, the wait for
# the stub's exit); default 2, and 5 on the win32 route. The waits are bounds:
# 2 leaves room for the 32-bit route's emulator, which runs beside the 64-bit
# cases and takes the cores (a start-up once took over 30 s there). `start` keeps the
# route and the factor in its state file.

E2E_SCREEN=${E2E_SCREEN:-1024x768x24}
E2E_ROUTE=${E2E_ROUTE:-win64}
E2E_WINE32_DIR=${E2E_WINE32_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine32}
if [ -z "${E2E_WAIT_FACTOR:-}" ]; then
  if [ "$E2E_ROUTE" = win32 ]; then E2E_WAIT_FACTOR=5; else E2E_WAIT_FACTOR=2; fi
fi

# SECONDS times the wait factor (whole seconds).
e2e_scaled() { printf '%s' "$(($1 * E2E_WAIT_FACTOR))"; }

e2e_log() { printf 'e2e: %s\n' "$*" >&2; }
e2e_fail() {
  printf 'e2e: FAIL: %s\n' "$*" >&2
  return 1
}

e2e_require_tools() {
  local tool missing=0
  case $E2E_ROUTE in
    win64) ;;
    win32)
      if [ ! -f "$E2E_WINE32_DIR/ready" ] || [ ! -x "$E2E_WINE32_DIR/bin/wine" ]; then
        e2e_log "the 32-bit route is not set up in $E2E_WINE32_DIR (scripts/setup-wine32.sh)"
        return 1
      fi
      ;;
    *) e2e_log "unknown route E2E_ROUTE=$E2E_ROUTE (win64 or win32)"; return 1 ;;
  esac
  for tool in wine wineserver wineboot Xvfb import xdpyinfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      e2e_log "missing tool: $tool (see scripts/apt-packages.txt)"
      missing=1
    fi
  done
  # This machine's kernels run no 32-bit code: the 64-bit loader must be there.
  if [ ! -x /usr/lib/wine/wine64 ] && ! command -v wine64 >/dev/null 2>&1; then
    e2e_log "missing the 64-bit Wine loader (Debian package wine64)"
    missing=1
  fi
  [ "$missing" = 0 ]
}

# The variables every Wine call of this environment needs.
e2e_export_env() {
  export WINEPREFIX="$E2E_DIR/prefix"
  if [ "$E2E_ROUTE" = win32 ]; then
    # The route's wine, wineserver and wineboot come first.
    case ":$PATH:" in *":$E2E_WINE32_DIR/bin:"*) ;; *) export PATH="$E2E_WINE32_DIR/bin:$PATH" ;; esac
    export WINEARCH=win32
  else
    export WINEARCH=win64
  fi
  export WINEDEBUG=-all
  # No Mono or Gecko prompts; no menu entries or file associations on the host.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export DISPLAY=":$E2E_DISPLAY"
  # Wine links the prefix's user folders to the home folder's; keep them private.
  export HOME="$E2E_DIR/home"
  export XDG_CONFIG_HOME="$E2E_DIR/home/.config" XDG_DATA_HOME="$E2E_DIR/home/.local/share"
  export XDG_CACHE_HOME="$E2E_DIR/home/.cache"
  unset WAYLAND_DISPLAY XAUTHORITY
  export E2E_DIR E2E_DISPLAY E2E_XVFB_PID E2E_ARTIFACTS E2E_ROUTE E2E_WAIT_FACTOR E2E_WINE32_DIR
}

# Starts Xvfb on a display it chooses itself (-displayfd), so parallel runs
# never race for a number.
e2e_start_xvfb() {
  local display_file="$E2E_DIR/display" _
  : >"$display_file"
  setsid Xvfb -displayfd 3 -screen 0 "$E2E_SCREEN" -nolisten tcp -noreset \
    3>"$display_file" </dev/null >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  for _ in $(seq 1 100); do
    if [ -s "$display_file" ]; then
      E2E_DISPLAY=$(tr -dc '0-9' <"$display_file")
      if [ -n "$E2E_DISPLAY" ] && xdpyinfo -display ":$E2E_DISPLAY" >/dev/null 2>&1; then
        return 0
      fi
    fi
    if ! kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
      e2e_fail "Xvfb did not start: $(tail -n 3 "$E2E_DIR/xvfb.log" 2>/dev/null)"
      return 1
    fi
    sleep 0.1
  done
  e2e_fail "Xvfb gave no display within 10 s"
}

e2e_start() {
  e2e_require_tools || return 1
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/inst-e2e.XXXXXX") || return 1
  E2E_ARTIFACTS=${E2E_ARTIFACTS:-$E2E_DIR/artifacts}
  mkdir -p "$E2E_DIR/home" "$E2E_ARTIFACTS" || return 1
  e2e_start_xvfb || return 1
  e2e_export_env
  local started=$SECONDS
  # Runs detached from the caller's output, so a test runner that waits for
  # its child's pipes to close is not held by the wineserver that stays behind.
  if ! wine wineboot -i </dev/null >"$E2E_DIR/wineboot.log" 2>&1; then
    e2e_fail "wineboot failed: $(tail -n 5 "$E2E_DIR/wineboot.log")"
    return 1
  fi
  # Without a window manager, Wine draws the captions and frames itself, so
  # the screenshots show them.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
    </dev/null >>"$E2E_DIR/wineboot.log" 2>&1 || e2e_log "could not turn off window decorations"
  # Unmanaged windows: with no window manager to answer, Wine otherwise waits
  # 2 s for one whenever a window is hidden (every page change).
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    </dev/null >>"$E2E_DIR/wineboot.log" 2>&1 || e2e_log "could not turn off managed windows"
  wineserver -w
  e2e_log "$E2E_ROUTE prefix $WINEPREFIX ready in $((SECONDS - started)) s on display :$E2E_DISPLAY (waits x$E2E_WAIT_FACTOR)"
}

e2e_start_owned() {
  trap 'e2e_stop' EXIT
  trap 'exit 130' INT TERM
  e2e_start
}

e2e_stop() {
  [ -n "${E2E_DIR:-}" ] || return 0
  e2e_robot_unserve
  if [ -d "$E2E_DIR/prefix" ]; then
    WINEPREFIX="$E2E_DIR/prefix" wineserver -k >/dev/null 2>&1
    WINEPREFIX="$E2E_DIR/prefix" timeout "$(e2e_scaled 20)" wineserver -w >/dev/null 2>&1
  fi
  if [ -n "${E2E_XVFB_PID:-}" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    local _
    for _ in $(seq 1 50); do
      kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$E2E_XVFB_PID" 2>/dev/null
  fi
  if [ "${E2E_KEEP:-0}" != 1 ]; then
    rm -rf "$E2E_DIR"
  else
    e2e_log "kept $E2E_DIR"
  fi
  E2E_DIR=
}

e2e_write_state() {
  cat >"$1" <<EOF
E2E_DIR='$E2E_DIR'
E2E_DISPLAY='$E2E_DISPLAY'
E2E_XVFB_PID='$E2E_XVFB_PID'
E2E_ROUTE='$E2E_ROUTE'
E2E_WAIT_FACTOR='$E2E_WAIT_FACTOR'
E2E_WINE32_DIR='$E2E_WINE32_DIR'
EOF
}

e2e_attach() {
  local state=$1
  [ -f "$state" ] || {
    e2e_fail "no Wine environment: $state is missing (did the setup step run?)"
    return 1
  }
  # shellcheck disable=SC1090
  . "$state"
  [ -d "$E2E_DIR/prefix" ] || {
    e2e_fail "the prefix $E2E_DIR/prefix is gone"
    return 1
  }
  kill -0 "$E2E_XVFB_PID" 2>/dev/null || {
    e2e_fail "Xvfb ($E2E_XVFB_PID) is not running"
    return 1
  }
  E2E_ARTIFACTS=${E2E_ARTIFACTS:-$E2E_DIR/artifacts}
  mkdir -p "$E2E_ARTIFACTS"
  e2e_export_env
}

e2e_run_stub() {
  local exe=$1
  shift
  [ -f "$exe" ] || {
    e2e_fail "no installer at $exe"
    return 1
  }
  local dir="$WINEPREFIX/drive_c/e2e" name=${E2E_STUB_NAME:-setup.exe}
  mkdir -p "$dir" && cp "$exe" "$dir/$name" || return 1
  E2E_STUB_LOG="$E2E_ARTIFACTS/$(basename "$exe" .exe).log"
  (
    # The installer (and what it starts) must not hold the robot's FIFO open.
    [ -n "${E2E_ROBOT_FD:-}" ] && exec {E2E_ROBOT_FD}>&-
    cd "$dir" && exec wine "C:\\e2e\\$name" "$@" </dev/null >"$E2E_STUB_LOG" 2>&1
  ) &
  E2E_STUB_PID=$!
  E2E_STUB_EXIT=
  e2e_log "started $(basename "$exe") as pid $E2E_STUB_PID"
}

e2e_robot() {
  if [ -z "${E2E_ROBOT:-}" ] || [ ! -f "$E2E_ROBOT" ]; then
    e2e_fail "no robot (E2E_ROBOT=${E2E_ROBOT:-})"
    return 1
  fi
  # Every --timeout given to the robot is scaled by the wait factor.
  local args=() arg scale=0
  for arg in "$@"; do
    if [ "$scale" = 1 ] && [[ "$arg" =~ ^[0-9]+$ ]]; then arg=$((arg * E2E_WAIT_FACTOR)); fi
    scale=0
    [ "$arg" = --timeout ] && scale=1
    args+=("$arg")
  done
  set -- "${args[@]}"
  if [ -n "${E2E_ROBOT_FD:-}" ]; then
    e2e_robot_ask "$@"
    return
  fi
  # The robot writes to a file, not to the caller's pipe: a wineserver or
  # helper process that Wine starts on the way would inherit the pipe and keep
  # a $(...) waiting. Each call is bounded; its own waits end by themselves.
  # Each call has its own file, so that one robot can wait in the background
  # while another acts.
  local out status
  out=$(mktemp "$E2E_DIR/robot.XXXXXX") || return 1
  timeout "$(e2e_scaled 90)" wine "$E2E_ROBOT" "$@" </dev/null >"$out" 2>>"$E2E_DIR/robot.err"
  status=$?
  cat "$out"
  rm -f "$out"
  return $status
}

# One robot for a whole case ("robot serve"): every e2e_robot call of this
# shell and its subshells goes to it, one at a time, through a FIFO; the
# answers gather in one file. Starting a Wine process takes seconds on a busy
# machine, so this saves most of a case's time. Without it (the server was
# not started or is gone) each call starts its own robot.
e2e_robot_serve() {
  local fifo="$E2E_DIR/robot.in"
  E2E_ROBOT_OUT="$E2E_DIR/robot.answers"
  rm -f "$fifo"
  mkfifo "$fifo" || return 1
  : >"$E2E_ROBOT_OUT"
  # The robot opens the FIFO for reading while this shell opens it for
  # writing; neither open returns before the other.
  wine "$E2E_ROBOT" serve <"$fifo" >>"$E2E_ROBOT_OUT" 2>>"$E2E_DIR/robot.err" &
  E2E_ROBOT_PID=$!
  exec {E2E_ROBOT_FD}>"$fifo"
  export E2E_ROBOT_OUT
}

# Closes the robot's input and ends it (programs that Wine started meanwhile
# may hold the FIFO open, so the robot need not see the end of its input).
e2e_robot_unserve() {
  if [ -n "${E2E_ROBOT_FD:-}" ]; then
    exec {E2E_ROBOT_FD}>&-
    E2E_ROBOT_FD=
    kill "$E2E_ROBOT_PID" 2>/dev/null
    wait "$E2E_ROBOT_PID" 2>/dev/null
  fi
  return 0
}

# A request to the serving robot: the arguments joined by the unit separator
# on one line; the answer is everything up to its "END status=N" line.
e2e_robot_ask() {
  local start arg line='' sep=$'\x1f' first=1 answer status _
  start=$(stat -c %s "$E2E_ROBOT_OUT") || return 1
  for arg in "$@"; do
    if [ "$first" = 1 ]; then line=$arg first=0; else line="$line$sep$arg"; fi
  done
  printf '%s\n' "$line" >&"$E2E_ROBOT_FD" || { e2e_fail "the robot does not listen"; return 1; }
  # Every command ends within its own time limit; 90 s bounds a hung robot.
  for _ in $(seq 1 $((1800 * E2E_WAIT_FACTOR))); do
    answer=$(tail -c +"$((start + 1))" "$E2E_ROBOT_OUT")
    if [[ "$answer" == *$'\n'"END status="* || "$answer" == "END status="* ]]; then
      status=$(printf '%s\n' "$answer" | sed -n 's/^END status=\([0-9]*\)$/\1/p' | tail -1)
      printf '%s\n' "$answer" | sed '/^END status=[0-9]*$/d'
      return "${status:-2}"
    fi
    kill -0 "$E2E_ROBOT_PID" 2>/dev/null || break
    sleep 0.05
  done
  e2e_fail "the robot gave no answer to: $*"
  return 2
}

e2e_stub_running() { [ -n "${E2E_STUB_PID:-}" ] && kill -0 "$E2E_STUB_PID" 2>/dev/null; }

# Waits for the message box of the installer and checks its exact text;
# further arguments go to the robot (e.g. --has-button Yes).
e2e_expect_message() {
  local want=$1 out got
  shift
  out=$(e2e_robot message --timeout 30000 "$@")
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  got=$(printf '%s\n' "$out" | sed -n 's/^MESSAGE text=//p')
  if [ "$got" != "$want" ]; then
    e2e_fail "message box text: wanted [$want], got [$got]"
    return 1
  fi
  e2e_log "message box says: $got"
}

e2e_click_ok() {
  local out
  out=$(e2e_robot click --class '#32770' --button OK)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  printf '%s\n' "$out" | grep -q '^CLICKED ' || e2e_fail "could not press OK"
}

# Ends the installer the way a user does from a page: Cancel, then Yes to
# "Terminate installation?". NAME: the screenshot of the question.
e2e_cancel_installation() {
  local name=$1 out
  out=$(e2e_robot click --class '#32770' --has-button Cancel --button Cancel)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  printf '%s\n' "$out" | grep -q '^CLICKED ' || { e2e_fail "could not press Cancel"; return 1; }
  e2e_expect_message "Terminate installation?" --has-button Yes || return 1
  e2e_screenshot "$name" || return 1
  out=$(e2e_robot click --class '#32770' --has-button No --button Yes)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  printf '%s\n' "$out" | grep -q '^CLICKED ' || { e2e_fail "could not press Yes"; return 1; }
}

e2e_windows_version() {
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$1" /v Version /t REG_SZ /d "$2" /f \
    </dev/null >/dev/null 2>&1 || e2e_fail "could not set Windows version $2 for $1"
}

e2e_screenshot() {
  local file="$E2E_ARTIFACTS/$1.png"
  if import -display "$DISPLAY" -window root "$file" 2>>"$E2E_DIR/import.err"; then
    e2e_log "screenshot $file"
  else
    e2e_fail "screenshot $file failed"
  fi
}

# Waits for the stub to end and keeps its exit code in E2E_STUB_EXIT.
e2e_wait_stub_exit() {
  local limit start=$SECONDS
  limit=$(e2e_scaled "${1:-30}")
  while e2e_stub_running; do
    if ((SECONDS - start >= limit)); then
      e2e_fail "the installer (pid $E2E_STUB_PID) still runs after ${limit} s"
      return 1
    fi
    sleep 0.2
  done
  wait "$E2E_STUB_PID"
  E2E_STUB_EXIT=$?
  e2e_log "installer ended with exit code $E2E_STUB_EXIT"
}

# Leaves the prefix empty for the next case, whatever this one left running.
e2e_end_case() {
  e2e_robot_unserve
  if e2e_stub_running; then
    kill "$E2E_STUB_PID" 2>/dev/null
  fi
  wineserver -k >/dev/null 2>&1
  timeout "$(e2e_scaled 20)" wineserver -w >/dev/null 2>&1
  E2E_STUB_PID=
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  case "${1:-}" in
    start)
      [ $# -eq 2 ] || {
        echo "usage: $0 start STATEFILE" >&2
        exit 2
      }
      # A previous run's environment that was never stopped goes first.
      if [ -f "$2" ]; then
        (e2e_attach "$2" >/dev/null 2>&1 && e2e_stop) || true
        rm -f "$2"
      fi
      if ! e2e_start; then
        e2e_stop
        exit 1
      fi
      e2e_write_state "$2"
      ;;
    stop)
      [ $# -eq 2 ] || {
        echo "usage: $0 stop STATEFILE" >&2
        exit 2
      }
      if [ -f "$2" ]; then
        # shellcheck disable=SC1090
        . "$2"
        e2e_stop
        rm -f "$2"
      fi
      ;;
    *)
      echo "usage: $0 start|stop STATEFILE   (or source it as a library)" >&2
      exit 2
      ;;
  esac
fi
