#!/bin/sh
# cmake --install puts mkdist and both stubs under a prefix, and the installed
# mkdist finds its stubs relative to itself, also once the prefix has moved.
#   mkdist_install.sh BUILD_DIR STUB_WIN32 STUB_WIN64 WORK_DIR
set -eu
build=$1 stub32=$2 stub64=$3 work=$4
fail() { echo "mkdist_install: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/tree"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/mkdist share/mkdist/setup-win32.exe share/mkdist/setup-win64.exe share/doc/kestosetup/mkdist.md; do
  [ -f "$work/prefix/$file" ] || fail "cmake --install left out $file"
done
if readelf -S "$work/prefix/bin/mkdist" | grep -q '\.symtab'; then fail "the installed mkdist is not stripped"; fi
mv "$work/prefix" "$work/moved"
echo hello >"$work/tree/hello.txt"
mkdist=$work/moved/bin/mkdist
common="--product P --version V --platform X --board B --build-time 1 --folder 0=$work/tree"
# shellcheck disable=SC2086
"$mkdist" build -q -o "$work/a.exe" $common
cmp -s -n "$(stat -c %s "$stub32")" "$stub32" "$work/a.exe" || fail "the default stub is not the installed win32 stub"
# shellcheck disable=SC2086
"$mkdist" build -q -o "$work/b.exe" --stub win64 $common
cmp -s -n "$(stat -c %s "$stub64")" "$stub64" "$work/b.exe" || fail "--stub win64 is not the installed win64 stub"
"$mkdist" verify -q "$work/a.exe"
# A copy with no stubs anywhere near it says where it looked.
cp "$mkdist" "$work/lonely"
if "$work/lonely" build -q -o "$work/c.exe" $common 2>"$work/err"; then fail "built without a stub"; fi
grep -q "no win32 stub found" "$work/err" || fail "unclear message: $(cat "$work/err")"
echo "mkdist_install: ok"
