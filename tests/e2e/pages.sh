# The installer's pages as the end-to-end cases see them: each page's exact
# texts, its template, which buttons are enabled, and the functions that wait
# for a page, check it against these texts and keep its screenshot.
# Sourced by cases.sh after scripts/wine-e2e.sh. Texts are written here as the
# user sees them (real line breaks and tabs) and escaped for comparison the
# way the robot prints them.
# shellcheck shell=bash
# shellcheck disable=SC2034  # the texts are used by the cases that source this

# ---------------------------------------------------------------- the texts

# The sample SDK's header, as samples/kesto-sdk/build.sh packs it.
SAMPLE_PRODUCT='KESTO'
SAMPLE_VERSION='V3.8'
SAMPLE_PLATFORM='for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)'
SAMPLE_BOARD='SORVI(R)'
SAMPLE_SDK_MIB='6.982'
SAMPLE_DLL_MIB='2.300'
SAMPLE_TOTAL_BYTES=9733280

TEXT_WELCOME=$'\n\nThanks for purchasing ZAMO(R) imaging products.\n\n\n\n'"Let's install  $SAMPLE_PRODUCT $SAMPLE_VERSION $SAMPLE_PLATFORM software!"

TEXT_ADMIN_NOTICE=$'\n\nThis installation program is not running with Administrator privileges.\n\nInstallation will continue, but may not be successful.In the event of an error, please re-run this installation program as Administrator.'

TEXT_LICENCE_QUESTION='Have you read, and do you accept, the terms of this Software License Agreement?'

TEXT_COMPONENTS_HEADING='Please select software components to be installed:'
TEXT_COMPONENT_SDK='Library SDK and DLL(s) into SDK Folder'
TEXT_COMPONENT_DLL='DLL(s) into Windows System Folder'
TEXT_COMPONENTS_EXPLANATION='The first option installs the DLL(s) into the SDK folder; an application must specify the full path to the DLL(s).  The second option installs the DLL(s) into the Windows System directory, where they can be accessed by all applications using only the DLL(s) name.'

# The folder pages' description: label (with its trailing blank), two
# blanks, the empty detail.
folder_description() { # LABEL MIB
  printf 'Please select a drive and folder for installation of\n\n    %s  \n\nrequiring approximately %s MiByte of space.' "$1" "$2"
}
TEXT_FOLDER_SDK=$(folder_description 'Library SDK and DLL(s) into SDK Folder ' "$SAMPLE_SDK_MIB")
TEXT_FOLDER_DLL=$(folder_description 'DLL(s) into Windows System Folder ' "$SAMPLE_DLL_MIB")
TEXT_BROWSE_FOLDER='Browse for Existing Folder'

existing_folder_text() { # FOLDER
  printf '%s' "The folder $1 already exists!"$'\n\n'"Installing into a different folder is prudent - in the unlikely event of a media failure, the previous functioning version remains intact.  After the new version has been installed into a different folder and sucessfully used, the old version's folder can be deleted with the Windows Explorer."$'\n\n'"Click 'Next' to proceed with the installation, or 'Back' to select a different folder."
}

TEXT_PROGRESS_FILES='.. Installing files ..'
TEXT_PROGRESS_GROUP='.. Creating Program Group ..'

TEXT_NOTES="Files installed! See \"Library Installation\" in the KESTO 'C' Library Reference Manual for hardware and software configuration options."$'\n\nAlso, see files:\nKESTODST.TXT \tDescribes the various files installed.\nKESTORLS.TXT \tUp-to-the minute release notes.\nKESTO.HTM    \tThe full KESTO Reference Manual.\n\nIf the LUMAT C/C++ Library was also installed:\nLUMATDST.TXT \tDescribes the various files installed.\nLUMATRLS.TXT \tUp-to-the minute release notes.'
TEXT_BROWSE_NOTES='Browse Notes && Tips'

# The closing notice ends with the maker's web address, which is the
# installer's own setting: any address without blanks.
TEXT_CLOSING_HEAD="After installing the $SAMPLE_BOARD frame grabber and restarting Windows, the Windows' Device Manager will ask for the location of a driver."$'\n\n'"The necessary drivers are packaged with the DRAV application, and are also available at "
TEXT_CLOSING_TAIL=' .'

TEXT_TERMINATE='Terminate installation?'
TEXT_COMPLETE='Install complete.'
TEXT_ROOT_QUESTION=$'Installation into the root folder\nis not recommended.\n\nSelect a different folder?'
TEXT_PATH_IS_FILE=$'The \'folder\' path entered\nalready exists as a file.\n\nSelect a different folder!'

# The program group.
GROUP_NAME='DRAV Imaging'
GROUP_EXAMPLES=(
  'examples\C\kestoex1.c' 'examples\C\kestoel1.c' 'examples\C\kestoel3.c'
  'examples\CPP\kestoex2.cpp' 'examples\CPP\kestoex2.rc' 'examples\CPP\kestoex2.h'
  'examples\CPP\kestoex4.cpp' 'examples\CPP\kestoex4.rc' 'examples\CPP\kestoex5.cpp'
  'examples\CPP\kestoexd.cpp' 'examples\CPP\kestoexd.rc' 'examples\CPP\kestoexp.cpp'
  'examples\VB\kestoex3.vb' 'examples\VB.NET\kestoex6.vb' 'examples\VB.NET\kestoexd.vb'
  'examples\C#.NET\kestoex7.cs'
)

# ---------------------------------------------------------------- helpers

# A text as the robot prints it: backslash, line feed, carriage return and
# tab escaped, everything on one line.
robot_escape() {
  local text=$1
  text=${text//\\/\\\\}
  text=${text//$'\n'/\\n}
  text=${text//$'\r'/\\r}
  text=${text//$'\t'/\\t}
  printf '%s' "$text"
}

PAGE_DUMP=''     # the robot's dump of the page in hand
PAGE_HWND=''     # its window
PAGE_TEMPLATE=''
PAGE_RECT=''
PAGE_LEFT=''     # the page last left with Back or Next: the next page is another window
PAGE_SEQ=0       # numbers the screenshots of a case in order
PAGE_TRAIL=''    # the pages of the case so far, in order

# The dump line of control ID.
page_line() { printf '%s\n' "$PAGE_DUMP" | grep -m1 "^CONTROL hwnd=[^ ]* id=$1 class=" ; }

# The escaped text of control ID (empty when there is no such control).
page_text() {
  local line
  line=$(page_line "$1") || return 1
  printf '%s' "${line#* text=}"
}

# A field (enabled, visible, checked, count, selected, style, class) of control ID.
page_attr() {
  local line head
  line=$(page_line "$1") || return 1
  head=${line%% text=*}
  printf '%s\n' "$head" | sed -n "s/.* $2=\([^ ]*\).*/\1/p"
}

page_has() { page_line "$1" >/dev/null; }

# Checks control ID's text against the raw WANT.
page_expect_text() {
  local id=$1 want got
  want=$(robot_escape "$2")
  got=$(page_text "$id") || { e2e_fail "$PAGE_TEMPLATE page: no control $id"; return 1; }
  [ "$got" = "$want" ] ||
    { e2e_fail "$PAGE_TEMPLATE page, control $id: wanted [$want], got [$got]"; return 1; }
}

page_expect_attr() {
  local id=$1 attr=$2 want=$3 got
  got=$(page_attr "$id" "$attr") || { e2e_fail "$PAGE_TEMPLATE page: no control $id"; return 1; }
  [ "$got" = "$want" ] ||
    { e2e_fail "$PAGE_TEMPLATE page, control $id: $attr=$got, wanted $want"; return 1; }
}

# A push button: its text, whether it is enabled, and whether it is the
# default button (BS_DEFPUSHBUTTON in the low style bits).
page_expect_button() { # ID TEXT ENABLED [default]
  local style
  page_expect_text "$1" "$2" || return 1
  page_expect_attr "$1" visible 1 || return 1
  page_expect_attr "$1" enabled "$3" || return 1
  if [ "${4:-}" = default ]; then
    style=$(page_attr "$1" style)
    (((style & 0xF) == 1)) || { e2e_fail "$PAGE_TEMPLATE page: button $1 is not the default button"; return 1; }
  fi
}

# Back, Next and Cancel of the common frame; BACK and NEXT are 0 or 1.
page_expect_frame_buttons() { # BACK NEXT
  page_expect_button 102 Back "$1" || return 1
  page_expect_button 103 Next "$2" default || return 1
  page_expect_button 2 Cancel 1
}

# The screenshot of the page in hand: the whole screen as CASE-NN-NAME.png
# and the page alone as CASE-NN-NAME.page.png.
page_screenshot() { # NAME
  local name rect left top right bottom
  PAGE_SEQ=$((PAGE_SEQ + 1))
  name=$(printf '%s-%02d-%s' "$E2E_CASE" "$PAGE_SEQ" "$1")
  e2e_screenshot "$name" || return 1
  rect=$PAGE_RECT
  IFS=, read -r left top right bottom <<<"$rect"
  if [ -n "$bottom" ]; then
    convert "$E2E_ARTIFACTS/$name.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
      "$E2E_ARTIFACTS/$name.page.png" 2>>"$E2E_DIR/import.err" ||
      e2e_log "could not crop $name.png"
  fi
}

page_take_dump() { # DUMP
  PAGE_DUMP=$1
  # The first window of the output (a chained click may come before it).
  local window
  window=$(printf '%s\n' "$PAGE_DUMP" | grep -m1 '^WINDOW ')
  PAGE_HWND=$(printf '%s\n' "$window" | sed -n 's/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
  PAGE_RECT=$(printf '%s\n' "$window" | sed -n 's/^WINDOW .* rect=\([-0-9,]*\) .*/\1/p')
  PAGE_TEMPLATE=$(printf '%s\n' "$PAGE_DUMP" | sed -n 's/^PAGE template=//p')
}

# Waits for the next page of the installer (a dialog with its caption other
# than the one just left) and checks its template. NAME names the screenshot;
# further arguments go to the robot. The dump stays in PAGE_DUMP.
page_wait() { # NAME TEMPLATE [ROBOT ARGS...]
  local name=$1 template=$2 out
  shift 2
  local args=(page --timeout 30000)
  [ -n "$PAGE_LEFT" ] && args+=(--not-hwnd "$PAGE_LEFT")
  out=$(e2e_robot "${args[@]}" "$@")
  page_take_dump "$out"
  if [ -z "$PAGE_HWND" ]; then
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    e2e_fail "no page came up (wanted $name, template $template)"
    return 1
  fi
  PAGE_TRAIL="$PAGE_TRAIL $name"
  e2e_log "page $name: $PAGE_TEMPLATE $PAGE_HWND"
  if [ "$PAGE_TEMPLATE" != "$template" ]; then
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    e2e_fail "wanted the $name page ($template), got a $PAGE_TEMPLATE window"
    return 1
  fi
  # The page has answered every text request of the dump, so it is drawn.
  page_screenshot "$name"
}

# Presses a button of the page in hand (by control id) and lets the page go.
page_press() { # ID
  local out
  out=$(e2e_robot click --hwnd "$PAGE_HWND" --id "$1" --timeout 5000)
  printf '%s\n' "$out" | sed 's/^/robot: /' >&2
  printf '%s\n' "$out" | grep -q '^CLICKED ' || { e2e_fail "could not press $1 on the $PAGE_TEMPLATE page"; return 1; }
  case $1 in 102 | 103 | 1) PAGE_LEFT=$PAGE_HWND ;; esac
}
page_next() { page_press 103; }
page_back() { page_press 102; }

# Re-reads the page in hand (after a change made on it).
page_refresh() {
  local out
  out=$(e2e_robot page --hwnd "$PAGE_HWND" --timeout 5000)
  page_take_dump "$out"
  [ -n "$PAGE_HWND" ] || { e2e_fail "the page went away"; return 1; }
}

# Presses Tab on the page in hand until control ID has the keyboard focus
# (at most 8 times), and re-reads the page.
page_tab_to() { # ID
  local focus presses=0
  while focus=$(printf '%s\n' "$PAGE_DUMP" | sed -n 's/^FOCUS id=//p'); [ "$focus" != "$1" ]; do
    [ "$presses" -lt 8 ] || { e2e_fail "$PAGE_TEMPLATE page: Tab brings no focus to $1 (it is on $focus)"; return 1; }
    e2e_robot key --hwnd "$PAGE_HWND" --key tab | grep -q '^KEY ' ||
      { e2e_fail "$PAGE_TEMPLATE page: Tab could not be pressed"; return 1; }
    presses=$((presses + 1))
    page_refresh || return 1
  done
}

# Checks that no further page comes up within a moment (the sequence skipped
# something, or ended).
page_expect_no_page() { # WHAT MS
  local out
  if out=$(e2e_robot page --timeout "${2:-1500}" ${PAGE_LEFT:+--not-hwnd "$PAGE_LEFT"}); then
    printf '%s\n' "$out" | sed 's/^/robot: /' >&2
    e2e_fail "$1: a page came up"
    return 1
  fi
}

# ---------------------------------------------------------------- the pages

# Each check_* function waits for its page, checks every text and button and
# keeps a screenshot. It leaves the page up; the case presses a button.

check_welcome() {
  page_wait welcome INSTALLBACKNEXT || return 1
  page_expect_text 104 "$TEXT_WELCOME" || return 1
  page_expect_frame_buttons 0 1
}

check_admin_notice() {
  page_wait admin-notice INSTALLBACKNEXT || return 1
  page_expect_text 104 "$TEXT_ADMIN_NOTICE" || return 1
  page_expect_frame_buttons 1 1
}

# The licence page: the question, the whole agreement (the file the stub
# carries, resources/license.txt), Accept, Save as the default button, Cancel,
# and no Back or Next.
check_licence() {
  local want got
  page_wait licence INSTALLLICENSE || return 1
  got=$(printf '%s\n' "$PAGE_DUMP" | grep "^CONTROL .* id=65535 class=Static " | sed 's/^[^=]*=.* text=//')
  [ "$got" = "$(robot_escape "$TEXT_LICENCE_QUESTION")" ] ||
    { e2e_fail "licence page question: [$got]"; return 1; }
  want=$(robot_escape "$(cat "$E2E_LICENCE_FILE"; printf x)")
  want=${want%x}
  got=$(page_text 105)
  [ "$got" = "$want" ] || {
    e2e_fail "licence page: the agreement differs from $E2E_LICENCE_FILE (${#got} escaped characters, wanted ${#want})"
    return 1
  }
  local style
  style=$(page_attr 105 style)
  (((style & 0x804) == 0x804)) || { e2e_fail "the agreement box is not multi-line and read-only (style $style)"; return 1; }
  page_expect_button 1 Accept 1 || return 1
  page_expect_button 123 Save 1 default || return 1
  page_expect_button 2 Cancel 1 || return 1
  if page_has 102 || page_has 103; then
    e2e_fail "the licence page has Back or Next"
    return 1
  fi
}

# The component page with the boxes as wanted: SDK and DLL 0|1, DLL box enabled 0|1.
check_components() { # SDK DLL [DLL_ENABLED]
  page_wait components INSTALLSELECT || return 1
  page_expect_text 130 "$TEXT_COMPONENTS_HEADING" || return 1
  page_expect_text 107 "$TEXT_COMPONENT_SDK" || return 1
  page_expect_attr 107 checked "$1" || return 1
  page_expect_attr 107 enabled 1 || return 1
  page_expect_text 108 "$TEXT_COMPONENT_DLL" || return 1
  page_expect_attr 108 checked "$2" || return 1
  page_expect_attr 108 enabled "${3:-1}" || return 1
  page_expect_attr 109 visible 0 || return 1
  page_expect_text 104 "$TEXT_COMPONENTS_EXPLANATION" || return 1
  page_expect_frame_buttons 1 1
}

# A free-space figure as the folder page prints it, from the host's view of
# the folder behind a drive (bytes available to the user).
host_free_mib() {
  local blocks size
  read -r blocks size < <(stat -f -L -c '%a %S' "$1")
  awk -v b="$blocks" -v s="$size" 'BEGIN { printf "%.3f", b * s / 1048576 }'
}

# The drive list: one entry per fixed drive of the prefix (Wine's drive
# letters are links under dosdevices), in letter order, each with the type
# and the free space (compared with the host's figure, which other programs
# change meanwhile), its letter as item data; the entry of FOLDER's drive
# selected.
check_drive_list() { # FOLDER
  local folder=$1 items letters=() want_letters='' got_letters='' line letter text data host got
  items=$(printf '%s\n' "$PAGE_DUMP" | grep '^ITEM id=100 ')
  for link in "$WINEPREFIX"/dosdevices/?:; do
    [ -d "$link/" ] || continue
    letter=$(basename "$link")
    letter=${letter%:}
    letters+=("${letter^^}")
  done
  want_letters=$(printf '%s\n' "${letters[@]}" | sort | tr -d '\n')
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    text=${line#* text=}
    data=$(printf '%s\n' "${line%% text=*}" | sed -n 's/.* data=\([0-9]*\).*/\1/p')
    if [[ ! "$text" =~ ^Drive\ ([A-Z])\ \\t-\ (Fixed|Remote|Ram\ Disk)\ -\ (([0-9]+\.[0-9]{3})\ MiByte\ available|Insufficient\ Space)$ ]]; then
      e2e_fail "drive list entry [$text]"
      return 1
    fi
    letter=${BASH_REMATCH[1]}
    got=${BASH_REMATCH[4]}
    got_letters="$got_letters$letter"
    [ "$data" = "$(printf '%d' "'$letter")" ] || { e2e_fail "drive $letter: item data $data"; return 1; }
    host=$(host_free_mib "$WINEPREFIX/dosdevices/${letter,,}:/")
    # The Windows 95 line counts at most 2 GiB less one cluster of 32 KiB
    # free (DRIVE_FREE_CAP_MIB, set by a case that presents such a release).
    [ -n "${DRIVE_FREE_CAP_MIB:-}" ] &&
      host=$(awk -v h="$host" -v c="$DRIVE_FREE_CAP_MIB" 'BEGIN { printf "%.3f", h < c ? h : c }')
    if [ -z "$got" ]; then
      awk -v h="$host" -v t="$SAMPLE_TOTAL_BYTES" 'BEGIN { exit !(h * 1048576 < t) }' ||
        { e2e_fail "drive $letter: Insufficient Space, but the host has $host MiB free"; return 1; }
    else
      # Within 1% and 64 MiB of what the host says.
      awk -v h="$host" -v g="$got" 'BEGIN { d = h - g; if (d < 0) d = -d; exit !(d <= 64 + h / 100) }' ||
        { e2e_fail "drive $letter: $got MiB available, the host says $host"; return 1; }
    fi
    case "$line" in *' selected=1 '*) [ "$letter" = "${folder:0:1}" ] ||
      { e2e_fail "drive $letter selected for $folder"; return 1; } ;; *)
      [ "$letter" != "${folder:0:1}" ] || { e2e_fail "drive $letter not selected for $folder"; return 1; } ;;
    esac
  done <<<"$items"
  [ "$got_letters" = "$want_letters" ] ||
    { e2e_fail "drive list letters [$got_letters], the prefix has [$want_letters]"; return 1; }
}

# A folder page: sdk or dll, and the folder it must propose.
check_folder() { # sdk|dll FOLDER
  local which=$1 folder=$2 description
  case $which in
    sdk) description=$TEXT_FOLDER_SDK ;;
    dll) description=$TEXT_FOLDER_DLL ;;
  esac
  page_wait "folder-$which" INSTALLDIRECTORY || return 1
  page_expect_text 104 "$description" || return 1
  local label
  for label in Drive: Folder:; do
    printf '%s\n' "$PAGE_DUMP" | grep -q "^CONTROL .* id=65535 class=Static .* text=$label\$" ||
      { e2e_fail "folder page: no label $label"; return 1; }
  done
  page_expect_text 101 "$folder" || return 1
  check_drive_list "$folder" || return 1
  page_expect_button 112 "$TEXT_BROWSE_FOLDER" 1 || return 1
  page_expect_frame_buttons 1 1
}

check_existing_folder() { # FOLDER
  page_wait existing-folder INSTALLBACKNEXT || return 1
  page_expect_text 104 "$(existing_folder_text "$1")" || return 1
  page_expect_frame_buttons 1 1
}

# A progress page, held still for its screenshot (the robot stops the
# installer's thread until the checks are done). The robot is already
# waiting when the step begins: DUMP is its output. A page that follows at
# once may live only a moment too: with PROGRESS_THEN set (robot arguments
# of a wait for it), the robot that lets the installer go waits for it in
# the same breath (other than this page), and PROGRESS_THEN_OUT keeps what
# it printed.
PROGRESS_THEN=()
PROGRESS_THEN_OUT=''
check_progress_dump() { # NAME CAPTION DUMP
  local name=$1 caption=$2 tid
  page_take_dump "$3"
  tid=$(printf '%s\n' "$3" | sed -n 's/^SUSPENDED tid=\([0-9]*\).*/\1/p')
  if [ -z "$PAGE_HWND" ] || [ -z "$tid" ]; then
    printf '%s\n' "$3" | sed 's/^/robot: /' >&2
    e2e_fail "no $name page was caught"
    return 1
  fi
  PAGE_TRAIL="$PAGE_TRAIL $name"
  local status=0
  page_screenshot "$name" || status=1
  if [ "${#PROGRESS_THEN[@]}" -gt 0 ]; then
    PROGRESS_THEN_OUT=$(e2e_robot resume --tid "$tid" --then "${PROGRESS_THEN[@]}" --not-hwnd "$PAGE_HWND")
  else
    PROGRESS_THEN_OUT=$(e2e_robot resume --tid "$tid")
  fi
  printf '%s\n' "$PROGRESS_THEN_OUT" | grep -q '^RESUMED ' ||
    { e2e_fail "could not resume the installer"; status=1; }
  [ "$status" = 0 ] || return 1
  [ "$PAGE_TEMPLATE" = INSTALLFILES ] || { e2e_fail "$name: a $PAGE_TEMPLATE page"; return 1; }
  page_expect_text 104 "$caption" || return 1
  page_expect_button 102 Back 0 || return 1
  page_expect_button 103 Next 0 default || return 1
  page_expect_button 2 Cancel 1 || return 1
  [ "$(printf '%s\n' "$PAGE_DUMP" | grep -c '^CONTROL .* class=msctls_progress32 ')" = 2 ] ||
    { e2e_fail "$name: not two progress bars"; return 1; }
  printf '%s\n' "$PAGE_DUMP" | grep -q '^CONTROL .* class=Edit .*' ||
    { e2e_fail "$name: no file name box"; return 1; }
  PAGE_LEFT=$PAGE_HWND
}

# Presses Next on the page in hand and catches the progress page that
# follows, checking it.
next_to_progress() { # NAME CAPTION
  local out
  out=$(e2e_robot click --hwnd "$PAGE_HWND" --id 103 --timeout 5000 \
    --then page --template INSTALLFILES --has-id 104 --timeout 30000 --suspend 1)
  PAGE_LEFT=$PAGE_HWND
  check_progress_dump "$1" "$2" "$out"
}

# The program group's progress page comes by itself after the extraction.
catch_progress() { # NAME CAPTION
  local out
  out=$(e2e_robot page --template INSTALLFILES --has-id 104 --not-hwnd "$PAGE_LEFT" --timeout 30000 --suspend 1)
  check_progress_dump "$1" "$2" "$out"
}

check_notes() {
  page_wait notes INSTALLREADME || return 1
  page_expect_text 104 "$TEXT_NOTES" || return 1
  page_expect_button 112 "$TEXT_BROWSE_NOTES" 1 || return 1
  page_expect_frame_buttons 0 1
}

check_closing_notice() {
  local got head tail
  page_wait closing-notice INSTALLBACKNEXT || return 1
  got=$(page_text 104)
  head=$(robot_escape "$TEXT_CLOSING_HEAD")
  tail=$(robot_escape "$TEXT_CLOSING_TAIL")
  [[ "$got" == "$head"* && "$got" == *"$tail" ]] || { e2e_fail "closing notice: [$got]"; return 1; }
  local address=${got#"$head"}
  address=${address%"$tail"}
  [[ -n "$address" && "$address" != *' '* && "$address" != *"\\"* ]] ||
    { e2e_fail "closing notice: web address [$address]"; return 1; }
  page_expect_frame_buttons 0 1
}

# The last message of a completed installation; OK ends the process.
check_install_complete() {
  page_wait install-complete MESSAGEBOX || return 1
  local out
  out=$(e2e_robot message --hwnd "$PAGE_HWND" --timeout 5000)
  [ "$(printf '%s\n' "$out" | sed -n 's/^MESSAGE text=//p')" = "$TEXT_COMPLETE" ] ||
    { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "wanted [$TEXT_COMPLETE]"; return 1; }
  page_press 1
}

# A message box over the page in hand: checks its TEXT, keeps its screenshot,
# answers ANSWER (the button's text); the page stays in hand.
answer_box() { # NAME TEXT ANSWER
  local out box want
  want=$(robot_escape "$2")
  out=$(e2e_robot message --has-button "$3" --not-hwnd "$PAGE_HWND" --timeout 30000)
  [ "$(printf '%s\n' "$out" | sed -n 's/^MESSAGE text=//p')" = "$want" ] ||
    { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "$1: wanted [$want]"; return 1; }
  box=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW hwnd=\([^ ]*\) .*/\1/p')
  local saved_rect=$PAGE_RECT
  PAGE_RECT=$(printf '%s\n' "$out" | sed -n '1s/^WINDOW .* rect=\([-0-9,]*\) .*/\1/p')
  page_screenshot "$1" || return 1
  PAGE_RECT=$saved_rect
  out=$(e2e_robot click --hwnd "$box" --button "$3" --then wait-gone --hwnd "$box" --timeout 10000)
  printf '%s\n' "$out" | grep -q '^GONE' || { printf '%s\n' "$out" | sed 's/^/robot: /' >&2; e2e_fail "could not answer $3"; return 1; }
}

# "Terminate installation?" over the page in hand, answered with ANSWER (Yes or No).
answer_terminate() { answer_box "$1" "$TEXT_TERMINATE" "$2"; } # NAME ANSWER
