# The installations of the demo product (samples/demo/make-demo.sh): its
# sequence runs every optional page and step, so these cases drive the
# further pages, the Java runtime choice and the driver step under Wine with
# the stand-in devcon, and check what they leave on disk. Sourced by
# cases.sh after pages.sh and sample_cases.sh; E2E_DEMO is the folder that
# tests/e2e/make_demo_fixtures.sh wrote.
# shellcheck shell=bash
# shellcheck disable=SC2317  # the case functions are called by name
# shellcheck disable=SC2034  # PAGE_* are read by pages.sh's functions

DEMO_PRODUCT='DRAV'
DEMO_VERSION='V5.2'
DEMO_PLATFORM='for Windows 7/8/10/11'
DEMO_BOARD_LINE='PCI\VEN_5A4D&DEV_0A01&SUBSYS_00000000&REV_01\4&1A2B3C4D&0&00E0: SORVI(R) Frame Grabber'
DEMO_BOARD_ID='PCI\VEN_5A4D&DEV_0A01'
DEMO_BOARD_REV='PCI\VEN_5A4D&DEV_0A01&SUBSYS_00000000&REV_01'

TEXT_DEMO_WELCOME=$'\n\nThanks for purchasing ZAMO(R) imaging products.\n\n\n\n'"Let's install  $DEMO_PRODUCT $DEMO_VERSION $DEMO_PLATFORM software!"
TEXT_ALL_USERS_HEADING="Please select whether $DEMO_PRODUCT $DEMO_VERSION software is to be installed for:"
TEXT_ALL_USERS='Anyone who uses the computer (All Users)'
TEXT_SETTINGS_FOLDER='Please select a folder for saved settings and as the default location for saved image files.'
TEXT_RESTART='Please restart Windows for the SORVI(R) frame grabber'"'"'s driver to take effect.'
TEXT_DESKTOP_QUESTION="Create a shortcut to $DEMO_PRODUCT on the desktop?"$'\n\n'"Click 'Yes' to create a shortcut now, allowing $DEMO_PRODUCT to be started by clicking the shortcut."$'\n\n'"If you click 'No', $DEMO_PRODUCT can be started by using the Windows' 'Start' button."
TEXT_START_NOW="Start $DEMO_PRODUCT $DEMO_PLATFORM now?"$'\n\n'"Click 'Yes' to start $DEMO_PRODUCT now and have it finish the software setup."$'\n\n'"If you click 'No', $DEMO_PRODUCT will finish the software setup whenever it is first started."
TEXT_DRIVER_ADVICE=$'\n\nUse the Windows Device Manager to install the SORVI(R) driver.'

# The Java page's texts (the variant of a distribution without Java).
TEXT_JAVA_HEADING="DRAV software uses Java technology.  This distribution does not include Java technology.  It is suitable as a service pack for a previously installed  DRAV, or for use on systems that already have Java installed.  Please select an option:"
TEXT_JAVA_PRIVATE="A previous DRAV and Java installed for its private use has been found.  Install DRAV, configured to use the existing private Java."
TEXT_JAVA_SYSTEM="Java is already installed on this system.  Install DRAV, configured to use the system Java.  (DRAV is tested using Sun/Oracle Java, and may not operate properly using other Java technology)."
# The Java vendor's web address is the installer's own setting: any address
# without blanks stands between these two.
TEXT_JAVA_LATER_HEAD="Java will be installed separately, such as from "
TEXT_JAVA_LATER_TAIL=".  Install DRAV, configured to use the to-be-installed Java.  (DRAV is tested using Sun/Oracle Java, and may not operate properly using other Java technology)."
TEXT_JAVA_CANCEL="Cancel installation.  I will obtain the DRAV distribution that includes Java technology."

older_dll_text() { # FOLDER
  printf '%s' "Are you installing an updated, newer, version of KESTO for Windows?"$'\n'"Did you previously copy the DLL(s) from an older version of KESTO into the Windows directory (typically, so the DLL(s) can be found and used by an application run in any directory)?"$'\n\n'"If so, be sure to replace the DLL(s) with new versions from $1; otherwise Windows will continue using the older DLL(s)!"
}

earlier_copy_text() { # NAME PATH
  printf '%s' "A previous copy of"$'\n'"    $1"$'\n'"has been found at"$'\n'"    $2"$'\n\n'"As the previous copy was not created by this installation utility; the previous copy will not automatically be removed or updated."
}

folder_confirm_text() { # MIB
  printf 'Installing  \n\n    %s  %s\n\nrequiring approximately %s MiByte of space.' "$DEMO_PRODUCT" "$DEMO_VERSION" "$1"
}

# ---------------------------------------------------------------- the prefix

# The cases name the x86_64 installers; a 32-bit prefix runs the i686 ones
# (setup-demo64.exe -> setup-demo.exe).
demo_installer() {
  local name=$1
  [ "$E2E_ROUTE" = win32 ] && name=${name/64.exe/.exe}
  printf '%s/%s' "$E2E_DEMO" "$name"
}
# DEMO_FOLDER: the program folder the installer proposes, when the running
# release makes it another than the default (C:\KESTO on the Windows 95 line).
demo_folder() { if [ -n "${DEMO_FOLDER:-}" ]; then printf '%s' "$DEMO_FOLDER"; else default_sdk_folder; fi; }
demo_settings_folder() { printf '%s\\DRAV Data' "$(fact documents)"; }
# The program folder's requirement: folder 0 of the tree, in MiB.
demo_mib() {
  find "$E2E_DEMO/tree/program" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.3f", s / 1048576 }'
}

# The running Windows as the driver step names it, and the driver folders the
# installation keeps (both identifiers of the release); devcon's folder is the
# one for the machine's processor (a 32-bit prefix is an x86 machine).
demo_bits() { if [ "$E2E_ROUTE" = win32 ]; then printf 32; else printf 64; fi; }
demo_windows_name() {
  case $(fact windows) in
    6.1.*) printf 'Windows 7 %s-Bit' "$(demo_bits)" ;;
    10.0.*) printf 'Windows 10 %s-Bit' "$(demo_bits)" ;;
    *) printf 'unknown' ;;
  esac
}
demo_driver_folders() {
  case $(fact windows) in
    6.1.*) printf 'Win7 Win7x64' ;;
    10.0.*) printf 'Win10 Win10x64' ;;
  esac
}
# The driver's INF file: the 32-bit and the 64-bit driver have their own.
demo_inf() { if [ "$(demo_bits)" = 32 ]; then printf zamodrv2.inf; else printf zamodrv6.inf; fi; }
demo_driver_folder() {
  local folders
  folders=$(demo_driver_folders)
  if [ "$(demo_bits)" = 32 ]; then printf '%s' "${folders%% *}"; else printf '%s' "${folders##* }"; fi
}

demo_reset() {
  sample_reset || return 1
  local path
  for path in "$(demo_settings_folder)" "$(fact user_desktop)\\DRAV.lnk" "$(fact common_desktop)\\DRAV.lnk" \
    "$(fact windows_folder)\\dravcore.dll" "$(fact system)\\dravio.dll" "$(fact windows_folder)\\java.exe" \
    "$(fact windows_folder)\\javaw.exe" 'C:\e2e\devcon.log' 'C:\e2e\devcon.script'; do
    rm -rf "$(host_path "$path")"
  done
}

# Starts an installer of the demo with the stand-in devcon answering from
# SCRIPT (its lines as they go into devcon.script), with the switches ARGS.
demo_start() { # INSTALLER SCRIPT [ARGS...]
  local installer
  installer=$(demo_installer "$1")
  [ -f "$installer" ] || { e2e_fail "no demo installer at $installer (--demo)"; return 1; }
  fact admin >/dev/null || return 1
  mkdir -p "$(host_path 'C:\e2e')" || return 1
  printf '%s' "$2" >"$(host_path 'C:\e2e\devcon.script')"
  STANDIN_DEVCON_SCRIPT='C:\e2e\devcon.script' STANDIN_DEVCON_LOG='C:\e2e\devcon.log' \
    e2e_run_stub "$installer" "${@:3}"
}

# A planted file of the prefix (the Java programs are found, never run).
plant() { # WINDOWS_PATH TEXT
  local file
  file=$(host_path "$1")
  mkdir -p "$(dirname "$file")" && printf '%s' "$2" >"$file"
}

# ---------------------------------------------------------------- the pages

check_demo_welcome() {
  page_wait welcome INSTALLBACKNEXT || return 1
  page_expect_text 104 "$TEXT_DEMO_WELCOME" || return 1
  page_expect_frame_buttons 0 1
}

check_all_users() {
  page_wait all-users INSTALLSELECT || return 1
  page_expect_text 130 "$TEXT_ALL_USERS_HEADING" || return 1
  page_expect_text 107 "$TEXT_ALL_USERS" || return 1
  page_expect_attr 107 checked 1 || return 1
  page_expect_text 108 "Only for myself (\"$(fact user)\")" || return 1
  page_expect_attr 108 checked 0 || return 1
  page_expect_attr 109 visible 0 || return 1
  page_expect_text 104 '' || return 1
  page_expect_frame_buttons 1 1
}

check_program_folder() { # FOLDER
  page_wait folder-program INSTALLDIRECTORY || return 1
  page_expect_text 104 "$(folder_description 'DRAV program and DLL(s) into Program Folder ' "$(demo_mib)")" || return 1
  page_expect_text 101 "$1" || return 1
  check_drive_list "$1" || return 1
  page_expect_button 112 "$TEXT_BROWSE_FOLDER" 1 || return 1
  page_expect_frame_buttons 1 1
}

check_settings_folder() { # FOLDER
  page_wait settings-folder INSTALLDIRECTORY2 || return 1
  page_expect_text 104 "$TEXT_SETTINGS_FOLDER" || return 1
  printf '%s\n' "$PAGE_DUMP" | grep -q '^CONTROL .* id=65535 class=Static .* text=Folder:$' ||
    { e2e_fail "settings folder page: no label Folder:"; return 1; }
  page_expect_text 101 "$1" || return 1
  page_expect_button 112 "$TEXT_BROWSE_FOLDER" 1 || return 1
  page_expect_frame_buttons 1 1
}

check_folder_confirm() { # FOLDER
  local style
  page_wait folder-confirm INSTALLDIRECTORY3 || return 1
  page_expect_text 104 "$(folder_confirm_text "$(demo_mib)")" || return 1
  page_expect_text 101 "$1" || return 1
  style=$(page_attr 101 style)
  (((style & 0x800) == 0x800)) || { e2e_fail "the confirmed folder's box is not read-only (style $style)"; return 1; }
  page_expect_frame_buttons 1 1
}

# The Java page of a distribution without Java: FIRST (private|none) and
# SECOND (system|later) name the texts the system's Java gives.
check_java() { # private|none system|later
  page_wait "java-$1-$2" JAVASELECT || return 1
  page_expect_text 130 "$TEXT_JAVA_HEADING" || return 1
  if [ "$1" = private ]; then
    page_expect_text 104 "$TEXT_JAVA_PRIVATE" || return 1
    page_expect_attr 107 visible 1 && page_expect_attr 107 checked 1 || return 1
  else
    page_expect_text 104 '' || return 1
    page_expect_attr 107 visible 0 || return 1
  fi
  if [ "$2" = system ]; then page_expect_text 120 "$TEXT_JAVA_SYSTEM" || return 1
  else
    local got address
    got=$(page_text 120)
    [[ "$got" == "$TEXT_JAVA_LATER_HEAD"* && "$got" == *"$TEXT_JAVA_LATER_TAIL" ]] ||
      { e2e_fail "Java page, second option: [$got]"; return 1; }
    address=${got#"$TEXT_JAVA_LATER_HEAD"}
    address=${address%"$TEXT_JAVA_LATER_TAIL"}
    [[ -n "$address" && "$address" != *' '* ]] || { e2e_fail "Java page: web address [$address]"; return 1; }
  fi
  page_expect_attr 108 checked 0 && page_expect_attr 109 checked 0 && page_expect_attr 109 visible 1 || return 1
  page_expect_text 128 "$TEXT_JAVA_CANCEL" || return 1
  page_expect_attr 131 visible 0 || return 1
  local next=0
  [ "$1" = private ] && next=1
  page_expect_frame_buttons 0 "$next"
}

# A message page of the finish: TEXT and Back disabled.
check_notice() { # NAME TEXT
  page_wait "$1" INSTALLBACKNEXT || return 1
  page_expect_text 104 "$2" || return 1
  page_expect_frame_buttons 0 1
}

check_question() { # NAME TEXT
  page_wait "$1" INSTALLYESNO || return 1
  page_expect_text 104 "$2" || return 1
  page_expect_button 6 Yes 1 || return 1
  page_expect_button 7 No 1 default || return 1
  page_expect_button 2 Cancel 1
}

answer_question() { # Yes|No
  if [ "$1" = Yes ]; then page_press 6 || return 1; else page_press 7 || return 1; fi
  PAGE_LEFT=$PAGE_HWND
}

# A message box of the installer with TEXT; OK goes on.
check_box() { # NAME TEXT
  page_wait "$1" MESSAGEBOX || return 1
  local out got
  out=$(e2e_robot message --hwnd "$PAGE_HWND" --timeout 5000)
  got=$(printf '%s\n' "$out" | sed -n 's/^MESSAGE text=//p')
  [ "$got" = "$(robot_escape "$2")" ] ||
    { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "$1: wanted [$(robot_escape "$2")], got [$got]"; return 1; }
  page_press 1
}

# The manual instructions; by default for the prefix's own Windows.
manual_driver_text() { # [WINDOWS_NAME FOLDER DRIVER_FOLDER]
  local name=${1:-$(demo_windows_name)} folder=${2:-$(demo_folder)} driver=${3:-$(demo_driver_folder)}
  printf '%s' "After installing the SORVI(R) frame grabber and restarting $name, the Windows' Device Manager will ask for the location of a driver."$'\n\n'"Advise the Device Manager to use folder:"$'\n\n'"  $folder\\Drivers\\$driver"
}

# ---------------------------------------------------------------- runs

# From the welcome page to the folder confirmation page, every page checked
# and accepted; with "existing" the warning that the program folder exists.
demo_run_to_confirm() { # [existing]
  local folder
  folder=$(demo_folder)
  check_demo_welcome || return 1
  page_next || return 1
  if [ "$(fact admin)" != 1 ]; then
    check_admin_notice || return 1
    page_next || return 1
  fi
  check_licence || return 1
  page_press 1 || return 1
  # Windows 95 and 98 have no all-users question (DEMO_ALL_USERS=0).
  if [ "${DEMO_ALL_USERS:-1}" = 1 ]; then
    check_all_users || return 1
    page_next || return 1
  fi
  check_program_folder "$folder" || return 1
  page_next || return 1
  check_settings_folder "$(demo_settings_folder)" || return 1
  page_next || return 1
  if [ "${1:-}" = existing ]; then
    check_existing_folder "$folder" || return 1
    page_next || return 1
  fi
  check_folder_confirm "$folder"
}

# The driver's notice, while devcon runs: a message page on the INSTALLFILES
# template, without bars; Back is off (the step is its own Back target),
# Next on. The installer waits for devcon without servicing its windows, so
# the page is caught by its controls (without bars the robot tells it as
# INSTALLBACKNEXT), held, listed with the texts the system keeps, screenshot
# and let go.
DRIVER_PAGE_WAIT=(wait --class '#32770' --template INSTALLBACKNEXT --has-id 104 --timeout 30000 --suspend 1)
catch_driver_progress() { # [OUTPUT of the robot that waited for it]
  local out=${1:-} tid
  [ -n "$out" ] || out=$(e2e_robot "${DRIVER_PAGE_WAIT[@]}" --not-hwnd "$PAGE_LEFT")
  tid=$(printf '%s\n' "$out" | sed -n 's/^SUSPENDED tid=\([0-9]*\).*/\1/p')
  PAGE_HWND=$(printf '%s\n' "$out" | grep -m1 '^WINDOW ' | sed -n 's/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
  PAGE_RECT=$(printf '%s\n' "$out" | grep -m1 '^WINDOW ' | sed -n 's/^WINDOW .* rect=\([-0-9,]*\) .*/\1/p')
  if [ -z "$PAGE_HWND" ] || [ -z "$tid" ]; then
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    e2e_fail "no driver progress page was caught"
    return 1
  fi
  PAGE_TRAIL="$PAGE_TRAIL progress-driver"
  PAGE_DUMP=$out
  PAGE_TEMPLATE=INSTALLFILES
  local status=0
  page_expect_text 104 '.. Installing SORVI(R) Driver ..' || status=1
  page_expect_frame_buttons 0 1 || status=1
  if printf '%s\n' "$out" | grep -q ' class=msctls_progress32 '; then
    e2e_fail "the driver's notice shows progress bars"
    status=1
  fi
  page_screenshot progress-driver || status=1
  e2e_robot resume --tid "$tid" >/dev/null || { e2e_fail "could not resume the installer"; status=1; }
  PAGE_LEFT=$PAGE_HWND
  return $status
}

# The extraction (from the page in hand) and, when devcon runs, the driver's
# progress page, waited for from the moment the files page is let go: the
# few files of the demo leave devcon's page only moments later.
demo_extract() { # with-driver|without-driver
  if [ "$1" = with-driver ]; then
    PROGRESS_THEN=("${DRIVER_PAGE_WAIT[@]}")
    next_to_progress progress-files "$TEXT_PROGRESS_FILES" || { PROGRESS_THEN=(); return 1; }
    PROGRESS_THEN=()
    catch_driver_progress "$PROGRESS_THEN_OUT" || return 1
  else
    next_to_progress progress-files "$TEXT_PROGRESS_FILES" || return 1
  fi
}

# From the older-DLL notice to the end: the two questions answered,
# "Install complete." and the exit code of OUTCOME (installed by default).
demo_run_to_end() { # DESKTOP(Yes|No) START(Yes|No) [OUTCOME]
  check_notice older-dll "$(older_dll_text "$(demo_folder)")" || return 1
  page_next || return 1
  check_question desktop-question "$TEXT_DESKTOP_QUESTION" || return 1
  answer_question "$1" || return 1
  check_question start-now-question "$TEXT_START_NOW" || return 1
  answer_question "$2" || return 1
  check_install_complete || return 1
  expect_exit "${3:-installed}" 60
}

# ---------------------------------------------------------------- what is left

# devcon's log: one line per run, "[folder] <arg>...".
check_devcon_log() { # EXPECTED (lines)
  local log got
  log=$(host_path 'C:\e2e\devcon.log')
  got=$(tr -d '\r' <"$log" 2>/dev/null)
  [ "$got" = "$1" ] || {
    diff <(printf '%s\n' "$1") <(printf '%s\n' "$got") >&2
    e2e_fail "devcon's runs differ (< wanted, > found)"
    return 1
  }
  e2e_log "devcon ran: $(printf '%s\n' "$1" | wc -l) time(s)"
}

# The program folder holds the tree's folder 0 with only the running
# Windows' driver folders (besides install.ini when a shortcut was recorded,
# the main program's mark and the private Java of folder 1).
check_demo_program_folder() {
  local dir want got keep name
  dir=$(host_path "$(demo_folder)")
  keep=$(demo_driver_folders)
  want=$(cd "$E2E_DEMO/tree/program" && find . -type f -printf '%P\n' | while IFS= read -r name; do
    case $name in
      Drivers/Utility/*) printf '%s\n' "$name" ;;
      Drivers/*) [[ " $keep " == *" $(printf '%s' "$name" | cut -d/ -f2) "* ]] && printf '%s\n' "$name" ;;
      *) printf '%s\n' "$name" ;;
    esac
  done | LC_ALL=C sort)
  got=$(cd "$dir" && find . -type f ! -name install.ini ! -name install.rec ! -name uninstall.exe ! -path './Program/started.txt' ! -path './jre/*' -printf '%P\n' |
    LC_ALL=C sort)
  [ "$got" = "$want" ] || {
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2
    e2e_fail "the program folder's files (< wanted, > found)"
    return 1
  }
  while IFS= read -r name; do
    cmp -s "$E2E_DEMO/tree/program/$name" "$dir/$name" || { e2e_fail "$name differs from the demo's"; return 1; }
  done <<<"$want"
}

check_tree_copy() { # WINDOWS_FOLDER TREE_SUBFOLDER
  local dir want got
  dir=$(host_path "$1")
  want=$(cd "$E2E_DEMO/tree/$2" && find . -type f -printf '%P %s\n' | LC_ALL=C sort)
  got=$(cd "$dir" 2>/dev/null && find . -type f -printf '%P %s\n' | LC_ALL=C sort)
  [ "$got" = "$want" ] || { e2e_fail "$1 does not hold the demo's $2 files"; return 1; }
}

check_started() { # yes|no
  local marker _
  marker=$(host_path "$(demo_folder)\\Program\\started.txt")
  if [ "$1" = yes ]; then
    for _ in $(seq 1 50); do [ -s "$marker" ] && break; sleep 0.2; done
    [ "$(tr -d '\r' <"$marker" 2>/dev/null)" = 'DRAV started:' ] ||
      { e2e_fail "the main program did not start once after the installation (${marker})"; return 1; }
    e2e_log "the main program started after the installation"
  else
    sleep 1
    [ ! -e "$marker" ] || { e2e_fail "the main program was started"; return 1; }
  fi
}

# The desktop shortcut of the all-users desktop, read back, and its record.
check_desktop_shortcut() {
  local folder link out want
  folder=$(demo_folder)
  link="$(fact common_desktop)\\DRAV.lnk"
  out=$(e2e_robot shortcut --file "$link") || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "no shortcut $link"; return 1; }
  want="SHORTCUT file=DRAV.lnk target=$(robot_escape "$folder\\Program\\drav.exe") arguments= workdir=$(robot_escape "$folder") description=DRAV icon=,0"
  [ "$out" = "$want" ] || { e2e_fail "desktop shortcut: wanted [$want], got [$out]"; return 1; }
  [ ! -e "$(host_path "$(fact user_desktop)\\DRAV.lnk")" ] || { e2e_fail "a shortcut on the user's own desktop too"; return 1; }
  want=$(printf 'desktop.shortcut.name=%s\r\ndesktop.shortcut.folder=%s\r\ndesktop.shortcut.title=DRAV.lnk\r\n' \
    "$folder\\Program\\drav.exe" "$(fact common_desktop)")
  [ "$(cat "$(host_path "$folder")/install.ini")" = "$want" ] ||
    { e2e_fail "install.ini: [$(cat "$(host_path "$folder")/install.ini")]"; return 1; }
}

check_no_desktop_shortcut() {
  if [ -e "$(host_path "$(fact common_desktop)\\DRAV.lnk")" ] || [ -e "$(host_path "$(fact user_desktop)\\DRAV.lnk")" ]; then
    e2e_fail "a desktop shortcut was made"
    return 1
  fi
  [ ! -e "$(host_path "$(demo_folder)")/install.ini" ] || { e2e_fail "an install record was written"; return 1; }
}

# ---------------------------------------------------------------- cases

# devcon's find takes a moment, so that the driver's progress page can be seen.
FIND_ONE_BOARD="find $DEMO_BOARD_LINE
find 1 matching device(s) found.
find-sleep 1500
"

# The demo with its Java runtime: no Java page (the runtime suits the running
# Windows). Every further page with its texts; one board found and updated;
# two earlier copies of the installed DLLs reported; the desktop shortcut
# made and recorded; the main program started after "Install complete.".
case_demo_default_run() {
  local folder
  folder=$(demo_folder)
  demo_reset || return 1
  plant "$(fact windows_folder)\\dravcore.dll" 'an older copy'
  plant "$(fact system)\\dravio.dll" 'an older copy'
  demo_start setup-demo64.exe "${FIND_ONE_BOARD}update-exit 0
" || return 1
  demo_run_to_confirm || return 1
  demo_extract with-driver || return 1
  # Newest first: dravio.dll, written after dravcore.dll.
  check_box earlier-copy-1 "$(earlier_copy_text dravio.dll "$(fact system)\\dravio.dll")" || return 1
  check_box earlier-copy-2 "$(earlier_copy_text dravcore.dll "$(fact windows_folder)\\dravcore.dll")" || return 1
  demo_run_to_end Yes Yes || return 1
  check_devcon_log "[C:\\e2e] <find> <$DEMO_BOARD_ID>
[$folder\\Drivers\\$(demo_driver_folder)] <update> <$(demo_inf)> <$DEMO_BOARD_REV>" || return 1
  check_demo_program_folder || return 1
  check_tree_copy "$folder\\jre" jre || return 1
  check_tree_copy "$(demo_settings_folder)" settings || return 1
  check_desktop_shortcut || return 1
  check_started yes
}

# The service pack (no Java carried), nothing of Java on the system: the page
# offers the Java to be installed separately; the board asks for a restart,
# so the restart notice shows. No shortcut, nothing started. Then (x86_64
# stub) the same unattended with /NORESTART: no window, exit code 3010, the
# outcome logged.
case_demo_restart() {
  local log='C:\e2e\restart.log'
  demo_reset || return 1
  demo_start setup-demo-sp64.exe "${FIND_ONE_BOARD}update-exit 1
" || return 1
  demo_run_to_confirm || return 1
  page_next || return 1
  check_java none later || return 1
  page_press 108 || return 1
  page_refresh && page_expect_attr 108 checked 1 && page_expect_attr 103 enabled 1 || return 1
  demo_extract with-driver || return 1
  check_notice restart-notice "$TEXT_RESTART" || return 1
  page_next || return 1
  demo_run_to_end No No installed-restart || return 1
  check_devcon_log "[C:\\e2e] <find> <$DEMO_BOARD_ID>
[$(demo_folder)\\Drivers\\$(demo_driver_folder)] <update> <$(demo_inf)> <$DEMO_BOARD_REV>" || return 1
  check_no_desktop_shortcut || return 1
  check_started no || return 1
  # The unattended run's code is the same on both routes; under the 32-bit
  # route's emulation it would cost half a minute more.
  [ "$E2E_ROUTE" = win32 ] && return 0
  sample_next_run && demo_reset && rm -f "$(host_path "$log")" || return 1
  demo_start setup-demo-sp64.exe "${FIND_ONE_BOARD}update-exit 1
" /VERYSILENT /ACCEPTLICENSE /NORESTART "/LOG=$log" || return 1
  expect_no_window_until_exit installed-restart || return 1
  check_log "$(host_path "$log")" "start: C:\e2e\setup.exe /VERYSILENT /ACCEPTLICENSE /NORESTART /LOG=$log" \
    'end: installed, exit code 3010' || return 1
  check_devcon_log "[C:\\e2e] <find> <$DEMO_BOARD_ID>
[$(demo_folder)\\Drivers\\$(demo_driver_folder)] <update> <$(demo_inf)> <$DEMO_BOARD_REV>"
}

# An earlier installation with its private Java, and javaw.exe on the system
# (a file that is no program: it is searched for, never loaded): the Java
# page preselects the private Java and names the system's. No board is
# present, and adding the driver package succeeds: the step ends quietly.
case_demo_dp_add() {
  local folder
  folder=$(demo_folder)
  demo_reset || return 1
  mkdir -p "$(host_path "$folder\\jre")" || return 1
  plant "$(fact windows_folder)\\javaw.exe" 'not a program'
  demo_start setup-demo-sp64.exe 'find No matching devices found.
find-sleep 1500
dp_add Driver package added.
dp_add-exit 0
' || return 1
  demo_run_to_confirm existing || return 1
  page_next || return 1
  check_java private system || return 1
  demo_extract with-driver || return 1
  demo_run_to_end No No || return 1
  check_devcon_log "[C:\\e2e] <find> <$DEMO_BOARD_ID>
[$folder\\Drivers\\$(demo_driver_folder)] <dp_add> <$(demo_inf)>" || return 1
  check_demo_program_folder
}

# java.exe alone: the page still offers the Java to be installed separately
# (javaw.exe is what counts as installed). The third option leaves only
# Cancel; the second leads on. devcon answers the update with exit code 3
# (bad command line): the error is reported and the manual instructions follow.
case_demo_exit3() {
  demo_reset || return 1
  plant "$(fact windows_folder)\\java.exe" 'not a program'
  demo_start setup-demo-sp64.exe "${FIND_ONE_BOARD}update-exit 3
" || return 1
  demo_run_to_confirm || return 1
  page_next || return 1
  check_java none later || return 1
  page_press 109 || return 1
  page_refresh && page_expect_attr 109 checked 1 && page_expect_attr 103 enabled 0 || return 1
  page_press 108 || return 1
  page_refresh && page_expect_attr 109 checked 0 && page_expect_attr 103 enabled 1 || return 1
  demo_extract with-driver || return 1
  check_box driver-error "Can't install SORVI(R) driver (error: -18)$TEXT_DRIVER_ADVICE" || return 1
  check_notice manual-driver "$(manual_driver_text)" || return 1
  page_next || return 1
  demo_run_to_end No No || return 1
  check_devcon_log "[C:\\e2e] <find> <$DEMO_BOARD_ID>
[$(demo_folder)\\Drivers\\$(demo_driver_folder)] <update> <$(demo_inf)> <$DEMO_BOARD_REV>"
}

# A devcon changed after the demo was packed (one byte; same length): the
# stub's driver list refuses it before anything runs, and the step ends
# there (the message names the Device Manager).
case_demo_altered_devcon() {
  demo_reset || return 1
  demo_start altered/setup-demo64.exe "${FIND_ONE_BOARD}update-exit 0
" || return 1
  demo_run_to_confirm || return 1
  demo_extract without-driver || return 1
  check_box devcon-refused "Can't install SORVI(R) driver (missing or damaged devcon utility: error: -3)$TEXT_DRIVER_ADVICE" || return 1
  demo_run_to_end No No || return 1
  [ ! -e "$(host_path 'C:\e2e\devcon.log')" ] || { e2e_fail "devcon ran: $(cat "$(host_path 'C:\e2e\devcon.log')")"; return 1; }
}

# Windows NT 4.0 as Wine pretends it for this installer alone (its own name,
# with a per-program Windows version): the demo carries the Java runtime for
# Windows 2000 and later, so the Java page asks (javaw.exe found: the
# runtime on the system is named, and the note shown); the second option
# leaves the private runtime out. On NT 4.0 devcon is never run: the step
# gives the NT instructions.
TEXT_JAVA_NT_HEADING="DRAV software uses Java technology.  This distribution includes all of the necessary Java technology for Windows 2000, XP, Vista, 7, 8, and 10 - but not for the currently running Windows 95, 98, ME, or NT.  Please select an option:"
TEXT_JAVA_DUAL_BOOT="This is a dual boot system.  Install the included Java technology; I intend to use it after switching to a newer version of Windows."
TEXT_JAVA_W1="Java is already installed on this system.  Install DRAV without its included Java technology.  (DRAV is tested using Sun/Oracle Java, and may not operate properly using other Java technology)."
TEXT_JAVA_NT_CANCEL="Cancel installation.  I will obtain the DRAV distribution that includes Java technology intended for Windows 95, 98, ME, and NT.  (It also functions under Windows 2000, XP, Vista, 7, 8, and 10 but GUI performance is not optimal)."
TEXT_JAVA_NOTE="Note: DRAV's included Java technology is installed for its 'private' use.  The existing Java on this system will not be modified or affected."
TEXT_NT_DRIVER=$'After installing the SORVI(R) frame grabber and restarting Windows NT, run DRAV to install the SORVI(R)frame grabber driver.  Use:\n\tSORVI(R)\n\tSORVI(R)Open/Close\n\tDriver Assistant\n\tInstall SORVI(R) Driver\nand then restart Windows.'

# The Java page of a distribution whose runtime does not suit the running
# Windows (too new for 95, 98, ME and NT 4.0; too old for a newer 32-bit
# Windows), with javaw.exe on the system: HEADING, the dual-boot option
# FIRST, W1 second, the cancel option THIRD and the note; the second option
# is chosen.
check_java_included() { # NAME HEADING FIRST THIRD
  page_wait "$1" JAVASELECT || return 1
  page_expect_text 130 "$2" || return 1
  page_expect_text 104 "$3" || return 1
  page_expect_text 120 "$TEXT_JAVA_W1" || return 1
  page_expect_text 128 "$4" || return 1
  page_expect_text 131 "$TEXT_JAVA_NOTE" || return 1
  page_expect_attr 131 visible 1 || return 1
  local box
  for box in 107 108 109; do page_expect_attr "$box" checked 0 || return 1; done
  page_expect_frame_buttons 0 0 || return 1
  page_press 108 || return 1
  page_refresh && page_expect_attr 103 enabled 1
}

check_java_newer_runtime() {
  check_java_included java-newer-runtime "$TEXT_JAVA_NT_HEADING" "$TEXT_JAVA_DUAL_BOOT" "$TEXT_JAVA_NT_CANCEL"
}

case_demo_java_nt4() {
  local folder
  folder=$(demo_folder)
  demo_reset || return 1
  plant "$(fact windows_folder)\\javaw.exe" 'not a program'
  e2e_windows_version setup-nt4.exe nt40 || return 1
  E2E_STUB_NAME=setup-nt4.exe demo_start setup-demo64.exe "$FIND_ONE_BOARD" || return 1
  demo_run_to_confirm || return 1
  page_next || return 1
  check_java_newer_runtime || return 1
  next_to_progress progress-files "$TEXT_PROGRESS_FILES" || return 1
  check_notice manual-driver-nt "$TEXT_NT_DRIVER" || return 1
  page_next || return 1
  demo_run_to_end No No || return 1
  [ ! -e "$(host_path "$folder\\jre")" ] || { e2e_fail "the private Java was installed"; return 1; }
  [ ! -e "$(host_path 'C:\e2e\devcon.log')" ] || { e2e_fail "devcon ran on Windows NT"; return 1; }
  check_tree_copy "$(demo_settings_folder)" settings
}
