#!/bin/sh
# make_demo_fixtures.sh OUTDIR: the demo distribution for the end-to-end
# cases (samples/demo/make-demo.sh into OUTDIR), and OUTDIR/altered/: the same
# demo packed again after one byte of its x86_64 devcon was changed (its
# length stays), which the stub's driver list must refuse.
# OUTDIR/win32/: the demo with the i686 programs in its tree, packed onto the
# i686 stub (setup-demo.exe, setup-demo-sp.exe), for the cases of the product
# itself in a 32-bit prefix (make-demo.sh leaves the x86_64 tree in OUTDIR);
# under win32/jre13/ the same carrying the older Java runtime "JRE1.3".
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
mkdir -p "$out/altered"
cp -R "$out/tree" "$out/altered/tree"
devcon=$out/altered/tree/program/Drivers/Utility/x86_64/devcon.exe
# The first letter of "DOS mode" in the DOS stub's message, which no Windows
# loader reads.
offset=$(grep -abo 'DOS mode' "$devcon" | head -1 | cut -d: -f1)
printf '!' | dd of="$devcon" bs=1 seek="$offset" conv=notrunc 2>/dev/null
cmp -s "$devcon" "$out/tree/program/Drivers/Utility/x86_64/devcon.exe" && { echo "devcon unchanged" >&2; exit 1; }
"$here/../../samples/demo/make-demo.sh" --repack "$out/altered"

build32=${BUILD32:-$here/../../build/win32}
mkdir -p "$out/win32"
cp -R "$out/tree" "$out/win32/tree"
cp "$build32/bin/drav.exe" "$build32/bin/dravcore.dll" "$build32/bin/dravio.dll" "$out/win32/tree/program/Program/"
find "$out/win32/tree" -exec touch -d @1700000000 {} +
"$here/../../samples/demo/make-demo.sh" --repack "$out/win32"
mkdir -p "$out/win32/jre13"
cp -R "$out/win32/tree" "$out/win32/jre13/tree"
DEMO_JAVA=JRE1.3 "$here/../../samples/demo/make-demo.sh" --repack "$out/win32/jre13"
