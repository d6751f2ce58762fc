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

PLANTED_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KESTO-E2E'
SHARED_DLLS='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs'
PLANTED_APP='C:\Program Files\KESTO E2E'
# What the user writes into settings.txt after installing.
CHANGED_TEXT=$'colour=green\r\n'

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
  python3 "$here/plant_installation.py" "$WINEPREFIX/drive_c" "$PLANTED_APP" "$(fact common_programs)\\KESTO E2E" \
    "$dll" "$stub" || { e2e_fail "could not plant the installation"; return 1; }
  wine reg add "$PLANTED_KEY" /v DisplayName /d 'KESTO E2E' /f </dev/null >/dev/null 2>&1 &&
    wine reg add "$PLANTED_KEY" /v UninstallString /d "\"$PLANTED_APP\\uninstall.exe\" /UNINSTALL" /f \
      </dev/null >/dev/null 2>&1 &&
    wine reg add "$PLANTED_KEY" /v QuietUninstallString /d "\"$PLANTED_APP\\uninstall.exe\" /UNINSTALL /VERYSILENT" \
      /f </dev/null >/dev/null 2>&1 &&
    wine reg add "$SHARED_DLLS" /v "$dll" /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1 ||
    { e2e_fail "could not write the Uninstall key"; return 1; }
  # The user changes one file after installing: it must stay.
  printf '%s' "$CHANGED_TEXT" >"$(host_path "$PLANTED_APP")/settings.txt"
}

# Starts the value NAME of the Uninstall key KEY (as reg takes it) as
# Windows starts it; E2E_STUB_PID is the robot that waits for it and ends
# with its exit code.
start_registered() { # KEY NAME
  local line
  line=$(wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_SZ *//p")
  [ -n "$line" ] || { e2e_fail "no $2 in $1"; return 1; }
  e2e_log "$2: $line"
  start_command "$line"
}

# Starts the command LINE as Windows starts a stored command (CreateProcess
# with the line alone).
start_command() { # LINE
  local line=$1
  E2E_STUB_LOG="$E2E_ARTIFACTS/$E2E_CASE-run.log"
  (
    [ -n "${E2E_ROBOT_FD:-}" ] && exec {E2E_ROBOT_FD}>&-
    exec wine "$E2E_ROBOT" run --text "$line" </dev/null >"$E2E_STUB_LOG" 2>&1
  ) &
  E2E_STUB_PID=$!
  E2E_STUB_EXIT=
}

# After the uninstall of FOLDER: everything as in the snapshot BEFORE, apart
# from the file KEPT of the folder, changed to TEXT after installing (and so
# the folder and those above it); without KEPT, everything as before.
# uninstall.exe goes a moment after the exit.
check_uninstalled() { # BEFORE FOLDER [KEPT TEXT]
  local before=$1 folder=$2 kept=${3:-} text=${4:-} after="$E2E_DIR/after.txt" want="$E2E_DIR/want.txt" rel dir _
  rel=${folder:3}
  rel=${rel//\\//}
  {
    cat "$before"
    if [ -n "$kept" ]; then
      dir=$rel
      while :; do
        grep -qxF "$dir/" "$before" || printf '%s/\n' "$dir"
        [ "${dir%/*}" != "$dir" ] || break
        dir=${dir%/*}
      done
      printf '%s/%s %s\n' "$rel" "$kept" "${#text}"
    fi
  } | LC_ALL=C sort >"$want.files"
  for _ in $(seq 1 20); do
    [ -e "$(host_path "$folder")/uninstall.exe" ] || break
    sleep 0.5
  done
  uninstall_snapshot "$after"
  # The files part of the snapshot is sorted as a whole; the registry part follows.
  if ! diff <(LC_ALL=C sort "$want.files") <(LC_ALL=C sort "$after") >"$E2E_DIR/diff.txt"; then
    head -30 "$E2E_DIR/diff.txt" >&2
    e2e_fail "the prefix differs from before the installation (< wanted, > found)"
    return 1
  fi
  [ -z "$kept" ] || [ "$(cat "$(host_path "$folder")/$kept"; printf .)" = "$text." ] ||
    { e2e_fail "the changed file was not kept as it was"; return 1; }
  [ -z "$(find "$(host_path "$(fact temp)")" -iname 'uni*.tmp')" ] || { e2e_fail "the uninstaller's copy stayed"; return 1; }
  e2e_log "the prefix is as before the installation${kept:+, apart from the changed file}"
}

case_uninstall_planted() {
  local before="$E2E_DIR/before.txt" kept="C:\\Program Files\\KESTO E2E\\settings.txt" log temp out
  fact admin >/dev/null || return 1
  rm -rf "$(host_path "$PLANTED_APP")"
  # Windows has the key of the shared-DLL counts; Wine makes it on first use.
  wine reg add "$SHARED_DLLS" /f </dev/null >/dev/null 2>&1 || { e2e_fail "could not make $SHARED_DLLS"; return 1; }
  uninstall_snapshot "$before"

  # Interactive: one question, one result box naming the kept file.
  plant_uninstall_case || return 1
  start_registered "$PLANTED_KEY" UninstallString || return 1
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
  check_uninstalled "$before" "$PLANTED_APP" settings.txt "$CHANGED_TEXT" || return 1
  rm -rf "$(host_path "$PLANTED_APP")"

  # Quiet: no window, the log in the temporary folder names the kept file.
  temp=$(host_path "$(fact temp)")
  rm -f "$temp"/setup-*.log
  plant_uninstall_case || return 1
  start_registered "$PLANTED_KEY" QuietUninstallString || return 1
  expect_no_window_until_exit installed || return 1
  log=$(ls "$temp"/setup-*.log 2>/dev/null)
  [ "$(printf '%s\n' "$log" | grep -c .)" = 1 ] || { e2e_fail "not one setup-*.log in $temp: $log"; return 1; }
  check_log "$log" "start: \"$PLANTED_APP\\uninstall.exe\" /UNINSTALL /VERYSILENT" 'end: removed, exit code 0' \
    "kept $kept: changed since the installation" "removed $PLANTED_APP\\readme.txt" \
    "shared DLL $(fact system)\\kestoe2e.dll: no longer counted" \
    "removed registry key ${PLANTED_KEY/HKLM\\/HKLM }" || return 1
  check_uninstalled "$before" "$PLANTED_APP" settings.txt "$CHANGED_TEXT" || return 1
  rm -rf "$(host_path "$PLANTED_APP")"

  # An uninstaller without its record removes nothing and says so.
  mkdir -p "$(host_path "$PLANTED_APP")" && cp "$stub" "$(host_path "$PLANTED_APP")/uninstall.exe" || return 1
  unset ROBOT_CAPTION
  e2e_robot_unserve && e2e_robot_serve || return 1
  start_command "\"$PLANTED_APP\\uninstall.exe\" /UNINSTALL" || return 1
  e2e_expect_message "There is no installation record in ${PLANTED_APP//\\/\\\\}.\\n\\nNothing was removed." || return 1
  e2e_click_ok || return 1
  expect_exit failed 60 || return 1
  [ "$(ls "$(host_path "$PLANTED_APP")")" = uninstall.exe ] || { e2e_fail "the uninstaller without a record changed its folder"; return 1; }
  rm -rf "$(host_path "$PLANTED_APP")"
}

# The count of the shared DLL PATH in SharedDLLs as reg query shows it
# (0x1), or "none".
shared_count() { # PATH
  local out
  out=$(wine reg query "$SHARED_DLLS" /v "$1" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *.* REG_DWORD *//p')
  printf '%s' "${out:-none}"
}

expect_shared_count() { # PATH COUNT WHEN
  local got
  got=$(shared_count "$1")
  [ "$got" = "$2" ] || { e2e_fail "SharedDLLs $1 $3: $got, wanted $2"; return 1; }
  e2e_log "SharedDLLs $1 $3: $got"
}

# The sample installed silently by its own installer into a folder of the
# script's choice (its DLL into the system folder, counted once in
# SharedDLLs), installed again the same way (the count stays: one record,
# released once), one of its files changed, then removed quietly through
# the QuietUninstallString its installer stored: the count and the DLL go,
# and the prefix is as before, apart from the changed file and the
# installer's log.
case_uninstall_installed() {
  local before="$E2E_DIR/before.txt" sdk='C:\Other SDK' log='C:\e2e\installed.log' temp found dll
  dll="$(default_dll_folder)\\kestownt.dll"
  sample_reset && rm -f "$(host_path "$log")" || return 1
  # An earlier case's installation may have left its key and DLL count.
  wine reg delete "HKLM\\$UNINSTALL_KEY" /f </dev/null >/dev/null 2>&1
  wine reg delete "$SHARED_DLLS" /v "$dll" /f </dev/null >/dev/null 2>&1
  wine reg add "$SHARED_DLLS" /f </dev/null >/dev/null 2>&1 || { e2e_fail "could not make $SHARED_DLLS"; return 1; }
  uninstall_snapshot "$before"
  sample_start /VERYSILENT /ACCEPTLICENSE "/DIR=$sdk" "/LOG=$log" || return 1
  expect_no_window_until_exit installed || return 1
  check_uninstall_key "$sdk" "$E2E_SAMPLE/sdk" "$E2E_SAMPLE/dll" || return 1
  expect_shared_count "$dll" 0x1 'after the installation' || return 1
  sample_start /VERYSILENT /ACCEPTLICENSE "/DIR=$sdk" "/LOG=$log" || return 1
  expect_no_window_until_exit installed || return 1
  check_log "$(host_path "$log")" "start: C:\\e2e\\setup.exe /VERYSILENT /ACCEPTLICENSE \"/DIR=$sdk\" /LOG=$log" \
    'end: installed, exit code 0' "shared DLL $dll: counted by this installation already (1)" || return 1
  expect_shared_count "$dll" 0x1 'after the second installation' || return 1
  check_uninstall_key "$sdk" "$E2E_SAMPLE/sdk" "$E2E_SAMPLE/dll" || return 1
  printf '%s' "$CHANGED_TEXT" >"$(host_path "$sdk")/KESTORLS.TXT"

  temp=$(host_path "$(fact temp)")
  rm -f "$temp"/setup-*.log
  start_registered "HKLM\\$UNINSTALL_KEY" QuietUninstallString || return 1
  expect_no_window_until_exit installed || return 1
  found=$(ls "$temp"/setup-*.log 2>/dev/null)
  [ "$(printf '%s\n' "$found" | grep -c .)" = 1 ] || { e2e_fail "not one setup-*.log in $temp: $found"; return 1; }
  check_log "$found" "start: \"$sdk\\uninstall.exe\" /UNINSTALL /VERYSILENT" 'end: removed, exit code 0' \
    "kept $sdk\\KESTORLS.TXT: changed since the installation" \
    "shared DLL $dll: no longer counted" "removed $dll" "removed registry key HKLM ${UNINSTALL_KEY}" || return 1
  expect_shared_count "$dll" none 'after the uninstall' || return 1
  check_uninstalled "$before" "$sdk" KESTORLS.TXT "$CHANGED_TEXT" || return 1
  sample_reset
}

# The demo product installed silently (its program, private Java and
# settings folders, the desktop shortcut, the driver package added by the
# stand-in devcon), one of its files changed, then removed through the
# UninstallString its installer stored, run as Windows runs it: the question
# and the result box naming the changed file, with their exact texts, exit
# code 0, and the prefix's files, Uninstall and SharedDLLs keys as before
# the installation, apart from the changed file.
case_uninstall_demo() {
  local before="$E2E_DIR/before.txt" key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DRAV' folder out kept
  folder=$(demo_folder)
  demo_reset || return 1
  wine reg delete "$key" /f </dev/null >/dev/null 2>&1
  wine reg add "$SHARED_DLLS" /f </dev/null >/dev/null 2>&1 || { e2e_fail "could not make $SHARED_DLLS"; return 1; }
  uninstall_snapshot "$before"
  mkdir -p "$(host_path 'C:\e2e')" && printf 'find No matching devices found.\ndp_add Driver package added.\ndp_add-exit 0\n' \
    >"$(host_path 'C:\e2e\devcon.script')" || return 1
  STANDIN_DEVCON_SCRIPT='C:\e2e\devcon.script' STANDIN_DEVCON_LOG='C:\e2e\devcon.log' \
    e2e_run_stub "$(demo_installer setup-demo64.exe)" /VERYSILENT /ACCEPTLICENSE || return 1
  expect_no_window_until_exit installed || return 1
  local made=("$folder\\Program\\drav.exe" "$(demo_settings_folder)\\drav.ini" "$(fact common_desktop)\\DRAV.lnk") path
  for path in "${made[@]}"; do
    [ -f "$(host_path "$path")" ] || { e2e_fail "the installation made no $path"; return 1; }
  done
  printf '%s' "$CHANGED_TEXT" >"$(host_path "$folder")/readme.txt"

  start_registered "$key" UninstallString || return 1
  e2e_robot_unserve && e2e_robot_serve || return 1
  e2e_expect_message 'Do you want to remove DRAV V5.2 from this computer?\n\nFiles changed since the installation are kept.' \
    --has-button Yes || return 1
  out=$(e2e_robot click --class '#32770' --has-button No --button Yes)
  printf '%s\n' "$out" | grep -q '^CLICKED ' || { e2e_fail "could not press Yes"; return 1; }
  kept="$folder\\readme.txt"
  e2e_expect_message "DRAV V5.2 was removed from this computer.\\n\\nThese files were changed after the installation and were kept:\\n${kept//\\/\\\\}" || return 1
  e2e_click_ok || return 1
  expect_exit installed 60 || return 1
  check_uninstalled "$before" "$folder" readme.txt "$CHANGED_TEXT" || return 1
  # The settings folder lies in the user's documents, which may be a link the listing does not follow.
  for path in "${made[@]}" "$(demo_settings_folder)"; do
    [ ! -e "$(host_path "$path")" ] || { e2e_fail "$path stayed"; return 1; }
  done
}
