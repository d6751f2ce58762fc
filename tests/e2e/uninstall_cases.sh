# The uninstaller (uninstall.exe /UNINSTALL) under Wine: an installation
# planted as the installer leaves one (plant_installation.py: files, a DLL
# counted in SharedDLLs, a shortcut in its group, install.ini, the record,
# the Uninstall key), one file changed after installing, then removed
# through the command its Uninstall key names, started as Windows starts it
# (the robot's `run`: CreateProcess with the stored line alone): once
# interactively (the question and the result box, exact texts), once quietly
# (QuietUninstallString). The prefix's files and registry must then be as
# before the installation, apart from the changed file, which stays.
# Sourced by cases.sh.
# shellcheck shell=bash
# shellcheck disable=SC2317  # the case functions are called by name

UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KESTO-E2E'
SHARED_DLLS='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs'
UNINSTALL_APP='C:\Program Files\KESTO E2E'

# The prefix's files (drive_c, without the harness's folder and the
# temporary folder, where a quiet run's log goes) and the registry keys an
# installation touches.
uninstall_snapshot() { # OUT
  {
    (cd "$WINEPREFIX/drive_c" && find . \( -path ./e2e -o -path './users/*/Temp' \) -prune -o \
      \( -type f -printf '%P %s\n' \) -o \( -type d -printf '%P/\n' \) | LC_ALL=C sort)
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>&1 | tr -d '\r'
    wine reg query "$SHARED_DLLS" </dev/null 2>&1 | tr -d '\r'
  } >"$1"
}

plant_uninstall_case() {
  local dll
  dll="$(fact system)\\kestoe2e.dll"
  python3 "$here/plant_installation.py" "$WINEPREFIX/drive_c" "$UNINSTALL_APP" "$(fact common_programs)\\KESTO E2E" \
    "$dll" "$stub" || { e2e_fail "could not plant the installation"; return 1; }
  wine reg add "$UNINSTALL_KEY" /v DisplayName /d 'KESTO E2E' /f </dev/null >/dev/null 2>&1 &&
    wine reg add "$UNINSTALL_KEY" /v UninstallString /d "\"$UNINSTALL_APP\\uninstall.exe\" /UNINSTALL" /f \
      </dev/null >/dev/null 2>&1 &&
    wine reg add "$UNINSTALL_KEY" /v QuietUninstallString /d "\"$UNINSTALL_APP\\uninstall.exe\" /UNINSTALL /VERYSILENT" \
      /f </dev/null >/dev/null 2>&1 &&
    wine reg add "$SHARED_DLLS" /v "$dll" /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1 ||
    { e2e_fail "could not write the Uninstall key"; return 1; }
  # The user changes one file after installing: it must stay.
  printf 'colour=green\r\n' >"$(host_path "$UNINSTALL_APP")/settings.txt"
}

# Starts the Uninstall key's value NAME as Windows starts it; E2E_STUB_PID
# is the robot that waits for it and ends with its exit code.
start_registered() { # NAME
  local line
  line=$(wine reg query "$UNINSTALL_KEY" /v "$1" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_SZ *//p")
  [ -n "$line" ] || { e2e_fail "no $1 in $UNINSTALL_KEY"; return 1; }
  e2e_log "$1: $line"
  E2E_STUB_LOG="$E2E_ARTIFACTS/$E2E_CASE-run.log"
  (
    [ -n "${E2E_ROBOT_FD:-}" ] && exec {E2E_ROBOT_FD}>&-
    exec wine "$E2E_ROBOT" run --text "$line" </dev/null >"$E2E_STUB_LOG" 2>&1
  ) &
  E2E_STUB_PID=$!
  E2E_STUB_EXIT=
}

# After the uninstall: everything as before, apart from the changed file
# (and so its folder); uninstall.exe goes a moment after the exit.
check_uninstalled() { # BEFORE
  local before=$1 after="$E2E_DIR/after.txt" want="$E2E_DIR/want.txt" _
  { cat "$before"; printf '%s\n' 'Program Files/KESTO E2E/' 'Program Files/KESTO E2E/settings.txt 14'; } |
    LC_ALL=C sort >"$want.files"
  for _ in $(seq 1 20); do
    [ -e "$(host_path "$UNINSTALL_APP")/uninstall.exe" ] || break
    sleep 0.5
  done
  uninstall_snapshot "$after"
  # The files part of the snapshot is sorted as a whole; the registry part follows.
  if ! diff <(LC_ALL=C sort "$want.files") <(LC_ALL=C sort "$after") >"$E2E_DIR/diff.txt"; then
    head -30 "$E2E_DIR/diff.txt" >&2
    e2e_fail "the prefix differs from before the installation (< wanted, > found)"
    return 1
  fi
  [ "$(cat "$(host_path "$UNINSTALL_APP")/settings.txt")" = $'colour=green\r' ] ||
    { e2e_fail "the changed file was not kept as it was"; return 1; }
  [ -z "$(find "$(host_path "$(fact temp)")" -iname 'uni*.tmp')" ] || { e2e_fail "the uninstaller's copy stayed"; return 1; }
  e2e_log "the prefix is as before the installation, apart from the changed file"
}

case_uninstall_planted() {
  local before="$E2E_DIR/before.txt" kept="C:\\Program Files\\KESTO E2E\\settings.txt" log temp out
  fact admin >/dev/null || return 1
  rm -rf "$(host_path "$UNINSTALL_APP")"
  # Windows has the key of the shared-DLL counts; Wine makes it on first use.
  wine reg add "$SHARED_DLLS" /f </dev/null >/dev/null 2>&1 || { e2e_fail "could not make $SHARED_DLLS"; return 1; }
  uninstall_snapshot "$before"

  # Interactive: one question, one result box naming the kept file.
  plant_uninstall_case || return 1
  start_registered UninstallString || return 1
  export ROBOT_CAPTION='KESTO E2E Setup'
  e2e_robot_unserve && e2e_robot_serve || return 1
  e2e_expect_message 'Do you want to remove KESTO E2E from this computer?\n\nFiles changed since the installation are kept.' \
    --has-button Yes || return 1
  e2e_screenshot uninstall-question || return 1
  out=$(e2e_robot click --class '#32770' --has-button No --button Yes)
  printf '%s\n' "$out" | grep -q '^CLICKED ' || { e2e_fail "could not press Yes"; return 1; }
  e2e_expect_message "KESTO E2E was removed from this computer.\\n\\nThese files were changed after the installation and were kept:\\n${kept//\\/\\\\}" || return 1
  e2e_screenshot uninstall-result || return 1
  e2e_click_ok || return 1
  expect_exit installed 60 || return 1
  check_uninstalled "$before" || return 1
  rm -rf "$(host_path "$UNINSTALL_APP")"

  # Quiet: no window, the log in the temporary folder names the kept file.
  temp=$(host_path "$(fact temp)")
  rm -f "$temp"/setup-*.log
  plant_uninstall_case || return 1
  start_registered QuietUninstallString || return 1
  expect_no_window_until_exit installed || return 1
  log=$(ls "$temp"/setup-*.log 2>/dev/null)
  [ "$(printf '%s\n' "$log" | grep -c .)" = 1 ] || { e2e_fail "not one setup-*.log in $temp: $log"; return 1; }
  check_log "$log" "start: \"$UNINSTALL_APP\\uninstall.exe\" /UNINSTALL /VERYSILENT" 'end: removed, exit code 0' \
    "kept $kept: changed since the installation" "removed $UNINSTALL_APP\\readme.txt" \
    "shared DLL $(fact system)\\kestoe2e.dll: no longer counted" \
    "removed registry key ${UNINSTALL_KEY/HKLM\\/HKLM }" || return 1
  check_uninstalled "$before" || return 1
  rm -rf "$(host_path "$UNINSTALL_APP")"
}
