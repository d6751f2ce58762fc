#!/bin/sh
# make_packager_fixture.sh OUTDIR: a packager's own product, made the way
# docs/mkdist.md leads one there. OUTDIR/greeter is the product's tree (the
# same file name in two subfolders, accented names, a time of its own on
# every file); `mkdist init greeter` writes the starter product.toml, which
# is then edited as a packager would (packager/product.diff: the product's
# name, version, caption and folder, a welcome text, the licence page with
# packager/licence.txt, two components with descriptions (the second,
# into Documents, unchecked), the group's name, a second shortcut
# with arguments); `mkdist build` packs it onto the x86_64 stub as
# OUTDIR/out/setup64.exe, and `mkdist verify` checks it. The same product
# with the choice form as its welcome ("Select default installation?") and
# no licence step is OUTDIR/out/setup64-choice.exe.
# MKDIST and STUB64 name the tool and the stub.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ]; then
  echo "usage: make_packager_fixture.sh OUTDIR" >&2
  exit 2
fi
out=$1
mkdist=${MKDIST:-$here/../../build/native/bin/mkdist}
stub=${STUB64:-$here/../../build/win64/bin/setup.exe}
rm -rf "$out"
tree=$out/greeter
mkdir -p "$tree/bin/x86" "$tree/Café"
printf 'MZ the Greeter program\r\n' >"$tree/Greeter.exe"
printf 'MZ hello, 64-bit\r\n' >"$tree/bin/hello.exe"
printf 'MZ hello, 32-bit build\r\n' >"$tree/bin/x86/hello.exe"
printf 'Größe: 42 cm\r\n' >"$tree/Café/Größe.txt"
printf 'Greeter says hello.\r\n' >"$tree/readme.txt"
# Some 40 KB, so that the folder page's figure is not nought.
seq 1 8000 >"$tree/bin/greetings.txt"
# Times an hour apart, so that a file given another's time shows.
seconds=1700000000
for file in Greeter.exe bin/hello.exe bin/x86/hello.exe bin/greetings.txt Café/Größe.txt readme.txt; do
  touch -d "@$seconds" "$tree/$file"
  seconds=$((seconds + 3600))
done
cp "$here/packager/licence.txt" "$out/licence.txt"
cd "$out"
"$mkdist" init greeter
patch -s product.toml "$here/packager/product.diff"
mkdir -p out
"$mkdist" build -q -o out/setup64.exe --stub "$stub" --product-file product.toml
"$mkdist" verify out/setup64.exe
# The choice form keeps the step's name, so every back = "welcome" still
# finds it; without the licence page the defaults lead to no page at all.
sed '0,/^kind = "welcome"$/s//kind = "welcome-choice"\nname = "welcome"/' product.toml |
  awk 'BEGIN { RS = ""; ORS = "\n\n" } !/\nkind = "licence"(\n|$)/' >choice.toml
"$mkdist" build -q -o out/setup64-choice.exe --stub "$stub" --product-file choice.toml
"$mkdist" verify out/setup64-choice.exe
