#!/usr/bin/env bash
# The registry helpers' round trip under Wine (regcheck.exe, preset win64):
# a key under HKEY_CURRENT_USER created with three subkeys, a number and a
# text set and read back, the subkeys listed, the tree deleted.
#
#   regcheck.sh [--state STATEFILE] REGCHECK.EXE
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/wine-e2e.sh
. "$here/../../../scripts/wine-e2e.sh"

state=''
if [ "${1:-}" = --state ]; then
  state=$2
  shift 2
fi
exe=${1:-}
if [ -z "$exe" ] || [ ! -f "$exe" ]; then
  e2e_fail "missing regcheck.exe '$exe' (preset win64)"
  exit 1
fi
if [ -n "$state" ]; then
  e2e_attach "$state" || exit 1
else
  e2e_start_owned || exit 1
fi

dir="$WINEPREFIX/drive_c/e2e/regcheck"
mkdir -p "$dir" && cp "$exe" "$dir/regcheck.exe" || exit 1
out=$(cd "$dir" && timeout 60 wine 'C:\e2e\regcheck\regcheck.exe' </dev/null 2>/dev/null | tr -d '\r')
printf '%s\n' "$out"
want='exists_before=0
create=1
create_children=111
set_number=1
set_text=1
set_suppressed=0
read_text=C:\Program Files\ZAMO
number=4:0x12345678
list=A,B,C
delete_key_with_children=0
delete_tree=1
exists_after=0
exists_child_after=0'
if [ "$out" != "$want" ]; then
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$out") >&2
  e2e_fail "the registry round trip differs (< wanted, > found)"
  exit 1
fi
e2e_log "registry round trip under HKEY_CURRENT_USER: PASS"
