#!/usr/bin/env bash
# End-to-end cases of the installer stub under Wine.
#
#   cases.sh [--state STATEFILE] --stub SETUP.EXE --robot ROBOT.EXE
#            --fixture-tool MAKE_FIXTURE_INSTALLER --artifacts DIR
#            [--sample DIR] [--demo DIR] [--packager DIR] [--licence FILE]
#            [--probe-dll DLL] CASE...
#
# With --state the cases use the Wine environment that `wine-e2e.sh start
# STATEFILE` left running (CTest's fixture); without it they make their own
# and remove it at the end. Screenshots and logs go to DIR as CASE-STATE.png.
# Cases: nothing_attached, damaged_header, valid_distribution, and
# given_installer (the installer named by E2E_INSTALLER); with --sample (the
# folder that samples/kesto-sdk/build.sh wrote: setup.exe, setup64.exe, sdk/, dll/) the
# installations of the sample SDK (sample_cases.sh); with --demo (the folder
# that make_demo_fixtures.sh wrote) those of the demo product (demo_cases.sh)
# and, for the i686 stub, the Windows releases (release_cases.sh); with
# --packager (the folder that make_packager_fixture.sh wrote) a packager's own
# product (packager_cases.sh).
# shellcheck disable=SC2317  # the case functions are called by name
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR/../..
# shellcheck source=scripts/wine-e2e.sh
. "$here/../../scripts/wine-e2e.sh"

state='' stub='' fixture_tool='' cases=()
E2E_ROBOT='' E2E_SAMPLE='' E2E_DEMO='' E2E_PACKAGER='' E2E_PROBE_DLL='' E2E_LICENCE_FILE=$here/../../resources/license.txt
while [ $# -gt 0 ]; do
  case "$1" in
    --state) state=$2; shift 2 ;;
    --stub) stub=$2; shift 2 ;;
    --robot) E2E_ROBOT=$2; shift 2 ;;
    --fixture-tool) fixture_tool=$2; shift 2 ;;
    --artifacts) E2E_ARTIFACTS=$2; shift 2 ;;
    --sample) E2E_SAMPLE=$2; shift 2 ;;
    --demo) E2E_DEMO=$2; shift 2 ;;
    --packager) E2E_PACKAGER=$2; shift 2 ;;
    --licence) E2E_LICENCE_FILE=$2; shift 2 ;;
    --probe-dll) E2E_PROBE_DLL=$2; shift 2 ;;
    -*) echo "cases.sh: unknown option $1" >&2; exit 2 ;;
    *) cases+=("$1"); shift ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || { echo "cases.sh: no case named" >&2; exit 2; }

# Missing pieces are failures, never a silent pass.
for pair in "installer stub ($E2E_ROUTE):$stub" "robot ($E2E_ROUTE):$E2E_ROBOT" \
  "fixture tool:$fixture_tool"; do
  file=${pair#*:}
  if [ -z "$file" ] || [ ! -f "$file" ]; then
    e2e_fail "no ${pair%%:*} at '${file}'"
    exit 1
  fi
done
E2E_ROBOT=$(cd "$(dirname "$E2E_ROBOT")" && pwd)/$(basename "$E2E_ROBOT")
E2E_ARTIFACTS=${E2E_ARTIFACTS:-$PWD/e2e-artifacts}
mkdir -p "$E2E_ARTIFACTS"
E2E_ARTIFACTS=$(cd "$E2E_ARTIFACTS" && pwd)

if [ -n "$state" ]; then
  e2e_attach "$state" || exit 1
else
  e2e_start_owned || exit 1
fi

# A robot that went away makes a write to its FIFO fail instead of ending us.
trap '' PIPE

fixtures="$E2E_DIR/fixtures"
mkdir -p "$fixtures"

# The robot prints texts with newlines as "\n".
terminated='\n\nInstallation terminated.'

make_fixture() {
  local out="$fixtures/$1.exe"
  shift
  "$fixture_tool" "$stub" "$out" "$@" >&2 || {
    e2e_fail "the fixture tool failed ($?) for $out"
    return 1
  }
  printf '%s\n' "$out"
}

# The installer's exit codes by outcome (README, "Exit codes").
declare -A EXIT_CODES=([installed]=0 [installed-restart]=3010 [cancelled]=1602 [failed]=1603
  [cancelled-while-writing]=15608 [failed-while-writing]=15609 [refused]=1639)

# Waits for the installer's end and checks its exit code against OUTCOME's.
# Wine hands its Unix parent the low 8 bits of the Windows exit code; the
# seven codes differ in those.
expect_exit() { # OUTCOME [SECS]
  local want=${EXIT_CODES[$1]}
  e2e_wait_stub_exit "${2:-30}" || return 1
  [ "$E2E_STUB_EXIT" = $((want & 255)) ] ||
    { e2e_fail "exit code $E2E_STUB_EXIT, wanted $((want & 255)) ($1: $want)"; return 1; }
}

# A fatal report at start-up: the box with the exact text, then OK ends the
# process as a failure before anything was written.
fatal_report_case() {
  local name=$1 want=$2
  shift 2
  local installer
  installer=$(make_fixture "$name" "$@") || return 1
  e2e_run_stub "$installer" || return 1
  e2e_expect_message "$want" || return 1
  e2e_screenshot "$name-message" || return 1
  e2e_stub_running || { e2e_fail "the installer ended before OK was pressed"; return 1; }
  e2e_click_ok || return 1
  expect_exit failed
}

case_nothing_attached() {
  fatal_report_case nothing_attached "Can't find attachments (3).$terminated" --nothing
}

case_damaged_header() {
  # The first letter of the product name: found by its signature, refused by its checksum.
  fatal_report_case damaged_header "Attachments corrupted (3).$terminated" --damage-byte 418
}

# Starts an installer that should show its background window, and checks the
# window: it covers the work area (the whole screen of a bare X server), no
# fatal report comes up, and the icon tiles get painted. Leaves it running;
# the window's client rectangle is in bg_client, the screenshot NAME.png.
show_background() {
  local name=$1 installer out rect screen_w screen_h _
  shift
  installer=$(make_fixture "$name" "$@") || return 1
  e2e_run_stub "$installer" || return 1
  out=$(e2e_robot wait --class Install --timeout 30000)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  printf '%s\n' "$out" | grep -q '^WINDOW ' || { e2e_fail "no background window"; return 1; }
  screen_w=${E2E_SCREEN%%x*}
  screen_h=${E2E_SCREEN#*x}
  screen_h=${screen_h%%x*}
  rect=$(printf '%s\n' "$out" | sed -n 's/^WINDOW .* rect=\([-0-9,]*\) .*/\1/p')
  bg_client=$(printf '%s\n' "$out" | sed -n 's/^WINDOW .* client=\([-0-9,]*\) .*/\1/p')
  [ "$rect" = "0,0,$screen_w,$screen_h" ] ||
    { e2e_fail "background window at $rect, wanted 0,0,$screen_w,$screen_h"; return 1; }
  # A dialog over the background is either a fatal report (the distribution
  # was refused) or, once the wizard runs, its first page; both pictures of a
  # comparison must show the page.
  if out=$(e2e_robot dump --class '#32770' --timeout 3000); then
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    if printf '%s\n' "$out" | grep -q '^CONTROL .*text=.*Installation terminated'; then
      e2e_fail "fatal report instead of the installer's pages"
      return 1
    fi
    sleep 0.5
  fi
  for _ in $(seq 1 20); do
    e2e_screenshot "$name" || return 1
    if python3 "$here/screen_check.py" tiles "$E2E_ARTIFACTS/$name.png" "$bg_client" >&2; then
      return 0
    fi
    sleep 0.5
  done
  e2e_fail "the background window was never painted"
}

# Ends the installer: with only the background window up, WM_CLOSE to it;
# with a page over it (the wizard runs), Cancel and Yes to the question, as a
# user would (closing the owner of a modal page is no way out of the wizard).
close_background() {
  local name=$1 out
  if e2e_robot wait --class '#32770' --has-button Cancel --timeout 500 >/dev/null; then
    e2e_cancel_installation "$name-terminate" || return 1
    expect_exit cancelled
    return
  fi
  out=$(e2e_robot close --class Install)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  printf '%s\n' "$out" | grep -q '^CLOSED ' || { e2e_fail "could not close the window"; return 1; }
  e2e_wait_stub_exit 30 || return 1
  [ "$E2E_STUB_EXIT" = 0 ] || { e2e_fail "exit code $E2E_STUB_EXIT, wanted 0"; return 1; }
}

case_valid_distribution() {
  # The same distribution without a build time shows no banner; the banner
  # is what differs between the two pictures.
  show_background valid_distribution-no-banner --build-time 0 || return 1
  local plain="$E2E_ARTIFACTS/valid_distribution-no-banner.png" plain_client=$bg_client
  close_background valid_distribution-no-banner || return 1

  show_background valid_distribution-background || return 1
  [ "$bg_client" = "$plain_client" ] ||
    { e2e_fail "client areas differ: $bg_client and $plain_client"; return 1; }
  local _ found=0
  for _ in $(seq 1 10); do
    if python3 "$here/screen_check.py" banner "$E2E_ARTIFACTS/valid_distribution-background.png" \
      "$plain" "$bg_client" >&2; then
      found=1
      break
    fi
    sleep 0.5
    e2e_screenshot valid_distribution-background || return 1
  done
  [ "$found" = 1 ] || { e2e_fail "no banner"; return 1; }
  close_background valid_distribution
}

# Any installer (E2E_INSTALLER, e.g. one that mkdist built): the first screen
# it shows, a dump of the page over the background if there is one, then
# WM_CLOSE to the background window.
case_given_installer() {
  local installer=${E2E_INSTALLER:-} out _
  [ -f "$installer" ] || { e2e_fail "no installer at '$installer' (E2E_INSTALLER)"; return 1; }
  e2e_run_stub "$installer" || return 1
  out=$(e2e_robot wait --class Install --timeout 30000)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  bg_client=$(printf '%s\n' "$out" | sed -n 's/^WINDOW .* client=\([-0-9,]*\) .*/\1/p')
  [ -n "$bg_client" ] || { e2e_fail "no background window"; return 1; }
  # A page or a report may follow the background window; give it a moment.
  if out=$(e2e_robot dump --class '#32770' --timeout 3000); then
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    sleep 0.5
  fi
  for _ in $(seq 1 20); do
    e2e_screenshot given_installer || return 1
    python3 "$here/screen_check.py" tiles "$E2E_ARTIFACTS/given_installer.png" "$bg_client" >&2 &&
      break
    sleep 0.5
  done
  close_background given_installer
}

# shellcheck source=tests/e2e/pages.sh
. "$here/pages.sh"
# shellcheck source=tests/e2e/sample_cases.sh
. "$here/sample_cases.sh"
# shellcheck source=tests/e2e/purge_cases.sh
. "$here/purge_cases.sh"
# shellcheck source=tests/e2e/rollback_cases.sh
. "$here/rollback_cases.sh"
# shellcheck source=tests/e2e/demo_cases.sh
. "$here/demo_cases.sh"
# shellcheck source=tests/e2e/release_cases.sh
. "$here/release_cases.sh"
# shellcheck source=tests/e2e/packager_cases.sh
. "$here/packager_cases.sh"
# shellcheck source=tests/e2e/uninstall_cases.sh
. "$here/uninstall_cases.sh"

status=0
for name in "${cases[@]}"; do
  if ! declare -F "case_$name" >/dev/null; then
    e2e_fail "no case '$name'"
    status=1
    continue
  fi
  rm -f "$E2E_ARTIFACTS/$name"*.png "$E2E_ARTIFACTS/$name"*.log
  e2e_log "case $name"
  E2E_CASE=$name PAGE_SEQ=0 PAGE_LEFT='' PAGE_TRAIL='' PAGE_HWND=''
  unset ROBOT_CAPTION  # a case that runs a product with its own caption sets it
  e2e_robot_serve || e2e_log "no serving robot: one robot per call"
  if "case_$name"; then
    e2e_log "case $name: PASS"
  else
    e2e_log "case $name: FAIL (stub log: ${E2E_STUB_LOG:-none}; pages:${PAGE_TRAIL:- none})"
    e2e_screenshot "$name-failure" || true
    e2e_robot list 2>/dev/null | sed 's/^/robot: /' >&2
    status=1
  fi
  e2e_end_case
done
exit $status
