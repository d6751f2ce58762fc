# The Windows releases as the installer sees them: the demo installed with
# Wine presenting one release to it (its own name, with a per-program Windows
# version), cases release_<version> for the Wine versions below. A 32-bit
# prefix is an x86 machine, so the 32-bit names hold. What each run reads
# back from the running stub: the release's display name and driver folder
# (the driver step's manual instructions: devcon answers "update" with exit
# code 3 on the NT line, and is never run on the Windows 95 line and NT 4.0),
# the release's pair of folder identifiers (the driver folders the extraction
# keeps of the demo's fifteen), the proposed program folder (C:\KESTO on the
# Windows 95 line), the drives' free space (at most 2 GiB on that line), the
# all-users page (none on 95 and 98, where the desktop shortcut still goes
# to the all-users desktop), and the Java page for a runtime too new (95, 98,
# ME and NT 4.0). The case java_old_runtime: the Java page for a runtime too
# old, which only a newer 32-bit Windows shows. The cases sample_nt40 and
# sample_win95: the sample's own pages and group on those releases.
# Sourced by cases.sh after demo_cases.sh; needs --demo (its win32 folder),
# the sample cases --sample.
# shellcheck shell=bash
# shellcheck disable=SC2317  # the case functions are called by name

# version|display name|folder identifiers kept|driver folder of the instructions|line
RELEASES=(
  'win95|Windows 95|Win95|Win95|9x'
  'win98|Windows 98|Win98|Win98|9x'
  'winme|Windows ME|WinME|WinME|9x'
  'nt40|Windows NT||-|nt4'
  'win2k|Windows 2000|Win2K|Win2K|nt'
  'winxp|Windows XP|WinXP WinXP64|WinXP|nt'
  'vista|Windows Vista 32-Bit|WinVS|WinVS|nt'
  'win7|Windows 7 32-Bit|Win7 Win7x64|Win7|nt'
  'win8|Windows 8 32-Bit|Win8 Win8x64|Win8|nt'
  'win10|Windows 10 32-Bit|Win10 Win10x64|Win10|nt'
)
# The identifiers of Vista are WinVS and WinVSx64; the demo's tree names its
# 64-bit folder WinVS64 (the driver step's name), which no identifier matches.

# The driver folders under the installed program folder, sorted, on one line.
installed_driver_folders() { # FOLDER
  (cd "$(host_path "$1")/Drivers" && find . -mindepth 1 -maxdepth 1 -type d ! -name Utility -printf '%P\n') |
    LC_ALL=C sort | paste -sd' '
}

release_run() { # VERSION
  local row version name ids driver line
  for row in "${RELEASES[@]}"; do
    [ "${row%%|*}" = "$1" ] && break
    row=''
  done
  [ -n "$row" ] || { e2e_fail "no release $1"; return 1; }
  IFS='|' read -r version name ids driver line <<<"$row"
  [ "$E2E_ROUTE" = win32 ] || { e2e_fail "the releases are presented to the i686 stub (E2E_ROUTE=win32)"; return 1; }

  local DEMO_FOLDER='' DEMO_ALL_USERS=1 DRIVE_FREE_CAP_MIB='' folder
  [ "$line" = 9x ] && DEMO_FOLDER='C:\KESTO' DRIVE_FREE_CAP_MIB=2047.969
  [ "$version" = win95 ] || [ "$version" = win98 ] && DEMO_ALL_USERS=0
  folder=$(demo_folder)
  demo_reset || return 1
  rm -rf "$(host_path 'C:\KESTO')"
  # A Java runtime on the system, so that the page for a runtime too new
  # offers it (the file is found, never run).
  plant "$(fact windows_folder)\\javaw.exe" 'not a program'
  e2e_windows_version "setup-$version.exe" "$version" || return 1
  E2E_STUB_NAME=setup-$version.exe demo_start setup-demo.exe "${FIND_ONE_BOARD}update-exit 3
" || return 1
  demo_run_to_confirm || return 1
  if [ "$line" != nt ]; then
    page_next || return 1
    check_java_newer_runtime || return 1
  fi
  next_to_progress progress-files "$TEXT_PROGRESS_FILES" || return 1
  case $line in
    nt4) check_notice manual-driver-nt "$TEXT_NT_DRIVER" || return 1 ;;
    9x) check_notice manual-driver "$(manual_driver_text "$name" "$folder" "$driver")" || return 1 ;;
    nt)
      catch_driver_progress || return 1
      check_box driver-error "Can't install SORVI(R) driver (error: -18)$TEXT_DRIVER_ADVICE" || return 1
      check_notice manual-driver "$(manual_driver_text "$name" "$folder" "$driver")" || return 1
      ;;
  esac
  page_next || return 1
  demo_run_to_end Yes No || return 1

  local got want
  got=$(installed_driver_folders "$folder")
  want=$(printf '%s\n' $ids | LC_ALL=C sort | paste -sd' ')
  [ "$got" = "$want" ] || { e2e_fail "$name: driver folders [$got] kept, wanted [$want]"; return 1; }
  e2e_log "$name: driver folders kept: [${got}]"
  # The desktop shortcut: the all-users desktop, whether the all-users page
  # chose it or the release asked nothing.
  [ -f "$(host_path "$(fact common_desktop)\\DRAV.lnk")" ] || { e2e_fail "$name: no DRAV.lnk on the all-users desktop"; return 1; }
  [ ! -e "$(host_path "$(fact user_desktop)\\DRAV.lnk")" ] || { e2e_fail "$name: DRAV.lnk on the user's desktop too"; return 1; }
  if [ "$line" = nt ]; then
    check_devcon_log "[C:\\e2e] <find> <$DEMO_BOARD_ID>
[$folder\\Drivers\\$driver] <update> <zamodrv2.inf> <$DEMO_BOARD_REV>" || return 1
  else
    [ ! -e "$(host_path 'C:\e2e\devcon.log')" ] || { e2e_fail "$name: devcon ran"; return 1; }
  fi
}

# The demo carrying the older Java runtime ("JRE1.3", for the Windows 95 line
# and NT) on a newer 32-bit Windows (the prefix's own): the Java page offers
# it for a dual boot system, names the Java on the system (javaw.exe found),
# and shows the note; the second option leaves the private runtime out. A
# 64-bit Windows shows no page for it.
TEXT_JAVA_OLD_HEADING="DRAV software uses Java technology.  This distribution includes all of the necessary Java technology for Windows 95, 98, ME, and NT.  It will also function under the current Windows 2000, XP, Vista, 7, 8, and 10 - but GUI performance is not optimal.  Please select an option:"
TEXT_JAVA_OLD_DUAL_BOOT="This is a dual boot system. Install the included Java technology; I intend to use it after switching to an older version of Windows."
TEXT_JAVA_OLD_CANCEL="Cancel installation.  I will obtain the DRAV distribution that includes Java technology intended for Windows 2000, XP, Vista, 7, 8, and 10."

case_java_old_runtime() {
  [ "$E2E_ROUTE" = win32 ] || { e2e_fail "the older runtime asks only on 32-bit Windows (E2E_ROUTE=win32)"; return 1; }
  demo_reset || return 1
  plant "$(fact windows_folder)\\javaw.exe" 'not a program'
  demo_start jre13/setup-demo.exe "${FIND_ONE_BOARD}update-exit 0
" || return 1
  demo_run_to_confirm || return 1
  page_next || return 1
  check_java_included java-older-runtime "$TEXT_JAVA_OLD_HEADING" "$TEXT_JAVA_OLD_DUAL_BOOT" \
    "$TEXT_JAVA_OLD_CANCEL" || return 1
  demo_extract with-driver || return 1
  demo_run_to_end No No || return 1
  [ ! -e "$(host_path "$(demo_folder)\\jre")" ] || { e2e_fail "the private Java was installed"; return 1; }
}

# The sample with Wine presenting a release to the i686 stub, for what the
# release changes in the sample's own run: on Windows NT 4.0 no closing
# notice ("Install complete." follows the notes page); on the Windows 95 line
# no administrator notice, the folder C:\KESTO, at most 2 GiB free on a
# drive, and the manual's shortcut made as "Start" with the document's name.
# The group goes into the all-users Programs folder that Wine's shell names
# for every release (a Windows 95 or NT 4.0 of its own would name another,
# or none: the native tests of the group and the special folders cover
# those answers); needs --sample.
sample_release_run() { # VERSION LINE SDK_FOLDER
  local SAMPLE_WINDOWS_LINE=$2 DRIVE_FREE_CAP_MIB='' sdk=$3 dll
  [ "$E2E_ROUTE" = win32 ] || { e2e_fail "the releases are presented to the i686 stub (E2E_ROUTE=win32)"; return 1; }
  [ "$2" = 9x ] && DRIVE_FREE_CAP_MIB=2047.969
  dll=$(default_dll_folder)
  sample_reset || return 1
  e2e_windows_version "setup-$1.exe" "$1" || return 1
  E2E_STUB_NAME=setup-$1.exe sample_start || return 1
  run_default_pages "$sdk" "$dll" || return 1
  run_to_end with-sdk || return 1
  check_default_result "$sdk" "$dll" 1
}

case_sample_nt40() { sample_release_run nt40 nt4 "$(default_sdk_folder)"; }
case_sample_win95() { sample_release_run win95 9x 'C:\KESTO'; }

for release_row in "${RELEASES[@]}"; do
  eval "case_release_${release_row%%|*}() { release_run ${release_row%%|*}; }"
done
unset release_row
