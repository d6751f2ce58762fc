# The installations of the sample SDK (samples/kesto-sdk/build.sh): the
# installer of the route's stub driven page by page, every page checked against pages.sh,
# then the files, the program group and the install record checked on the
# prefix's disk. Sourced by cases.sh; E2E_SAMPLE is the sample's folder.
# shellcheck shell=bash
# shellcheck disable=SC2317  # the case functions are called by name

# ---------------------------------------------------------------- the prefix

# What the prefix says about itself (the robot asks Windows once per prefix;
# kept beside it): admin, windows, system, program_files, common_programs,
# user_programs.
fact() {
  local file="$E2E_DIR/facts" out value
  if [ ! -s "$file" ]; then
    out=$(e2e_robot facts)
    printf '%s\n' "$out" | grep -q '^FACT program_files=' || {
      printf '%s\n' "$out" | sed 's/^/robot: /' >&2
      e2e_fail "the robot could not read the facts"
      return 1
    }
    printf '%s\n' "$out" >"$file"
    sed 's/^/robot: /' "$file" >&2
  fi
  value=$(sed -n "s/^FACT $1=//p" "$file")
  # The robot escapes backslashes.
  printf '%s' "${value//\\\\/\\}"
}

# A Windows path of the prefix as a host path.
host_path() {
  local path=$1 drive rest
  drive=${path:0:1}
  rest=${path:2}
  rest=${rest//\\//}
  printf '%s/dosdevices/%s:%s' "$WINEPREFIX" "${drive,,}" "$rest"
}

# The installer of the route's stub: setup.exe (i686) in a 32-bit prefix;
# SAMPLE_INSTALLER instead when a case made a copy of its own.
sample_installer() {
  if [ -n "${SAMPLE_INSTALLER:-}" ]; then printf '%s' "$SAMPLE_INSTALLER"
  elif [ "$E2E_ROUTE" = win32 ]; then printf '%s/setup.exe' "$E2E_SAMPLE"; else printf '%s/setup64.exe' "$E2E_SAMPLE"; fi
}

# The folders the installer proposes by itself.
default_sdk_folder() { printf '%s\\ZAMO\\KESTO' "$(fact program_files)"; }
default_dll_folder() { fact system; }
group_folder() { printf '%s\\%s' "$(fact common_programs)" "$GROUP_NAME"; }

# Removes what any installation of a case leaves, so that every case starts
# from the prefix as wineboot made it.
sample_reset() {
  local folder
  for folder in "$(default_sdk_folder)" 'C:\KESTO' 'C:\Other SDK' 'C:\DLLs' "$(group_folder)" \
    "$(fact user_programs)\\$GROUP_NAME" 'C:\e2e\saved'; do
    rm -rf "$(host_path "$folder")"
  done
  rmdir "$(host_path "$(fact program_files)")/ZAMO" 2>/dev/null
  rm -f "$(host_path "$(default_dll_folder)")/kestownt.dll"
  return 0
}

# Ends what the case's last run left in the prefix, for another run.
sample_next_run() {
  e2e_end_case
  e2e_robot_serve || return 1
  PAGE_LEFT=''
}

sample_start() { # [INSTALLER ARGS...]
  if [ -z "$E2E_SAMPLE" ] || [ ! -f "$(sample_installer)" ]; then
    e2e_fail "no sample installer at '$E2E_SAMPLE' (--sample)"
    return 1
  fi
  [ -f "$E2E_LICENCE_FILE" ] || { e2e_fail "no licence text at $E2E_LICENCE_FILE"; return 1; }
  fact admin >/dev/null || return 1
  e2e_run_stub "$(sample_installer)" "$@"
}

# ---------------------------------------------------------------- what is left on disk

# The files under HOST_DIR equal the sample's folder SAMPLE_DIR: the same
# names, contents and modification times (the distribution carries the build
# time). Files named in the further arguments are left out of the comparison,
# and so are the installer's record and uninstaller (check_uninstall_record).
check_tree() { # HOST_DIR SAMPLE_DIR [IGNORED_NAME...]
  local dir=$1 sample=$2 want got
  shift 2
  [ -d "$dir" ] || { e2e_fail "no folder $dir"; return 1; }
  local pattern filter
  pattern=$(printf '%s\n' install.rec uninstall.exe "$@" | sed 's/[.]/\\./g; s/^/^/; s/$/ /' | paste -sd'|')
  filter=(grep -Ev "$pattern")
  want=$(cd "$sample" && find . -type f -printf '%P %s %T@\n' | sed 's/\.0*$//' | LC_ALL=C sort)
  got=$(cd "$dir" && find . -type f -printf '%P %s %T@\n' | sed 's/\.0*$//' | LC_ALL=C sort | "${filter[@]}")
  if [ "$got" != "$want" ]; then
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | head -20 >&2
    e2e_fail "the files in $dir differ from $sample (names, sizes or times; < sample, > installed)"
    return 1
  fi
  local file
  while IFS= read -r file; do
    cmp -s "$sample/$file" "$dir/$file" || { e2e_fail "$dir/$file differs from the sample"; return 1; }
  done < <(cd "$sample" && find . -type f -printf '%P\n')
  e2e_log "$dir holds the sample's $(printf '%s\n' "$want" | wc -l) files"
}

# The DLL folder is a system folder with files of its own: only the sample's
# DLL is looked at.
check_dll_installed() { # FOLDER
  local dir file
  dir=$(host_path "$1")
  for file in "$E2E_SAMPLE"/dll/*; do
    cmp -s "$file" "$dir/$(basename "$file")" || { e2e_fail "$dir/$(basename "$file") is not the sample's"; return 1; }
    [ "$(stat -c %Y "$file")" = "$(stat -c %Y "$dir/$(basename "$file")")" ] ||
      { e2e_fail "$dir/$(basename "$file"): another modification time"; return 1; }
  done
}

check_dll_absent() { # FOLDER
  local file
  for file in "$E2E_SAMPLE"/dll/*; do
    [ ! -e "$(host_path "$1")/$(basename "$file")" ] || { e2e_fail "$(basename "$file") was installed into $1"; return 1; }
  done
}

# The shortcuts of the group, as the product defines them: one line
# per shortcut, "file|target|arguments|workdir|description", sorted. NotePad
# and Start stand for whatever the shell resolves those names to. The manual
# is opened through "Start" with its name on the Windows 95 line
# (SAMPLE_WINDOWS_LINE=9x, set by a case that presents such a release).
expected_shortcuts() { # SDK_FOLDER
  local sdk=$1 example
  {
    printf '%s|NotePad|%s|%s|%s\n' 'KESTO Distribution Notes.lnk' KESTODST.TXT "$sdk" 'KESTO Distribution Notes'
    printf '%s|NotePad|%s|%s|%s\n' 'KESTO Release Notes.lnk' KESTORLS.TXT "$sdk" 'KESTO Release Notes'
    if [ "${SAMPLE_WINDOWS_LINE:-nt}" = 9x ]; then
      printf '%s|Start|%s|%s|%s\n' 'KESTO Reference Manual.lnk' KESTO.HTM "$sdk" 'KESTO Reference Manual'
    else
      printf '%s|%s|%s|%s|%s\n' 'KESTO Reference Manual.lnk' "$sdk\\doc\\KESTO.HTM" '' "$sdk" 'KESTO Reference Manual'
    fi
    for example in "${GROUP_EXAMPLES[@]}"; do
      printf '%s|NotePad|%s|%s|%s\n' "KESTO Example File - ${example##*\\}.lnk" "$example" "$sdk" \
        "KESTO Example File - $example"
    done
  } | LC_ALL=C sort
}

# The shortcuts read back through the shell's link object, in the same form.
read_shortcuts() { # GROUP_FOLDER
  local out line file target arguments workdir description icon
  out=$(e2e_robot shortcuts --folder "$1") || {
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    e2e_fail "could not read the shortcuts in $1"
    return 1
  }
  while IFS= read -r line; do
    [[ "$line" =~ ^SHORTCUT\ file=(.*)\ target=(.*)\ arguments=(.*)\ workdir=(.*)\ description=(.*)\ icon=(.*)$ ]] ||
      { e2e_fail "robot: $line"; return 1; }
    file=${BASH_REMATCH[1]} target=${BASH_REMATCH[2]} arguments=${BASH_REMATCH[3]}
    workdir=${BASH_REMATCH[4]} description=${BASH_REMATCH[5]} icon=${BASH_REMATCH[6]}
    [ "$icon" = ',0' ] || { e2e_fail "$file has an icon: $icon"; return 1; }
    # The shell keeps the program that "NotePad" (or "Start") names.
    shopt -s nocasematch
    [[ "$target" =~ ^(.*\\\\)?notepad(\.exe)?$ ]] && target=NotePad
    [[ "$target" =~ ^(.*\\\\)?start(\.exe)?$ ]] && target=Start
    shopt -u nocasematch
    printf '%s|%s|%s|%s|%s\n' "$file" "${target//\\\\/\\}" "${arguments//\\\\/\\}" "${workdir//\\\\/\\}" \
      "${description//\\\\/\\}"
  done <<<"$out" | LC_ALL=C sort
}

# The group "DRAV Imaging" with its 19 shortcuts, each read back.
check_group() { # SDK_FOLDER
  local want got
  want=$(expected_shortcuts "$1")
  got=$(read_shortcuts "$(group_folder)") || return 1
  if [ "$got" != "$want" ]; then
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2
    e2e_fail "the shortcuts of $(group_folder) (< wanted, > found)"
    return 1
  fi
  local files
  files=$(find "$(host_path "$(group_folder)")" -mindepth 1 | wc -l)
  [ "$files" = 19 ] || { e2e_fail "$files entries in the group folder, wanted 19"; return 1; }
  e2e_log "the group holds the 19 shortcuts"
}

# The shell's window of the group folder, which the program group step opens
# at its end: closed as a user would, before it comes up over a later page
# (under emulation it takes seconds to open).
close_group_window() {
  local out
  out=$(e2e_robot close --caption "$GROUP_NAME" --timeout 30000 --then wait-gone --caption "$GROUP_NAME" --timeout 10000)
  printf '%s\n' "$out" | grep -q '^GONE' ||
    { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "no shell window of the group folder \"$GROUP_NAME\" to close"; return 1; }
}

check_no_group() {
  [ ! -e "$(host_path "$(group_folder)")" ] || { e2e_fail "a program group was made"; return 1; }
}

# install.ini: EARLIER (the bytes an earlier installation left), then RUNS
# times the group line and its 19 name and title pairs, in the order of
# making, with CR LF line ends.
check_record() { # SDK_FOLDER RUNS [EARLIER]
  local record want run example
  record=$(host_path "$1")/install.ini
  [ -f "$record" ] || { e2e_fail "no $1\\install.ini"; return 1; }
  want=$(mktemp "$E2E_DIR/record.XXXXXX")
  printf '%s' "${3:-}" >"$want"
  for ((run = 0; run < $2; run++)); do
    printf 'desktop.program.group=%s\r\n' "$GROUP_NAME"
    printf 'desktop.program.group.name=NotePad\r\ndesktop.program.group.title=%s\r\n' \
      'KESTO Distribution Notes.lnk' 'KESTO Release Notes.lnk'
    printf 'desktop.program.group.name=Start\r\ndesktop.program.group.title=KESTO Reference Manual.lnk\r\n'
    for example in "${GROUP_EXAMPLES[@]}"; do
      printf 'desktop.program.group.name=NotePad\r\ndesktop.program.group.title=%s\r\n' \
        "KESTO Example File - ${example##*\\}.lnk"
    done
  done >>"$want"
  if ! cmp -s "$want" "$record"; then
    diff "$want" "$record" | head -20 >&2
    e2e_fail "install.ini differs from the expected record (< wanted, > found)"
    return 1
  fi
  e2e_log "install.ini holds $2 group line(s) and $((19 * $2)) name/title pairs"
}


# The record of what was installed (install.rec in SDK_FOLDER), line by line:
# the product, the folders made, every file of SAMPLE_DIR with its size,
# FILETIME and CRC-16, the uninstaller, install.ini, the group folder and its
# 19 shortcuts, the scope and the Uninstall key; uninstall.exe is the
# installer's stub image alone (the bytes before the distribution).
check_uninstall_record() { # SDK_FOLDER SAMPLE_DIR
  local sdk=$1 host out
  host=$(host_path "$sdk")
  out=$(python3 - "$host/install.rec" "$sdk" "$2" "$(group_folder)" "$UNINSTALL_KEY" <<'PY'
import os, sys
record, sdk, sample, group, key = sys.argv[1:]
def crc16(data):  # CRC-16/ARC, kept byte-swapped as the distribution's records keep it
    c = 0
    for b in data:
        c ^= b
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    return ((c & 0xFF) << 8) | (c >> 8)
raw = open(record, 'rb').read()
if raw.replace(b'\r\n', b'').find(b'\n') >= 0 or not raw.endswith(b'\r\n'):
    sys.exit('install.rec: a line without CR LF')
lines = raw.decode('latin-1').split('\r\n')[:-1]
head = ['V 1', 'P id KESTO', 'P name KESTO V3.8', 'P caption ZAMO(R) Software Installation', 'P version V3.8',
        'D ' + sdk, 'X ' + sdk + '\\uninstall.exe']
tail = ['P scope machine', 'K HKLM ' + key]
if lines[:len(head)] != head or lines[-2:] != tail:
    sys.exit('install.rec: head or tail differs:\n' + '\n'.join(lines[:len(head)] + ['...'] + lines[-2:]))
want = set()
for folder, dirs, files in os.walk(sample):
    rel = os.path.relpath(folder, sample)
    win = sdk if rel == '.' else sdk + '\\' + rel.replace('/', '\\')
    if rel != '.':
        want.add('D ' + win)
    for name in files:
        path = os.path.join(folder, name)
        data = open(path, 'rb').read()
        filetime = (int(os.stat(path).st_mtime) + 11644473600) * 10000000
        want.add('F %x %016x %x %s\\%s' % (len(data), filetime, crc16(data), win, name))
want.add('A ' + sdk + '\\install.ini')
want.add('D ' + group)
middle = lines[len(head):-2]
shortcuts = [l for l in middle if l.startswith('S ' + group + '\\') and l.endswith('.lnk')]
got = set(l for l in middle if l not in shortcuts)
if got != want or len(middle) != len(got) + len(shortcuts) or len(shortcuts) != 19:
    sys.exit('install.rec differs (- wanted, + found):\n' + '\n'.join(
        ['- ' + l for l in sorted(want - got)] + ['+ ' + l for l in sorted(got - want)] +
        ['%d shortcut lines, %d lines in all' % (len(shortcuts), len(lines))]))
print(len(lines))
PY
) || { printf '%s\n' "$out" >&2; e2e_fail "$sdk\\install.rec is not the record of the installation"; return 1; }
  e2e_log "install.rec: $out lines as expected"
  local image="$host/uninstall.exe" installer size stub_file=$stub
  installer=$(sample_installer)
  size=$(stat -c %s "$image" 2>/dev/null) || { e2e_fail "no $sdk\\uninstall.exe"; return 1; }
  cmp -s -n "$size" "$image" "$installer" && [ "$size" -lt "$(stat -c %s "$installer")" ] ||
    { e2e_fail "uninstall.exe is not the installer's first $size bytes"; return 1; }
  # The stub, then no more than the zeros up to the header's 1024-byte boundary.
  cmp -s -n "$(stat -c %s "$stub_file")" "$image" "$stub_file" && [ $((size - $(stat -c %s "$stub_file"))) -lt 1024 ] &&
    [ -z "$(tail -c +$(($(stat -c %s "$stub_file") + 1)) "$image" | tr -d '\0')" ] ||
    { e2e_fail "uninstall.exe is not the stub image alone ($size bytes)"; return 1; }
  e2e_log "uninstall.exe is the stub image alone ($size bytes)"
}

UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\KESTO'

# The Uninstall key KEY (below HKLM) of a product installed into FOLDER,
# every value as reg query lists it; its size is that of every file from the
# source folders given (the system folder's DLLs among them when installed).
check_product_uninstall_key() { # KEY DISPLAY_NAME VERSION PUBLISHER FOLDER SOURCE_DIR...
  local key=$1 name=$2 version=$3 publisher=$4 folder=$5 kib got want
  shift 5
  kib=$(find "$@" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "0x%x", int((s + 1023) / 1024) }')
  got=$(wine reg query "HKLM\\$key" </dev/null 2>/dev/null | tr -d '\r' | grep -v '^$' | LC_ALL=C sort)
  want=$(printf '%s\n' "HKEY_LOCAL_MACHINE\\$key" \
    "    DisplayName    REG_SZ    $name" "    DisplayVersion    REG_SZ    $version" \
    "    Publisher    REG_SZ    $publisher" "    InstallLocation    REG_SZ    $folder" \
    "    EstimatedSize    REG_DWORD    $kib" "    DisplayIcon    REG_SZ    $folder\\uninstall.exe" \
    "    UninstallString    REG_SZ    \"$folder\\uninstall.exe\" /UNINSTALL" \
    "    QuietUninstallString    REG_SZ    \"$folder\\uninstall.exe\" /UNINSTALL /VERYSILENT" \
    "    NoModify    REG_DWORD    0x1" "    NoRepair    REG_DWORD    0x1" | LC_ALL=C sort)
  [ "$got" = "$want" ] || { diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2; e2e_fail "the Uninstall key (< wanted, > found)"; return 1; }
  e2e_log "the Uninstall key holds its 10 values"
}

# The sample's Uninstall key, installed into SDK_FOLDER.
check_uninstall_key() { # SDK_FOLDER SAMPLE_DIR...
  check_product_uninstall_key "$UNINSTALL_KEY" 'KESTO V3.8' V3.8 ZAMO "$@"
}

# An earlier installation for a rollback to restore: in the SDK folder a
# file the sample replaces, one the purge takes (a name of the sample's in
# another folder), a file of the user's and install.ini; in the DLL folder
# an older kestownt.dll.
plant_earlier_installation() { # SDK_FOLDER DLL_FOLDER
  local sdk
  sdk=$(host_path "$1")
  mkdir -p "$sdk/old" || return 1
  printf 'an earlier release\r\n' >"$sdk/KESTORLS.TXT"
  printf 'an older style sheet\r\n' >"$sdk/old/kesto.css"
  printf 'the user'"'"'s own\r\n' >"$sdk/notes.txt"
  printf 'desktop.program.group=DRAV Imaging\r\n' >"$sdk/install.ini"
  printf 'an older library\r\n' >"$(host_path "$2")/kestownt.dll"
  touch -d @1500000000 "$sdk/KESTORLS.TXT" "$sdk/old/kesto.css" "$sdk/notes.txt" "$sdk/install.ini" \
    "$(host_path "$2")/kestownt.dll"
  list_earlier "$sdk" >"$E2E_DIR/earlier.list"
}

# Files with size and time, and folders (whose times change with them).
list_earlier() { # HOST_DIR
  (cd "$1" && find . \( -type f -printf '%P %s %T@\n' \) -o \( -type d -printf '%P/\n' \) | LC_ALL=C sort)
}

# Only what plant_earlier_installation made, as it made it.
check_earlier_installation() { # SDK_FOLDER DLL_FOLDER
  local sdk got
  sdk=$(host_path "$1")
  got=$(list_earlier "$sdk" 2>&1)
  if [ "$got" != "$(cat "$E2E_DIR/earlier.list")" ]; then
    diff "$E2E_DIR/earlier.list" <(printf '%s\n' "$got") | head -20 >&2
    e2e_fail "the SDK folder is not as it was before the installation (< before, > after)"
    return 1
  fi
  [ "$(cat "$sdk/KESTORLS.TXT")" = $'an earlier release\r' ] && [ "$(cat "$sdk/old/kesto.css")" = $'an older style sheet\r' ] ||
    { e2e_fail "an earlier file was not put back"; return 1; }
  [ "$(cat "$(host_path "$2")/kestownt.dll")" = $'an older library\r' ] ||
    { e2e_fail "the earlier DLL was not put back"; return 1; }
  check_no_group
}

check_nothing_installed() {
  [ ! -e "$(host_path "$(default_sdk_folder)")" ] || { e2e_fail "the SDK folder was made"; return 1; }
  check_dll_absent "$(default_dll_folder)" || return 1
  check_no_group
}

# ---------------------------------------------------------------- runs

# The pages from the welcome page to the licence page, as a user who reads
# them. The Windows 95 line has no administrator notice.
run_to_licence() {
  check_welcome || return 1
  page_next || return 1
  if [ "${SAMPLE_WINDOWS_LINE:-nt}" != 9x ] && [ "$(fact admin)" != 1 ]; then
    check_admin_notice || return 1
    page_next || return 1
  fi
  check_licence
}

# On to the component page: the licence accepted.
run_to_components() {
  run_to_licence || return 1
  page_press 1
}

# From the DLL folder page (or the existing-folder page) in hand: Next, the
# extraction, with SDK the program group (its folder opened in the shell)
# and the notes page (with browse-notes its Browse), the closing notice
# (none on Windows NT 4.0: SAMPLE_WINDOWS_LINE=nt4), "Install complete." and
# exit code 0.
run_to_end() { # with-sdk|without-sdk [browse-notes]
  next_to_progress progress-files "$TEXT_PROGRESS_FILES" || return 1
  if [ "$1" = with-sdk ]; then
    catch_progress progress-group "$TEXT_PROGRESS_GROUP" || return 1
    close_group_window || return 1
    check_notes || return 1
    if [ "${2:-}" = browse-notes ]; then browse_notes || return 1; fi
    page_next || return 1
  fi
  if [ "${SAMPLE_WINDOWS_LINE:-nt}" = nt4 ]; then
    e2e_log "no closing notice on Windows NT 4.0"
  else
    check_closing_notice || return 1
    page_next || return 1
  fi
  check_install_complete || return 1
  expect_exit installed 60
}

# The default installation up to the extraction: every page accepted as it is.
run_default_pages() { # SDK_FOLDER DLL_FOLDER [existing]
  run_to_components || return 1
  check_components 1 1 || return 1
  page_next || return 1
  check_folder sdk "$1" || return 1
  page_next || return 1
  check_folder dll "$2" || return 1
  if [ "${3:-}" = existing ]; then
    page_next || return 1
    check_existing_folder "$1" || return 1
  fi
}

check_default_result() { # SDK_FOLDER DLL_FOLDER RUNS
  check_tree "$(host_path "$1")" "$E2E_SAMPLE/sdk" install.ini || return 1
  check_dll_installed "$2" || return 1
  check_group "$1" || return 1
  check_record "$1" "$3"
}

# ---------------------------------------------------------------- cases

# The typical run: every page in order with its texts, the files of both
# folders, the group with its 19 shortcuts, install.ini, exit code 0.
case_default_run() {
  local sdk dll
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  sample_reset && sample_start "$@" || return 1
  run_default_pages "$sdk" "$dll" || return 1
  run_to_end with-sdk browse-notes || return 1
  check_default_result "$sdk" "$dll" 1
}

# Only the DLL component: no SDK folder page, no existing-folder warning, no
# program group, no notes page; only the DLL is installed.
case_sdk_cleared() {
  local dll
  dll=$(default_dll_folder)
  sample_reset && sample_start || return 1
  run_to_components || return 1
  check_components 1 1 || return 1
  page_press 107 || return 1
  page_refresh && page_expect_attr 107 checked 0 || return 1
  page_next || return 1
  check_folder dll "$dll" || return 1
  run_to_end without-sdk || return 1
  [ ! -e "$(host_path "$(default_sdk_folder)")" ] || { e2e_fail "the SDK folder was made"; return 1; }
  check_dll_installed "$dll" || return 1
  check_no_group
}

# No component: from the component page straight to the extraction, which
# writes nothing, then the closing notice.
case_both_cleared() {
  sample_reset && sample_start || return 1
  run_to_components || return 1
  check_components 1 1 || return 1
  page_press 107 && page_press 108 || return 1
  page_refresh && page_expect_attr 107 checked 0 && page_expect_attr 108 checked 0 || return 1
  run_to_end without-sdk || return 1
  check_nothing_installed
}

# Back from every page that has it: the component page shows itself again
# with the stored choices (a cleared box comes back checked), each folder
# page leads back to the component page without keeping what was typed. The
# administrator notice, where it shows, leads back to the welcome page. The
# run then ends with Cancel and Yes; nothing is installed.
case_back_navigation() {
  local sdk dll
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  sample_reset && sample_start || return 1
  check_welcome || return 1
  page_next || return 1
  if [ "$(fact admin)" != 1 ]; then
    check_admin_notice || return 1
    page_back || return 1
    check_welcome || return 1
    page_next || return 1
    check_admin_notice || return 1
    page_next || return 1
  fi
  check_licence || return 1
  page_press 1 || return 1
  check_components 1 1 || return 1
  page_press 108 || return 1
  page_back || return 1
  check_components 1 1 || return 1
  page_next || return 1
  check_folder sdk "$sdk" || return 1
  set_folder_text 'C:\Elsewhere' || return 1
  page_back || return 1
  check_components 1 1 || return 1
  page_next || return 1
  check_folder sdk "$sdk" || return 1
  page_next || return 1
  check_folder dll "$dll" || return 1
  set_folder_text 'C:\Elsewhere' || return 1
  page_back || return 1
  check_components 1 1 || return 1
  page_next || return 1
  check_folder sdk "$sdk" || return 1
  page_next || return 1
  check_folder dll "$dll" || return 1
  e2e_cancel_page_yes || return 1
  expect_exit cancelled || return 1
  check_nothing_installed
}

# Types into the folder box of the page in hand; the page hears of it
# (EN_CHANGE) and keeps Next enabled for a non-empty text.
set_folder_text() { # TEXT
  local out
  out=$(e2e_robot set-text --hwnd "$PAGE_HWND" --id 101 --text "$1")
  printf '%s\n' "$out" | grep -q '^SET ' || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "could not type $1"; return 1; }
  page_refresh || return 1
  page_expect_text 101 "$1" || return 1
  page_expect_attr 103 enabled 1
}

# Browse on the notes page opens the notes files with the shell: one window
# each (Notepad), closed again; the page stays. Windows opens .txt files with
# Notepad; a fresh Wine prefix has the file type but not the extension's key.
browse_notes() {
  local name out
  wine reg add 'HKCR\.txt' /ve /d txtfile /f </dev/null >>"$E2E_DIR/wineboot.log" 2>&1 ||
    { e2e_fail "could not tie .txt to Notepad"; return 1; }
  page_press 112 || return 1
  for name in KESTODST.TXT KESTORLS.TXT; do
    out=$(e2e_robot close --caption "$name - Notepad" --timeout 15000)
    printf '%s\n' "$out" | grep -q '^CLOSED ' ||
      { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_robot list >&2; e2e_fail "Browse opened no window for $name"; return 1; }
  done
  page_refresh
}

# Cancel on the page in hand, then Yes.
e2e_cancel_page_yes() {
  page_press 2 || return 1
  answer_terminate terminate-question Yes
}

# Asks to terminate on the page in hand by WAY (cancel: the Cancel button,
# esc: the Esc key, close: the close box), answers No, and checks that the
# page is still there, unchanged.
refuse_terminate() { # WAY
  local out before=$PAGE_DUMP
  case $1 in
    cancel) out=$(e2e_robot click --hwnd "$PAGE_HWND" --id 2) ;;
    esc) out=$(e2e_robot key --hwnd "$PAGE_HWND" --key esc) ;;
    close) out=$(e2e_robot close-box --hwnd "$PAGE_HWND") ;;
  esac
  printf '%s\n' "$out" | grep -qE '^(CLICKED|KEY|CLOSED) ' ||
    { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "could not ask to terminate with $1"; return 1; }
  answer_terminate "terminate-$1-no" No || return 1
  page_refresh || return 1
  # The same page with the same texts and states (the focus may move).
  [ "$(printf '%s\n' "$PAGE_DUMP" | grep -v '^FOCUS ')" = "$(printf '%s\n' "$before" | grep -v '^FOCUS ')" ] || {
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$PAGE_DUMP") >&2
    e2e_fail "the $PAGE_TEMPLATE page changed after No"
    return 1
  }
}

# Cancel with No, then with Yes, asked in each way on different pages: the
# pages stay as they were after No; after Yes the installer ends at once
# (exit code: cancelled), having installed nothing.
case_cancel_page() {
  sample_reset && sample_start || return 1
  check_welcome || return 1
  refuse_terminate cancel || return 1
  refuse_terminate esc || return 1
  refuse_terminate close || return 1
  page_next || return 1
  if [ "$(fact admin)" != 1 ]; then
    check_admin_notice || return 1
    page_next || return 1
  fi
  check_licence || return 1
  refuse_terminate cancel || return 1
  refuse_terminate close || return 1
  page_press 1 || return 1
  check_components 1 1 || return 1
  refuse_terminate esc || return 1
  page_next || return 1
  check_folder sdk "$(default_sdk_folder)" || return 1
  refuse_terminate close || return 1
  page_press 2 || return 1
  answer_terminate terminate-yes Yes || return 1
  expect_exit cancelled || return 1
  check_nothing_installed
}

# Cancel while the files are written: No lets the extraction go on, Yes ends
# the installer at once (exit code: cancelled while writing) and rolls the
# installation back: an earlier installation's files are as they were, no
# program group, no new file or folder, no saved copy or journal.
# The robot that presses Cancel is already waiting when Next starts the
# extraction, and the second Cancel follows the No within one robot run.
case_cancel_extraction() {
  local sdk dll out box
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  sample_reset && plant_earlier_installation "$sdk" "$dll" && sample_start || return 1
  run_default_pages "$sdk" "$dll" existing || return 1
  out=$(e2e_robot click --hwnd "$PAGE_HWND" --id 103 \
    --then click --template INSTALLFILES --has-id 104 --id 2 --timeout 30000)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  [ "$(printf '%s\n' "$out" | grep -c '^CLICKED ')" = 2 ] || { e2e_fail "could not press Cancel during the extraction"; return 1; }
  PAGE_LEFT=$PAGE_HWND
  out=$(e2e_robot page --template INSTALLFILES --has-id 104 --timeout 5000)
  page_take_dump "$out"
  page_expect_text 104 "$TEXT_PROGRESS_FILES" || return 1
  out=$(e2e_robot message --has-button Yes --timeout 30000)
  printf '%s\n' "$out" | grep -q "^MESSAGE text=$TEXT_TERMINATE\$" ||
    { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "no question after Cancel"; return 1; }
  box=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
  PAGE_RECT=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW .* rect=\([-0-9,]*\) .*/\1/p')
  page_screenshot terminate-during-extraction || return 1
  # No, and at once Cancel again on the progress page, which is still there.
  out=$(e2e_robot click --hwnd "$box" --button No --then wait-gone --hwnd "$box" \
    --then click --hwnd "$PAGE_HWND" --id 2 --timeout 2000)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  [ "$(printf '%s\n' "$out" | grep -c '^CLICKED ')" = 2 ] || { e2e_fail "the extraction ended before the second Cancel"; return 1; }
  answer_terminate terminate-yes Yes || return 1
  expect_exit cancelled-while-writing 60 || return 1
  check_no_group || return 1
  check_earlier_installation "$sdk" "$dll"
}

# An installation folder that exists already: the warning names it; Back
# leads to the component page, Next again to the warning, then on to the end.
case_existing_folder() {
  local sdk dll
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  sample_reset || return 1
  mkdir -p "$(host_path "$sdk")" || return 1
  sample_start || return 1
  run_default_pages "$sdk" "$dll" existing || return 1
  page_back || return 1
  check_components 1 1 || return 1
  page_next || return 1
  check_folder sdk "$sdk" || return 1
  page_next || return 1
  check_folder dll "$dll" || return 1
  page_next || return 1
  check_existing_folder "$sdk" || return 1
  run_to_end with-sdk || return 1
  check_default_result "$sdk" "$dll" 1
}

# Both folder options: the folder pages propose them, the files go there, the
# shortcuts work in the given folder.
case_command_line() {
  local sdk='C:\Other SDK' dll='C:\DLLs'
  sample_reset && sample_start -KESTOSDK "$sdk" -KESTODLL "$dll" || return 1
  run_default_pages "$sdk" "$dll" || return 1
  run_to_end with-sdk || return 1
  check_default_result "$sdk" "$dll" 1 || return 1
  [ ! -e "$(host_path "$(default_sdk_folder)")" ] || { e2e_fail "the default folder was made too"; return 1; }
  check_dll_absent "$(default_dll_folder)"
}

# A second installation into the same folder: the warning shows, the
# shortcuts are replaced (still 19, no numbered names, written anew) and the
# record gets a second set of lines.
case_second_install() {
  local sdk dll stamp
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  sample_reset && sample_start || return 1
  run_default_pages "$sdk" "$dll" || return 1
  run_to_end with-sdk || return 1
  check_default_result "$sdk" "$dll" 1 || return 1
  stamp="$E2E_DIR/first-install.stamp"
  touch "$stamp"
  sleep 1
  sample_next_run || return 1
  sample_start || return 1
  run_default_pages "$sdk" "$dll" existing || return 1
  run_to_end with-sdk || return 1
  check_default_result "$sdk" "$dll" 2 || return 1
  local old
  old=$(find "$(host_path "$(group_folder)")" -name '*.lnk' ! -newer "$stamp" | wc -l)
  [ "$old" = 0 ] || { e2e_fail "$old shortcuts were not written anew"; return 1; }
}

# Save on the licence page: the save dialog with its title, a file name typed,
# Save; the file holds the agreement byte for byte (7,263 bytes, CR LF line
# ends as shown). Enter also saves (Save is the default button); Cancel in the
# save dialog changes nothing. Then Accept leads on, and Cancel ends the run.
case_licence_save() {
  local saved='C:\e2e\saved\licence.txt' out dialog
  sample_reset || return 1
  mkdir -p "$(host_path 'C:\e2e\saved')" || return 1
  sample_start || return 1
  run_to_licence || return 1
  local licence=$PAGE_HWND
  save_agreement_as "$saved" || return 1
  local file
  file=$(host_path "$saved")
  for _ in $(seq 1 20); do [ -s "$file" ] && break; sleep 0.2; done
  [ -f "$file" ] || { e2e_fail "nothing saved at $saved"; return 1; }
  [ "$(stat -c %s "$file")" = 7263 ] || { e2e_fail "the saved agreement has $(stat -c %s "$file") bytes, wanted 7263"; return 1; }
  cmp "$E2E_LICENCE_FILE" "$file" >&2 || { e2e_fail "the saved agreement differs from the one shown"; return 1; }
  e2e_log "saved agreement: 7263 bytes, equal to $E2E_LICENCE_FILE"
  # Enter on the page saves again: the dialog comes back; its Cancel does nothing.
  PAGE_HWND=$licence
  page_refresh || return 1
  out=$(e2e_robot key --hwnd "$PAGE_HWND" --key enter)
  printf '%s\n' "$out" | grep -q '^KEY ' || { e2e_fail "could not press Enter"; return 1; }
  out=$(e2e_robot wait --caption 'Save License Agreement' --class '#32770' --timeout 20000)
  dialog=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
  [ -n "$dialog" ] || { e2e_fail "Enter did not open the save dialog"; return 1; }
  out=$(e2e_robot click --hwnd "$dialog" --caption '' --id 2 --then wait-gone --hwnd "$dialog" --caption '' --timeout 10000)
  printf '%s\n' "$out" | grep -q '^GONE' || { e2e_fail "the save dialog did not close on Cancel"; return 1; }
  PAGE_HWND=$licence
  page_refresh || return 1
  page_expect_attr 1 enabled 1 || return 1
  page_press 1 || return 1
  check_components 1 1 || return 1
  e2e_cancel_page_yes || return 1
  expect_exit cancelled
}

# Save on the licence page in hand, NAME typed into the save dialog, Save.
save_agreement_as() { # NAME
  local out
  page_press 123 || return 1
  save_dialog_type "$1" || return 1
  out=$(e2e_robot click --hwnd "$SAVE_DIALOG" --button Save --then wait-gone --hwnd "$SAVE_DIALOG" --timeout 10000)
  printf '%s\n' "$out" | grep -q '^GONE' || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "the save dialog stayed"; return 1; }
}

# Waits for the save dialog, checks its title and filter, and types NAME
# into its file name box. SAVE_DIALOG: the dialog.
save_dialog_type() { # NAME
  local out edit
  out=$(e2e_robot dump --caption 'Save License Agreement' --class '#32770' --timeout 20000)
  SAVE_DIALOG=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
  if [ -z "$SAVE_DIALOG" ]; then
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    e2e_fail "no save dialog titled \"Save License Agreement\""
    return 1
  fi
  PAGE_RECT=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW .* rect=\([-0-9,]*\) .*/\1/p')
  page_screenshot save-dialog || return 1
  printf '%s\n' "$out" | grep -q '^CONTROL .* class=ComboBox .* text=Text Files (\*\.txt)$' ||
    e2e_log "the save dialog's type box does not show \"Text Files (*.txt)\" (not checked further)"
  # The file name box: the dialog's first edit control (inside a combo box
  # on newer dialogs).
  edit=$(printf '%s\n' "$out" | sed -n 's/^CONTROL hwnd=[^ ]* id=\([0-9]*\) class=Edit .*/\1/p' | head -1)
  [ -n "$edit" ] || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "no file name box in the save dialog"; return 1; }
  out=$(e2e_robot set-text --hwnd "$SAVE_DIALOG" --caption '' --id "$edit" --text "$1")
  printf '%s\n' "$out" | grep -q '^SET ' || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "could not type the file name"; return 1; }
}

# ---------------------------------------------------------------- planted DLLs

# Libraries a window process may load by name that are no KnownDLL on every
# Windows from XP to 11: what the installer's process loads under Wine during
# a whole installation (the save dialog and the folder picker included), and
# what Windows itself pulls into such a process lazily. Left out: what Wine
# loads before the installer's own code runs (ntdll, kernel32, kernelbase,
# win32u, the display driver, and version, winspool.drv and compstui, which
# Wine's own advapi32 and comdlg32 import), the KnownDLLs the installer imports
# (stub_imports.sh), and the KnownDLLs of newer Windows that those import in
# turn (combase, sechost, imm32, shcore, msctf), which every Windows takes
# from the system folder with them.
PLANTED_DLLS=(uxtheme dwmapi cryptbase cryptsp rsaenh userenv profapi propsys apphelp sspicli
  secur32 ntmarta msimg32 oleacc linkinfo ntshrui cscapi srvcli netutils mpr wtsapi32 winsta dbghelp
  actxprxy windowscodecs urlmon iertutil wininet bcrypt crypt32 wintrust msasn1
  shfolder riched20 dwrite xmllite explorerframe powrprof uiautomationcore windows.storage)

planted_folder() { printf '%s/drive_c/e2e' "$WINEPREFIX"; }

plant_dlls() {
  local name file
  for name in "${PLANTED_DLLS[@]}"; do
    file=$(planted_folder)/$name
    [[ $name == *.* ]] || file=$file.dll
    cp "$E2E_PROBE_DLL" "$file" || return 1
  done
}

unplant_dlls() {
  local name
  for name in "${PLANTED_DLLS[@]}"; do
    rm -f "$(planted_folder)/$name"{,.dll}{,.loaded}
  done
}

# Any planted library the installer's process loaded: its mark beside it, or
# Wine's line for a library loaded from the installer's folder.
check_nothing_planted_loaded() {
  local marks loaded
  marks=$(cd "$(planted_folder)" && ls -- *.loaded 2>/dev/null)
  loaded=$(grep -o 'Loaded L"C:\\\\e2e\\\\[^"]*"' "$E2E_STUB_LOG" | grep -vi 'setup[^"]*\.exe"' | sort -u)
  if [ -n "$marks$loaded" ]; then
    e2e_fail "libraries planted beside the installer were loaded: ${marks//$'\n'/ } ${loaded//$'\n'/ }"
    return 1
  fi
  grep -q 'Loaded L"C:\\\\e2e\\\\setup' "$E2E_STUB_LOG" ||
    { e2e_fail "no loader lines in $E2E_STUB_LOG: the check would see nothing"; return 1; }
  e2e_log "none of the ${#PLANTED_DLLS[@]} planted libraries was loaded"
}

# The default installation with a probe DLL beside the installer under the
# name of every library above, each forced native-first, so Wine takes it
# from the installer's folder whenever the search reaches there: the save
# dialog on the licence page and the folder picker on the SDK folder page
# come up too. Nothing planted may be loaded.
case_planted_dlls() {
  local sdk dll overrides
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  [ -f "${E2E_PROBE_DLL:-}" ] || { e2e_fail "no probe DLL at '${E2E_PROBE_DLL:-}' (--probe-dll)"; return 1; }
  sample_reset || return 1
  mkdir -p "$(host_path 'C:\e2e\saved')" "$(planted_folder)" || return 1
  unplant_dlls && plant_dlls || return 1
  overrides=$(IFS=,; printf '%s' "${PLANTED_DLLS[*]}")
  WINEDEBUG=+loaddll WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$overrides=n,b" planted_run "$sdk" "$dll"
  local status=$?
  [ "$status" = 0 ] && { check_nothing_planted_loaded || status=1; }
  unplant_dlls
  return $status
}

planted_run() { # SDK_FOLDER DLL_FOLDER
  local out browse
  sample_start || return 1
  run_to_licence || return 1
  save_agreement_as 'C:\e2e\saved\licence.txt' || return 1
  page_refresh || return 1
  page_press 1 || return 1
  check_components 1 1 || return 1
  page_next || return 1
  check_folder sdk "$1" || return 1
  page_press 112 || return 1
  out=$(e2e_robot wait --class '#32770' --caption '' --not-hwnd "$PAGE_HWND" --has-button Cancel --timeout 20000)
  browse=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
  [ -n "$browse" ] || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "Browse opened no folder picker"; return 1; }
  out=$(e2e_robot click --hwnd "$browse" --caption '' --id 2 --then wait-gone --hwnd "$browse" --caption '' --timeout 10000)
  printf '%s\n' "$out" | grep -q '^GONE' || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "the folder picker did not close"; return 1; }
  page_refresh || return 1
  page_next || return 1
  check_folder dll "$2" || return 1
  run_to_end with-sdk || return 1
  check_default_result "$1" "$2" 1
}

# ---------------------------------------------------------------- damaged installers

# A damaged copy of the sample installer: the fatal report comes before any
# page, the run ends as a failure before anything was written, and nothing
# is installed.
damaged_installer_case() { # NAME REPORT MAKE...
  local name=$1 report=$2 copy
  shift 2
  copy="$E2E_DIR/$name.exe"
  "$@" "$(sample_installer)" "$copy" || { e2e_fail "could not make $copy"; return 1; }
  sample_reset || return 1
  e2e_run_stub "$copy" || return 1
  e2e_expect_message "$report$terminated" || return 1
  e2e_screenshot "$name-message" || return 1
  e2e_click_ok || return 1
  expect_exit failed || return 1
  check_nothing_installed
}

cut_at_2000000() { head -c 2000000 "$1" >"$2"; }

# One byte in the middle of the payload changed (its bits inverted).
change_middle_byte() {
  local at byte
  at=$(($(stat -c %s "$1") / 2))
  byte=$(od -An -tu1 -j "$at" -N1 "$1" | tr -d ' ')
  cp "$1" "$2" && printf "\\$(printf %o $((byte ^ 255)))" | dd of="$2" bs=1 seek="$at" conv=notrunc status=none
}

case_truncated_installer() {
  damaged_installer_case truncated_installer 'Corrupted installation file(s) (err=3).' cut_at_2000000
}

case_damaged_payload() {
  damaged_installer_case damaged_payload 'Corrupted installation file(s) (err=4).' change_middle_byte
}

# ---------------------------------------------------------------- unattended installs

# Waits for the installer's end while listing the visible windows: none may
# be the installer's (its caption, or a page or box of its process).
expect_no_window_until_exit() { # OUTCOME
  local seen
  while e2e_stub_running; do
    seen=$(e2e_robot list | grep -F -e "ZAMO(R) Software Installation" -e 'class=#32770')
    [ -z "$seen" ] || { printf '%s\n' "$seen" | sed 's/^/robot: /' >&2; e2e_fail "a window showed"; return 1; }
  done
  expect_exit "$1" 120
}

# The log at HOST_PATH: stamped CR LF lines, starting with the command line
# and ending with the outcome; every further argument a line it must hold.
check_log() { # HOST_PATH FIRST LAST [LINE...]
  local log=$1 first=$2 last=$3 line stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} '
  shift 3
  [ -f "$log" ] || { e2e_fail "no log at $log"; return 1; }
  [ "$(grep -c $'\r$' "$log")" = "$(wc -l <"$log")" ] || { e2e_fail "$log: a line without CR LF"; return 1; }
  [ -z "$(tr -d '\r' <"$log" | grep -Ev "$stamp")" ] || { e2e_fail "$log: a line without its time stamp"; return 1; }
  [ "$(head -n1 "$log" | tr -d '\r' | cut -c25-)" = "$first" ] || { e2e_fail "$log: first line is not '$first'"; head -n1 "$log" >&2; return 1; }
  [ "$(tail -n1 "$log" | tr -d '\r' | cut -c25-)" = "$last" ] || { e2e_fail "$log: last line is not '$last'"; tail -n3 "$log" >&2; return 1; }
  for line in "$@"; do
    tr -d '\r' <"$log" | cut -c25- | grep -qxF -- "$line" || { e2e_fail "$log lacks the line '$line'"; return 1; }
  done
  cp "$log" "$E2E_ARTIFACTS/" 2>/dev/null
  e2e_log "$(basename "$log"): $(wc -l <"$log") lines as expected"
}

# A deployment's installation: no window at all, the SDK into a folder of
# the script's choice, the DLL component left out; files, shortcuts,
# install.ini and the log as a normal installation leaves them, exit code 0.
# Before it, the same without /ACCEPTLICENSE: refused, nothing made.
case_silent_install() {
  local sdk='C:\Other SDK' log='C:\e2e\silent.log' host files lines
  sample_reset && rm -f "$(host_path "$log")" || return 1
  # Without the licence's switch the run is refused before anything is done.
  sample_start /VERYSILENT "/DIR=$sdk" "/LOG=$log" || return 1
  expect_no_window_until_exit refused || return 1
  check_log "$(host_path "$log")" "start: C:\\e2e\\setup.exe /VERYSILENT \"/DIR=$sdk\" /LOG=$log" 'end: refused, exit code 1639' \
    'message: An unattended installation needs /ACCEPTLICENSE to accept the licence agreement. setup /? lists the switches.' || return 1
  [ ! -e "$(host_path "$sdk")" ] || { e2e_fail "the refused run made $sdk"; return 1; }
  # A folder the folder page would refuse ("." and ".." resolved first) is
  # refused before anything is made.
  sample_start /VERYSILENT /ACCEPTLICENSE '/DIR=C:\e2e-a\..\NUL' "/LOG=$log" || return 1
  expect_no_window_until_exit refused || return 1
  check_log "$(host_path "$log")" "start: C:\e2e\setup.exe /VERYSILENT /ACCEPTLICENSE /DIR=C:\e2e-a\..\NUL /LOG=$log" \
    'end: refused, exit code 1639' 'message: Windows does not allow the folder name NUL Select a different folder!' \
    "message: An unattended installation can't use the folder C:\NUL." || return 1
  [ ! -e "$(host_path 'C:\e2e-a')" ] || { e2e_fail "the refused run made C:\e2e-a"; return 1; }
  sample_start /VERYSILENT /AcceptLicense "/DIR=$sdk" /COMPONENTS=0 "-LOG=$log" || return 1
  expect_no_window_until_exit installed || return 1
  check_tree "$(host_path "$sdk")" "$E2E_SAMPLE/sdk" install.ini || return 1
  check_dll_absent "$(default_dll_folder)" || return 1
  check_group "$sdk" || return 1
  check_record "$sdk" 1 || return 1
  check_uninstall_record "$sdk" "$E2E_SAMPLE/sdk" || return 1
  check_uninstall_key "$sdk" "$E2E_SAMPLE/sdk" || return 1
  host=$(host_path "$log")
  check_log "$host" "start: C:\e2e\setup.exe /VERYSILENT /AcceptLicense \"/DIR=$sdk\" /COMPONENTS=0 -LOG=$log" \
    'end: installed, exit code 0' "folder 0: $sdk" 'licence agreement accepted by /ACCEPTLICENSE' \
    "made folder $sdk" "wrote $sdk\\KESTORLS.TXT" "made folder $(group_folder)" \
    "recording the installation in $sdk\\install.rec" "made uninstaller $sdk\\uninstall.exe" \
    "set registry value HKLM\\$UNINSTALL_KEY\\UninstallString = \"$sdk\\uninstall.exe\" /UNINSTALL" || return 1
  files=$(find "$E2E_SAMPLE/sdk" -type f | wc -l)
  lines=$(grep -c ' wrote ' "$host")
  [ "$lines" = "$files" ] || { e2e_fail "the log names $lines files written, the sample has $files"; return 1; }
  lines=$(grep -c ' made shortcut ' "$host")
  [ "$lines" = 19 ] || { e2e_fail "the log names $lines shortcuts, wanted 19"; return 1; }
  ! grep -q -e ' message: ' -e 'step [0-9]*, folder 1' "$host" || { e2e_fail "a message or the DLL folder in the log"; return 1; }
}

# A damaged installer run silently without /LOG: nothing is installed, no
# window shows, the log in the temporary folder names the failure, and the
# exit code says so.
case_silent_damaged() {
  local copy="$E2E_DIR/silent_damaged.exe" temp log
  cut_at_2000000 "$(sample_installer)" "$copy" || { e2e_fail "could not make $copy"; return 1; }
  sample_reset || return 1
  temp=$(host_path "$(fact temp)") || return 1
  rm -f "$temp"/setup-*.log
  e2e_run_stub "$copy" /verysilent /acceptlicense || return 1
  expect_no_window_until_exit failed || return 1
  check_nothing_installed || return 1
  log=$(ls "$temp"/setup-*.log 2>/dev/null)
  [ "$(printf '%s\n' "$log" | grep -c .)" = 1 ] || { e2e_fail "not one setup-*.log in $temp: $log"; return 1; }
  check_log "$log" 'start: C:\e2e\setup.exe /verysilent /acceptlicense' 'end: failed, exit code 1603' \
    "message: Corrupted installation file(s) (err=3). Installation terminated."
}

# The switches as setup /? shows them; a log line holds them with every run
# of line breaks as one blank.
TEXT_HELP='setup [switches], each with / or - in any letter case:

/SILENT  unattended, only the progress shows
/VERYSILENT  unattended, no window
/ACCEPTLICENSE  accept the licence agreement (needed unattended)
/DIR=folder  the installation folder; /DIRn=folder folder n
/COMPONENTS=n,m  install only the components of these folders
/LOG[=file]  write a log (unattended always; default in %TEMP%)
/NORESTART  never restart Windows
/UNINSTALL  remove the installation (uninstall.exe /UNINSTALL)
/?  this text'
help_log_line() {
  local text=${TEXT_HELP//$'\n\n'/$'\n'}
  printf 'message: %s' "${text//$'\n'/ }"
}

# Waits for the end of a /SILENT run while listing the visible windows: the
# background window must show at least once, and never a page or a box.
expect_progress_only_until_exit() { # OUTCOME SCREENSHOT
  local out seen=0
  while e2e_stub_running; do
    out=$(e2e_robot list)
    if printf '%s\n' "$out" | grep -q 'class=#32770'; then
      printf '%s\n' "$out" | sed 's/^/robot: /' >&2
      e2e_fail "a page or a message box showed"
      return 1
    fi
    if [ "$seen" = 0 ] && printf '%s\n' "$out" | grep -q 'class=Install .*text=ZAMO(R) Software Installation$'; then
      seen=1
      e2e_screenshot "$2" || return 1
    fi
  done
  [ "$seen" = 1 ] || { e2e_fail "the background window never showed"; return 1; }
  expect_exit "$1" 120
}

# The switches' help: setup /? shows it in a box (the exact text; with /LOG=
# also in the log) and ends as refused; unattended it goes only to the log.
# Then /SILENT into the root of a drive that holds a file of its own (an
# existing folder, a root folder: both installed into, the root folder's
# question logged and answered No): the background window shows, no page
# and no box, the files go in beside the one there, exit code 0.
case_silent_switches() {
  local log='C:\e2e\switches.log' host root="$E2E_DIR/drive-s" drive="$WINEPREFIX/dosdevices/s:"
  host=$(host_path "$log")
  sample_reset && rm -f "$host" || return 1
  sample_start /? "/LOG=$log" || return 1
  e2e_expect_message "$(robot_escape "$TEXT_HELP")" || return 1
  e2e_screenshot silent_switches-help || return 1
  e2e_click_ok || return 1
  expect_exit refused || return 1
  check_log "$host" "start: C:\e2e\setup.exe /? /LOG=$log" 'end: refused, exit code 1639' "$(help_log_line)" || return 1
  sample_start /VERYSILENT -Help "/LOG=$log" || return 1
  expect_no_window_until_exit refused || return 1
  check_log "$host" "start: C:\e2e\setup.exe /VERYSILENT -Help /LOG=$log" 'end: refused, exit code 1639' "$(help_log_line)" ||
    return 1

  rm -rf "$root" && mkdir -p "$root" && printf 'mine\r\n' >"$root/mine.txt" && ln -sfn "$root" "$drive" || return 1
  # The drive goes whatever the outcome.
  local result=0
  sample_start /SILENT /ACCEPTLICENSE '/DIR=S:\' /COMPONENTS=0 "/LOG=$log" &&
    expect_progress_only_until_exit installed silent_switches-progress &&
    check_tree "$root" "$E2E_SAMPLE/sdk" install.ini mine.txt &&
    { [ "$(cat "$root/mine.txt")" = $'mine\r' ] || { e2e_fail "S:\\mine.txt was changed"; false; }; } &&
    check_log "$host" "start: C:\e2e\setup.exe /SILENT /ACCEPTLICENSE /DIR=S:\ /COMPONENTS=0 /LOG=$log" \
      'end: installed, exit code 0' 'folder 0: S:\' 'wrote S:\KESTORLS.TXT' 'wrote S:\inc\kesto.h' \
      'message: Installation into the root folder is not recommended. Select a different folder?' || result=1
  rm -f "$drive"
  rm -rf "$root"
  wine reg delete "HKLM\\$UNINSTALL_KEY" /f </dev/null >/dev/null 2>&1
  return "$result"
}

# ---------------------------------------------------------------- folder texts

# Next with TEXT typed on the folder page in hand: the warning REPORT comes
# up over the page and OK leaves the page as it was.
refuse_folder_text() { # TEXT REPORT
  set_folder_text "$1" || return 1
  page_press 103 || return 1
  answer_box refused "$2" OK || return 1
  page_refresh && page_expect_attr 103 enabled 1
}

# Picks the drive list's entry of LETTER; the page answers the selection
# (posted, as a click's) with FOLDER in the edit box.
pick_drive() { # LETTER FOLDER
  local out tries
  out=$(e2e_robot select --hwnd "$PAGE_HWND" --id 100 --prefix "Drive $1 ")
  printf '%s\n' "$out" | grep -q '^SELECTED ' || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "could not pick drive $1"; return 1; }
  for tries in 1 2 3 4 5; do
    page_refresh || return 1
    [ "$(page_text 101)" = "$(robot_escape "$2")" ] && return 0
    sleep 0.5
  done
  page_expect_text 101 "$2"
}

# The drive list's entry of LETTER is the selected one.
expect_drive_selected() { # LETTER
  printf '%s\n' "$PAGE_DUMP" | grep -q "^ITEM id=100 .* selected=1 .*text=Drive $1 " ||
    { printf '%s\n' "$PAGE_DUMP" | grep '^ITEM id=100 ' >&2; e2e_fail "drive $1 is not selected"; return 1; }
}

# On the folder page in hand, proposing FOLDER: picking another drive in the
# list keeps the folder part (an empty text becomes that drive's root), and
# typing a drive selects its entry; Browse opens the folder picker with the
# page's prompt, starting at the typed folder, and its choice (the system's
# spelling) replaces the text.
pick_drive_and_browse() { # FOLDER
  local folder=$1 other out picker windows
  other=$(printf '%s\n' "$PAGE_DUMP" | sed -n 's/^ITEM id=100 .* text=Drive \([A-Z]\) .*/\1/p' |
    grep -v "^${folder:0:1}\$" | head -n1)
  [ -n "$other" ] || { e2e_fail "the drive list offers no drive but ${folder:0:1}"; return 1; }
  pick_drive "$other" "$other:${folder:2}" || return 1
  out=$(e2e_robot set-text --hwnd "$PAGE_HWND" --id 101 --text '')
  printf '%s\n' "$out" | grep -q '^SET ' || { e2e_fail "could not empty the folder"; return 1; }
  page_refresh && page_expect_attr 103 enabled 0 || return 1
  pick_drive "$other" "$other:\\" || return 1

  windows=$(fact windows_folder)
  set_folder_text "${windows^^}" && expect_drive_selected "${windows:0:1}" || return 1
  page_press 112 || return 1
  out=$(e2e_robot dump --class '#32770' --not-hwnd "$PAGE_HWND" --has-id 14145 --timeout 10000)
  picker=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
  [ -n "$picker" ] || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "Browse showed no folder picker"; return 1; }
  printf '%s\n' "$out" | grep -qF "text=$(robot_escape "Select a folder for installation of  Library SDK and DLL(s) into SDK Folder ")" ||
    { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "the folder picker lacks its prompt"; return 1; }
  out=$(e2e_robot click --hwnd "$picker" --id 1 --then wait-gone --hwnd "$picker" --timeout 10000)
  printf '%s\n' "$out" | grep -q '^GONE' || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "the folder picker did not take OK"; return 1; }
  page_refresh && page_expect_text 101 "$windows"
}

# Folder texts that Windows would refuse or put elsewhere, typed on the SDK
# folder page: each is refused there with its reason, and nothing is made;
# "." and ".." are resolved before the folder is taken (Back shows the
# stored folder). Then Cancel: nothing was written.
case_folder_texts() {
  local again=$'\n\nSelect a different folder!' longest long
  longest=$(cd "$E2E_SAMPLE/sdk" && find . -type f -printf '%P\n' | awk '{ if (length > n) n = length } END { print n }')
  long="C:\\$(printf 'k%.0s' $(seq 1 240))"
  sample_reset || return 1
  rm -rf "$(host_path 'C:\a')" "$(host_path 'C:\KESTO')" "$(host_path 'C:\localhost')"
  printf 'a file' >"$(host_path 'C:\kesto.txt')"
  sample_start || return 1
  run_to_components || return 1
  check_components 1 1 || return 1
  page_next || return 1
  check_folder sdk "$(default_sdk_folder)" || return 1
  pick_drive_and_browse "$(default_sdk_folder)" || return 1
  refuse_folder_text 'C:\kesto.txt' "$TEXT_PATH_IS_FILE" || return 1
  refuse_folder_text '\\localhost\share\KESTO' $'Network paths cannot be installed to.\n\nSelect a folder on a drive!' || return 1
  refuse_folder_text 'C:\KESTO\NUL' $'Windows does not allow the folder name\nKESTO\\NUL'"$again" || return 1
  refuse_folder_text 'C:\K?*"' $'The character \'?\' is not allowed\nin a folder name.'"$again" || return 1
  refuse_folder_text 'Q:\KESTO' "Drive Q: does not exist.$again" || return 1
  refuse_folder_text "$long" "The folder path is $((${#long} + 1 + longest - 259)) character(s) too long"$'\nfor the files to be installed.\n\nSelect a shorter folder!' || return 1
  set_folder_text 'C:\a\..\..\..\KESTO' || return 1
  page_next || return 1
  check_folder dll "$(default_dll_folder)" || return 1
  page_back || return 1
  check_components 1 1 || return 1
  page_next || return 1
  check_folder sdk 'C:\KESTO' || return 1
  # A drive's root: Yes keeps the page, No takes the root.
  set_folder_text 'C:' || return 1
  page_press 103 || return 1
  answer_box root-yes "$TEXT_ROOT_QUESTION" Yes || return 1
  page_refresh && page_expect_text 101 'C:\' || return 1
  page_press 103 || return 1
  answer_box root-no "$TEXT_ROOT_QUESTION" No || return 1
  check_folder dll "$(default_dll_folder)" || return 1
  e2e_cancel_page_yes || return 1
  expect_exit cancelled || return 1
  local made
  rm -f "$(host_path 'C:\kesto.txt')"
  for made in 'C:\a' 'C:\KESTO' 'C:\localhost' 'C:\K'; do
    [ ! -e "$(host_path "$made")" ] || { e2e_fail "$made was made"; return 1; }
  done
}

# ---------------------------------------------------------------- signed installers

# The sample installer signed with a throwaway certificate (openssl,
# osslsigncode): the installer finds its distribution before the certificate
# table and installs as the unsigned one does.
case_signed_installer() {
  local dir=$E2E_DIR/signing
  mkdir -p "$dir" || return 1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=throwaway -keyout "$dir/key.pem" \
    -out "$dir/cert.pem" 2>/dev/null || { e2e_fail "openssl could not make a certificate"; return 1; }
  osslsigncode sign -certs "$dir/cert.pem" -key "$dir/key.pem" -in "$(sample_installer)" \
    -out "$dir/signed.exe" >/dev/null || { e2e_fail "osslsigncode could not sign"; return 1; }
  SAMPLE_INSTALLER=$dir/signed.exe case_default_run
}

# ---------------------------------------------------------------- the sample's product file

# The installer built from samples/kesto-sdk/kesto.toml carries the sample's
# description and runs the default installation as the one without it does:
# the same pages and texts, files, shortcuts and install.ini bytes.
case_described_default_run() {
  SAMPLE_INSTALLER=$(dirname "$(sample_installer)")/setup64-described.exe case_default_run
}

# ---------------------------------------------------------------- read-only targets

# A read-only file where an entry goes: the installer stops there with "Can't
# create file (err=5).", as Windows' MoveFileEx refuses to replace it (Wine's
# would), and the file stays as it was.
case_readonly_target() {
  local sdk dll file out
  sdk=$(default_sdk_folder) dll=$(default_dll_folder)
  sample_reset || return 1
  file="$(host_path "$sdk")/KESTORLS.TXT"
  mkdir -p "$(dirname "$file")" && printf 'kept\r\n' >"$file" && chmod a-w "$file" || return 1
  sample_start || return 1
  run_default_pages "$sdk" "$dll" existing || return 1
  page_next || return 1
  e2e_expect_message "Can't create file (err=5).$terminated" --has-button OK || return 1
  e2e_screenshot readonly_target-message || return 1
  e2e_click_ok || return 1
  expect_exit failed-while-writing 60 || return 1
  [ "$(cat "$file")" = $'kept\r' ] || { e2e_fail "the read-only file was replaced"; return 1; }
  chmod u+w "$file"
}
