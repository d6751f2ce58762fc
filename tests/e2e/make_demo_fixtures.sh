#!/bin/sh
# make_demo_fixtures.sh OUTDIR: the demo distribution for the end-to-end
# cases (samples/demo/make-demo.sh into OUTDIR), and OUTDIR/altered/: the same
# demo packed again after one byte of its x86_64 devcon was changed (its
# length stays), with a product file whose driver list still vouches for the
# copy as built, so that the driver step must refuse the one it finds.
# OUTDIR/win32/: the demo with the i686 programs in its tree, packed onto the
# i686 stub (installers setup-demo.exe, setup-demo-sp.exe), for the cases of the product
# itself in a 32-bit prefix (make-demo.sh leaves the x86_64 tree in OUTDIR);
# under win32/jre13/ the same carrying the older Java runtime "JRE1.3", and
# under win32/altered/ the demo with its i386 devcon changed as above.
# MKDIST, BUILD32 and BUILD64 go through to make-demo.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ]; then
  echo "usage: make_demo_fixtures.sh OUTDIR" >&2
  exit 2
fi
out=$1
rm -rf "$out"
"$here/../../samples/demo/make-demo.sh" "$out"
demo=$(cd "$here/../../samples/demo" && pwd)
mkdist=${MKDIST:-$here/../../build/native/bin/mkdist}

# alter DIR ARCH INSTALLER: DIR/altered/, DIR's tree with one byte of its ARCH
# devcon changed, packed with a product file that vouches for the copy as
# INSTALLER (DIR's own) carries it.
alter() {
  dir=$1 arch=$2
  mkdir -p "$dir/altered"
  cp -R "$dir/tree" "$dir/altered/tree"
  devcon=$dir/altered/tree/program/Drivers/Utility/$arch/devcon.exe
  # The first letter of "DOS mode" in the DOS stub's message, which no Windows
  # loader reads.
  offset=$(grep -abo 'DOS mode' "$devcon" | head -1 | cut -d: -f1)
  printf '!' | dd of="$devcon" bs=1 seek="$offset" conv=notrunc 2>/dev/null
  cmp -s "$devcon" "$dir/tree/program/Drivers/Utility/$arch/devcon.exe" && { echo "$arch devcon unchanged" >&2; exit 1; }
  vouched=$("$mkdist" list "$3" |
    sed -n "s/^  driver entry: \\.\\.\\\\Drivers\\\\Utility\\\\$arch\\\\devcon\\.exe = //p")
  [ -n "$vouched" ] || { echo "no vouch for the $arch devcon in the demo's description" >&2; exit 1; }
  # The copy's licence path is made absolute: it lies beside the tree, not the sample.
  sed -e "s|^vouch_for = \"Drivers/Utility/$arch/devcon.exe\"|value = \"$vouched\"|" \
    -e "s|^file = \"\\.\\./\\.\\./|file = \"$demo/../../|" "$demo/demo.toml" >"$dir/altered/demo.toml"
  grep -q "^value = \"$vouched\"" "$dir/altered/demo.toml" || { echo "the altered product file vouches for nothing" >&2; exit 1; }
  DEMO_PRODUCT_FILE=$dir/altered/demo.toml "$here/../../samples/demo/make-demo.sh" --repack "$dir/altered"
}
alter "$out" x86_64 "$out/setup-demo64.exe"

build32=${BUILD32:-$here/../../build/win32}
mkdir -p "$out/win32"
cp -R "$out/tree" "$out/win32/tree"
cp "$build32/bin/drav.exe" "$build32/bin/dravcore.dll" "$build32/bin/dravio.dll" "$out/win32/tree/program/Program/"
find "$out/win32/tree" -exec touch -d @1700000000 {} +
"$here/../../samples/demo/make-demo.sh" --repack "$out/win32"
mkdir -p "$out/win32/jre13"
cp -R "$out/win32/tree" "$out/win32/jre13/tree"
DEMO_JAVA=JRE1.3 "$here/../../samples/demo/make-demo.sh" --repack "$out/win32/jre13"
alter "$out/win32" i386 "$out/win32/setup-demo.exe"
