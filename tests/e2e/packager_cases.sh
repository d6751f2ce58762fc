# A packager's own product (make_packager_fixture.sh: a tree of its own,
# `mkdist init`, the starter edited, built onto the one stub) installed
# under Wine: every page with the product's own texts and caption, nothing
# of the sample on any window, every file with its bytes and time, the two
# shortcuts read back, install.ini. Sourced by cases.sh after sample_cases.sh;
# E2E_PACKAGER is the folder the fixture script wrote.
# shellcheck shell=bash
# shellcheck disable=SC2317  # the case functions are called by name

PACKAGER_CAPTION='Greeter 2.1 Setup'
PACKAGER_GROUP='Greeter Café'
PACKAGER_UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\Greeter'
TEXT_PACKAGER_WELCOME=$'\n\nWelcome to the café!\n\nThis installs Greeter 2.1 for Windows XP and later.'
TEXT_PACKAGER_COMPONENT='Greeter program and greetings'
TEXT_PACKAGER_SAMPLES='Sample greetings'
TEXT_PACKAGER_SAMPLES_ABOUT='Greetings to start from, in your documents.'

# The size of the product's tree (folder 0) in MiB, as the pages print it.
packager_tree_mib() {
  find "$E2E_PACKAGER/greeter" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.3f", s / 1048576 }'
}
# The folder page's description: the product's name and version (the
# starter names no label), and the tree's size.
packager_folder_text() {
  printf 'Please select a drive and folder for installation of\n\n    Greeter  2.1\n\nrequiring approximately %s MiByte of space.' \
    "$(packager_tree_mib)"
}
packager_folder() { printf '%s\\Lumo Works\\Greeter' "$(fact program_files)"; }
# The first component's description, its placeholders filled.
packager_component_about() { printf 'The program Greeter and its greetings, into %s.' "$(packager_folder)"; }
packager_group_folder() { printf '%s\\%s' "$(fact common_programs)" "$PACKAGER_GROUP"; }

# Every window text the robot read on the page in hand is the product's own:
# no word of the sample's (its product, maker, application or board).
check_no_sample_text() { # WHERE
  local found
  found=$(printf '%s\n' "$PAGE_DUMP" | grep -oE 'KESTO|ZAMO|DRAV|SORVI' | sort -u | paste -sd' ')
  [ -z "$found" ] || { e2e_fail "$1: the sample's words on the window: $found"; return 1; }
}

# Every window of the installer (the page and the full-screen window behind
# it) bears the product's own caption.
check_packager_windows() {
  local out captions
  out=$(e2e_robot list)
  captions=$(printf '%s\n' "$out" | grep "^WINDOW .* pid=$(printf '%s\n' "$PAGE_DUMP" |
    sed -n '1s/^WINDOW .* pid=\([0-9]*\) .*/\1/p') " | sed -n 's/^WINDOW .* class=\([^ ]*\) .* text=/\1:/p' | LC_ALL=C sort)
  [ "$captions" = "$(printf '#32770:%s\nInstall:%s' "$PACKAGER_CAPTION" "$PACKAGER_CAPTION")" ] || {
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    e2e_fail "the installer's windows: [$captions]"
    return 1
  }
}

# The licence as the installer shows it: the packager's UTF-8 file with its
# lines ended in CR LF.
packager_licence_as_shown() {
  local shown="$E2E_DIR/packager-licence.txt"
  sed 's/$/\r/' "$E2E_PACKAGER/licence.txt" >"$shown" && printf '%s' "$shown"
}

# Two components: the program's (show_size: its label followed by the size
# of folder 0), checked; the samples' (folder 1, in Documents), unchecked.
# While a box has the focus the text below the boxes is its description;
# Tab moves the focus from the first box to the second.
check_packager_components() {
  page_wait components INSTALLSELECT || return 1
  page_expect_text 130 "$TEXT_COMPONENTS_HEADING" || return 1
  page_expect_text 107 "$TEXT_PACKAGER_COMPONENT  ($(packager_tree_mib) MiByte)" || return 1
  page_expect_attr 107 checked 1 && page_expect_attr 107 enabled 1 || return 1
  page_expect_text 108 "$TEXT_PACKAGER_SAMPLES" || return 1
  page_expect_attr 108 visible 1 && page_expect_attr 108 checked 0 && page_expect_attr 108 enabled 1 || return 1
  page_expect_attr 109 visible 0 || return 1
  page_tab_to 107 && page_expect_text 104 "$(packager_component_about)" || return 1
  page_tab_to 108 && page_expect_text 104 "$TEXT_PACKAGER_SAMPLES_ABOUT" || return 1
  page_expect_frame_buttons 1 1
}

check_packager_folder() { # FOLDER
  page_wait folder INSTALLDIRECTORY || return 1
  page_expect_text 104 "$(packager_folder_text)" || return 1
  page_expect_text 101 "$1" || return 1
  check_drive_list "$1" || return 1
  page_expect_button 112 "$TEXT_BROWSE_FOLDER" 1 || return 1
  page_expect_frame_buttons 1 1
}

# The two shortcuts of the group, read back as read_shortcuts prints them.
expected_packager_shortcuts() { # FOLDER
  printf '%s|%s|%s|%s|%s\n' 'Greeter.lnk' "$1\\Greeter.exe" '' "$1" Greeter \
    'Hello (x86).lnk' "$1\\bin\\x86\\hello.exe" '--greet "Zoë"' "$1\\Café" 'Hello (x86)' | LC_ALL=C sort
}

check_packager_group() { # FOLDER
  local want got entries
  want=$(expected_packager_shortcuts "$1")
  got=$(read_shortcuts "$(packager_group_folder)") || return 1
  [ "$got" = "$want" ] || {
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2
    e2e_fail "the shortcuts of $(packager_group_folder) (< wanted, > found)"
    return 1
  }
  entries=$(find "$(host_path "$(packager_group_folder)")" -mindepth 1 | wc -l)
  [ "$entries" = 2 ] || { e2e_fail "$entries entries in the group folder, wanted 2"; return 1; }
}

# install.ini: the group and its two shortcuts, in the order of making, in the
# installer's code page (1252) with CR LF line ends.
check_packager_record() { # FOLDER
  local record want
  record=$(host_path "$1")/install.ini
  want=$(mktemp "$E2E_DIR/record.XXXXXX")
  {
    printf 'desktop.program.group=%s\r\n' "$PACKAGER_GROUP"
    printf 'desktop.program.group.name=%s\r\ndesktop.program.group.title=%s\r\n' \
      "$1\\Greeter.exe" 'Greeter.lnk' "$1\\bin\\x86\\hello.exe" 'Hello (x86).lnk'
  } | iconv -f UTF-8 -t CP1252 >"$want" || return 1
  cmp -s "$want" "$record" || {
    diff <(iconv -f CP1252 -t UTF-8 "$want") <(iconv -f CP1252 -t UTF-8 "$record") >&2
    e2e_fail "install.ini differs from the expected record (< wanted, > found)"
    return 1
  }
}

# The whole run as the user sees it: welcome, licence, (the administrator
# notice without rights), the two components (the program's checked, the
# samples' not), the folder Program Files\Lumo
# Works\Greeter, the extraction, the program group, no notes, no closing
# notice, "Install complete.", exit code 0.
case_packager_run() {
  local folder
  [ -f "${E2E_PACKAGER:-}/out/setup64.exe" ] || { e2e_fail "no packager's installer in '${E2E_PACKAGER:-}' (--packager)"; return 1; }
  # The robot looks for the product's own caption from here on.
  export ROBOT_CAPTION=$PACKAGER_CAPTION
  e2e_robot_unserve && e2e_robot_serve || e2e_log "no serving robot: one robot per call"
  folder=$(packager_folder)
  rm -rf "$(host_path "$(fact program_files)\\Lumo Works")" "$(host_path "$(packager_group_folder)")"
  E2E_LICENCE_FILE=$(packager_licence_as_shown) || return 1
  e2e_run_stub "$E2E_PACKAGER/out/setup64.exe" || return 1

  page_wait welcome INSTALLBACKNEXT || return 1
  page_expect_text 104 "$TEXT_PACKAGER_WELCOME" && page_expect_frame_buttons 0 1 || return 1
  check_no_sample_text welcome && check_packager_windows || return 1
  page_next || return 1
  check_licence && check_no_sample_text licence || return 1
  page_press 1 || return 1
  if [ "$(fact admin)" != 1 ]; then
    check_admin_notice && check_no_sample_text admin-notice || return 1
    page_next || return 1
  fi
  check_packager_components && check_no_sample_text components || return 1
  page_next || return 1
  check_packager_folder "$folder" && check_no_sample_text folder || return 1
  # The group's page follows the files' at once.
  PROGRESS_THEN=(page --template INSTALLFILES --has-id 104 --timeout 30000 --suspend 1)
  next_to_progress progress-files "$TEXT_PROGRESS_FILES" || { PROGRESS_THEN=(); return 1; }
  PROGRESS_THEN=()
  check_no_sample_text progress-files || return 1
  check_progress_dump progress-group "$TEXT_PROGRESS_GROUP" "$PROGRESS_THEN_OUT" || return 1
  check_no_sample_text progress-group || return 1
  check_install_complete && check_no_sample_text install-complete || return 1
  expect_exit installed 60 || return 1

  check_tree "$(host_path "$folder")" "$E2E_PACKAGER/greeter" install.ini || return 1
  check_packager_group "$folder" || return 1
  # The samples' component was left unchecked: nothing of folder 1 is made.
  [ ! -e "$(host_path "$(fact documents)\\Greeter Samples")" ] ||
    { e2e_fail "the unchecked component's folder was made"; return 1; }
  check_packager_record "$folder"
}

TEXT_CHOICE_DEFAULTS='Select default installation?'
TEXT_CHOICE_CUSTOM='Select custom installation?'

# The choice form of the welcome (setup64-choice.exe: the same product with
# no licence step) up, its texts checked: the welcome, the two choices,
# neither checked (Next with none means Custom), Back disabled.
check_packager_choice() {
  page_wait welcome-choice INSTALLHELLO || return 1
  page_expect_text 104 "$TEXT_PACKAGER_WELCOME" && page_expect_frame_buttons 0 1 || return 1
  page_expect_text 134 "$TEXT_CHOICE_DEFAULTS" && page_expect_attr 134 checked 0 || return 1
  page_expect_text 135 "$TEXT_CHOICE_CUSTOM" && page_expect_attr 135 checked 0 || return 1
  check_no_sample_text welcome-choice
}

# Until the installer ends, no dialog of the product (page or box) other
# than the one just left is ever on the screen.
expect_no_dialog_until_exit() { # OUTCOME
  local seen
  while e2e_stub_running; do
    seen=$(e2e_robot list | grep -F "class=#32770 " | grep -F "text=$PACKAGER_CAPTION" |
      grep -vF "hwnd=$PAGE_LEFT ")
    [ -z "$seen" ] || { printf '%s\n' "$seen" | sed 's/^/robot: /' >&2; e2e_fail "a page showed after the choice"; return 1; }
  done
  expect_exit "$1" 60
}

# The choice matters. "Select custom installation?" and Next lead to the
# pages (the components page next; Cancel ends it there). "Select default
# installation?" and Next install with every default and no further page:
# no components, folder, progress or "Install complete.", exit code 0; the
# files in the proposed folder, the group, install.ini and the log as after
# the pages, and the Uninstall key.
case_packager_express() {
  local folder log='C:\e2e\choice.log'
  [ -f "${E2E_PACKAGER:-}/out/setup64-choice.exe" ] ||
    { e2e_fail "no choice installer in '${E2E_PACKAGER:-}' (--packager)"; return 1; }
  export ROBOT_CAPTION=$PACKAGER_CAPTION
  e2e_robot_unserve && e2e_robot_serve || e2e_log "no serving robot: one robot per call"
  folder=$(packager_folder)
  rm -rf "$(host_path "$(fact program_files)\\Lumo Works")" "$(host_path "$(packager_group_folder)")" "$(host_path "$log")"
  wine reg delete "HKLM\\$PACKAGER_UNINSTALL_KEY" /f </dev/null >/dev/null 2>&1

  e2e_run_stub "$E2E_PACKAGER/out/setup64-choice.exe" || return 1
  check_packager_choice || return 1
  page_press 135 && page_next || return 1
  if [ "$(fact admin)" != 1 ]; then
    check_admin_notice && page_next || return 1
  fi
  page_wait components INSTALLSELECT && page_press 2 && answer_terminate terminate Yes || return 1
  expect_exit cancelled 60 || return 1

  e2e_run_stub "$E2E_PACKAGER/out/setup64-choice.exe" "/LOG=$log" || return 1
  PAGE_LEFT=
  check_packager_choice || return 1
  page_press 134 && page_next || return 1
  expect_no_dialog_until_exit installed || return 1

  check_tree "$(host_path "$folder")" "$E2E_PACKAGER/greeter" install.ini || return 1
  check_packager_group "$folder" && check_packager_record "$folder" || return 1
  [ ! -e "$(host_path "$(fact documents)\\Greeter Samples")" ] ||
    { e2e_fail "the unchecked component's folder was made"; return 1; }
  check_product_uninstall_key "$PACKAGER_UNINSTALL_KEY" 'Greeter 2.1' 2.1 'Lumo Works' "$folder" "$E2E_PACKAGER/greeter" || return 1
  check_log "$(host_path "$log")" "start: C:\\e2e\\setup.exe /LOG=$log" 'end: installed, exit code 0' \
    'step 0, welcome choice: Next' 'step 2, components: Next' "step 3, folder 0: Next, $folder" \
    "recording the installation in $folder\\install.rec"
}
