#!/bin/sh
# The stubs' static imports, which Windows resolves before any code of ours
# runs: each must be a library that every Windows from XP to 11 takes from
# the system folder whatever lies beside the installer. Those are the
# KnownDLLs common to them all and the libraries that those import
# themselves (loaded with them from the system folder: msvcrt and shlwapi on
# XP). The common controls and the common dialogs are not among them: their
# start-up loads the theme library by name, so the stub loads them itself
# once the DLL search is restricted (shell/dll_search.h).
#
#   stub_imports.sh OBJDUMP STUB...
set -u
objdump=$1
shift
allowed=' advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll '
status=0
for stub in "$@"; do
  names=$("$objdump" -p "$stub" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z') || { echo "$stub: objdump failed"; exit 1; }
  [ -n "$names" ] || { echo "$stub: no imports found"; status=1; continue; }
  for name in $names; do
    case $allowed in
      *" $name "*) echo "$stub: imports $name" ;;
      *) echo "$stub: imports $name, which Windows may take from the installer's folder"; status=1 ;;
    esac
  done
done
exit $status
