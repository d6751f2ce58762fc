#!/usr/bin/env bash
# The shell-link round trip under Wine with the stub's DLL-search restriction:
# linkcheck.exe writes a shortcut through the shell's link object, reads it
# back, lets the own-name search number a second one, and checks that COM is
# left uninitialised; probe_dll.dll beside it shows that the restriction is
# in force (it loads without the restriction and not with it). Then the
# program group step runs on a private Programs menu.
#
#   linkcheck.sh [--state STATEFILE] LINKCHECK.EXE PROBE_DLL.DLL
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/wine-e2e.sh
. "$here/../../../scripts/wine-e2e.sh"

state=''
if [ "${1:-}" = --state ]; then
  state=$2
  shift 2
fi
exe=${1:-} probe=${2:-}
for file in "$exe" "$probe"; do
  [ -n "$file" ] && [ -f "$file" ] || { e2e_fail "missing $file (preset win64)"; exit 1; }
done

if [ -n "$state" ]; then
  e2e_attach "$state" || exit 1
else
  e2e_start_owned || exit 1
fi

dir="$WINEPREFIX/drive_c/e2e/linkcheck"
rm -rf "$dir"
mkdir -p "$dir/work/one/work" || exit 1
cp "$exe" "$dir/linkcheck.exe" && cp "$probe" "$dir/probe_dll.dll" || exit 1

# A crash would leave Wine's debugger waiting: bounded in time.
run() { (cd "$dir" && timeout 60 wine 'C:\e2e\linkcheck\linkcheck.exe' "$@" </dev/null 2>/dev/null | tr -d '\r'); }

failed=0
expect() {  # expect OUTPUT KEY VALUE
  local got
  got=$(printf '%s\n' "$1" | sed -n "s/^$2=//p")
  if [ "$got" != "$3" ]; then
    e2e_fail "$2: got '$got', want '$3'"
    failed=1
  fi
}

unrestricted=$(run probe 'C:\e2e\linkcheck\work')
printf '%s\n' "$unrestricted"
expect "$unrestricted" probe_loads 1

out=$(run check 'C:\e2e\linkcheck\work')
printf '%s\n' "$out"
expect "$out" restricted 1
expect "$out" probe_loads 0
expect "$out" write 0
expect "$out" target 'C:\e2e\linkcheck\work\tool.exe'
expect "$out" folder 'C:\e2e\linkcheck\work\one\work'
expect "$out" made 1
expect "$out" made_name 'Notes (2).lnk'
expect "$out" numbered_folder 'C:\Other\work'
expect "$out" com_was_uninitialised 1
for key in common_programs program_files; do
  value=$(printf '%s\n' "$out" | sed -n "s/^$key=//p")
  case "$value" in
    [A-Za-z]:\\*) ;;
    *) e2e_fail "$key: got '$value', want a folder"; failed=1 ;;
  esac
done
[ -f "$dir/work/Notes.lnk" ] && [ -f "$dir/work/Notes (2).lnk" ] || { e2e_fail "shortcut files missing"; failed=1; }

# The program group step on a private Programs menu: 19 shortcuts working in
# the installation folder, one group line and 19 name/title pairs, no warning.
mkdir -p "$dir/grp" || exit 1
group=$(run group 'C:\e2e\linkcheck\grp')
printf '%s\n' "$group"
expect "$group" group_result 103
expect "$group" links 19
expect "$group" message ''
manual='link=KESTO Reference Manual.lnk|C:\e2e\linkcheck\grp\KESTO\doc\KESTO.HTM|C:\e2e\linkcheck\grp\KESTO'
printf '%s\n' "$group" | grep -qxF "$manual" || { e2e_fail "the manual's shortcut is not $manual"; failed=1; }
others=$(printf '%s\n' "$group" | grep '^link=' | grep -v 'Reference Manual' | grep -vc '|C:\\e2e\\linkcheck\\grp\\KESTO$')
[ "$others" = 0 ] || { e2e_fail "$others shortcuts work elsewhere"; failed=1; }
record="$dir/grp/KESTO/install.ini"
if [ -f "$record" ]; then
  expect "$(tr -d '\r' <"$record" | sort | uniq -c | sed 's/^ *//')" '1 desktop.program.group' 'DRAV Imaging'
  [ "$(grep -c '^desktop.program.group.name=' "$record")" = 19 ] &&
    [ "$(grep -c '^desktop.program.group.title=.*\.lnk.$' "$record")" = 19 ] ||
    { e2e_fail "install.ini lacks 19 name/title pairs"; failed=1; }
else
  e2e_fail "no install.ini"
  failed=1
fi
[ "$failed" = 0 ] && e2e_log "link round trip under the DLL restriction: ok"
exit "$failed"
