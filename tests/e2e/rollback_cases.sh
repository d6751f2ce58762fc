# The rollback under Wine: installations of the sample that end early, each
# over an earlier installation (plant_earlier_installation), which must come
# back exactly as it was: its files, sizes and times, no file or folder of
# the run, no saved copy (*.~sv*) or journal (~setup.~jn), the system
# folder's earlier DLL, no program group, install.ini untouched. Sourced by
# cases.sh after sample_cases.sh. (A Cancel at entry k: case_cancel_extraction.)
# shellcheck shell=bash
# shellcheck disable=SC2317  # the case functions are called by name

# Saved copies and journals under the folders, named one per line.
rollback_leftovers() { # HOST_DIR...
  find "$@" -maxdepth 8 \( -name '*.~sv*' -o -name '~setup.~jn' \) 2>/dev/null
}

# The robot's thread id of a held page.
held_tid() { printf '%s\n' "$1" | sed -n 's/^SUSPENDED tid=\([0-9]*\).*/\1/p'; }

# From the last folder page in hand: Next, and the progress page held (its
# thread stopped) once the extraction has replaced an earlier file and purged
# another: the installer is let go in short steps until doc\kesto.css (the
# 7th of 64 entries) is in place and its purge has taken old\kesto.css.
# HELD_TID: the stopped thread.
hold_mid_extraction() { # SDK_HOST_DIR
  local host=$1 out _
  out=$(e2e_robot click --hwnd "$PAGE_HWND" --id 103 --timeout 5000 \
    --then page --template INSTALLFILES --has-id 104 --timeout 30000 --suspend 1)
  HELD_TID=$(held_tid "$out")
  [ -n "$HELD_TID" ] || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "no progress page was caught"; return 1; }
  page_take_dump "$out"
  for _ in $(seq 1 400); do
    [ -e "$host/doc/kesto.css" ] && [ -e "$host/old/kesto.css.~sv" ] && return 0
    out=$(e2e_robot resume --tid "$HELD_TID" --then page --hwnd "$PAGE_HWND" --suspend 1 --timeout 5000)
    HELD_TID=$(held_tid "$out")
    [ -n "$HELD_TID" ] || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "the progress page went away"; return 1; }
  done
  e2e_fail "doc\\kesto.css never came"
}

# The earlier installation as the installer leaves it, and nothing of the
# rollback's own.
check_rolled_back() { # SDK_FOLDER DLL_FOLDER
  local left
  check_earlier_installation "$1" "$2" || return 1
  left=$(rollback_leftovers "$(host_path "$1")" "$(host_path "$2")")
  [ -z "$left" ] || { e2e_fail "left behind: ${left//$'\n'/ }"; return 1; }
}

# From the last folder page in hand: Next, the extraction's fatal REPORT
# (its screenshot NAME), OK, the exit code of a failure while writing, and
# the earlier installation back.
expect_rolled_back() { # REPORT NAME SDK_FOLDER DLL_FOLDER
  page_next || return 1
  e2e_expect_message "$1$terminated" --has-button OK || return 1
  e2e_screenshot "$E2E_CASE-$2-message" || return 1
  e2e_click_ok || return 1
  expect_exit failed-while-writing 60 || return 1
  check_rolled_back "$3" "$4"
}

# A killed installer, then an installer with damage in its 6th entry into
# another SDK folder, then the sound installer into the first one:
# 1. the process (the Wine process of the stub) is killed with SIGKILL while
#    its progress page is held mid-extraction, with earlier files replaced and
#    purged: its journal and saved copies stay behind, and the marker in the
#    temporary folder that names the journal;
# 2. the damaged installer, into C:\Other SDK, passes its start-up check (only
#    the entry's ContentCrc disagrees), finds the killed run's journal through
#    the marker and undoes its changes before it writes, then reports the
#    damage at that entry and rolls itself back: the earlier installation is
#    exactly as it was planted, the other folder and the marker are gone;
# 3. the sound installer completes: the sample, the user's file kept, the
#    earlier install.ini line followed by this run's, nothing of either
#    earlier run left.
case_rollback_killed_and_damaged() {
  local sdk dll host damaged out temp other='C:\Other SDK'
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  host=$(host_path "$sdk")
  temp=$(host_path "$(fact temp)") || return 1
  rm -f "$temp"/~setup-*.~jm
  damaged="$E2E_DIR/damaged-entry.exe"
  "$fixture_tool" "$(sample_installer)" "$damaged" --damage-stored-entry >&2 ||
    { e2e_fail "could not make $damaged"; return 1; }
  sample_reset && plant_earlier_installation "$sdk" "$dll" && sample_start || return 1
  run_default_pages "$sdk" "$dll" existing || return 1
  hold_mid_extraction "$host" || return 1
  [ -e "$host/~setup.~jn" ] && [ -e "$host/KESTORLS.TXT.~sv" ] && [ -e "$host/old/kesto.css.~sv" ] ||
    { ls -laR "$host" >&2; e2e_fail "the held extraction has no journal and saved copies"; return 1; }
  out=$(ls "$temp"/~setup-*.~jm 2>/dev/null)
  [ "$(printf '%s\n' "$out" | grep -c .)" = 1 ] || { e2e_fail "not one journal marker in $temp: $out"; return 1; }
  page_screenshot held-mid-extraction || return 1
  kill -KILL "$E2E_STUB_PID" || { e2e_fail "could not kill the installer ($E2E_STUB_PID)"; return 1; }
  e2e_wait_stub_exit 30 || return 1
  [ "$E2E_STUB_EXIT" = 137 ] || { e2e_fail "the installer ended with $E2E_STUB_EXIT, not by SIGKILL"; return 1; }
  e2e_log "killed mid-extraction; left: $(rollback_leftovers "$host" | wc -l) saved copies and journals"

  sample_next_run || return 1
  SAMPLE_INSTALLER=$damaged sample_start -KESTOSDK "$other" || return 1
  run_default_pages "$other" "$dll" || return 1
  expect_rolled_back 'Corrupted installation file(s) (err=5).' damaged-entry "$sdk" "$dll" || return 1
  [ ! -e "$(host_path "$other")" ] || { e2e_fail "the damaged run left $other"; return 1; }
  out=$(ls "$temp"/~setup-*.~jm 2>/dev/null)
  [ -z "$out" ] || { e2e_fail "journal markers left: $out"; return 1; }

  sample_next_run || return 1
  sample_start || return 1
  run_default_pages "$sdk" "$dll" existing || return 1
  run_to_end with-sdk || return 1
  check_tree "$host" "$E2E_SAMPLE/sdk" install.ini notes.txt || return 1
  [ "$(cat "$host/notes.txt")" = $'the user\'s own\r' ] || { e2e_fail "the user's notes.txt changed"; return 1; }
  check_dll_installed "$dll" || return 1
  check_group "$sdk" || return 1
  check_record "$sdk" 1 $'desktop.program.group=DRAV Imaging\r\n' || return 1
  out=$(rollback_leftovers "$host" "$(host_path "$dll")")
  [ -z "$out" ] || { e2e_fail "left behind: ${out//$'\n'/ }"; return 1; }
}

# A destination on a drive that fills up: R: is a 4 MiB tmpfs (the sample
# unpacks 9.7 MB), the SDK folder R:\KESTO holds the earlier installation.
# The extraction stops with the write's report and rolls back. The mount goes
# whatever the outcome.
SMALL_DISK=''
unmount_small_disk() {
  [ -n "$SMALL_DISK" ] || return 0
  rm -f "$WINEPREFIX/dosdevices/r:"
  umount "$SMALL_DISK" 2>/dev/null || umount -l "$SMALL_DISK"
  rmdir "$SMALL_DISK"
  SMALL_DISK=''
}

case_rollback_disk_full() {
  local status previous words
  SMALL_DISK="$E2E_DIR/small-disk"
  mkdir -p "$SMALL_DISK" && mount -t tmpfs -o size=4m kesto-e2e-small "$SMALL_DISK" ||
    { SMALL_DISK=''; e2e_fail "could not mount a 4 MiB tmpfs (needs root)"; return 1; }
  # Also when the run is ended from outside (the test's time limit), before
  # what the shell had to do on exit.
  previous=$(trap -p EXIT)
  eval "words=($previous)"
  trap "unmount_small_disk; ${words[2]:-}" EXIT
  ln -sfn "$SMALL_DISK" "$WINEPREFIX/dosdevices/r:" && disk_full_run 'R:\KESTO' "$(default_dll_folder)"
  status=$?
  # Nothing of the prefix may hold the drive when it goes.
  e2e_end_case
  unmount_small_disk
  if [ -n "$previous" ]; then eval "$previous"; else trap - EXIT; fi
  return $status
}

disk_full_run() { # SDK_FOLDER DLL_FOLDER
  sample_reset && plant_earlier_installation "$1" "$2" && sample_start -KESTOSDK "$1" || return 1
  run_default_pages "$1" "$2" existing || return 1
  expect_rolled_back "Can't write file (err=6)." disk-full "$1" "$2"
}
