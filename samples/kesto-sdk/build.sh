#!/bin/sh
# build.sh OUTDIR: writes the sample KESTO SDK tree into OUTDIR (generate.py)
# and packs it into two installers:
#   OUTDIR/setup.exe    the product's 32-bit stub
#   OUTDIR/setup64.exe  the 64-bit stub (the one that runs under Wine)
#   OUTDIR/setup64-described.exe
#                       the same from the sample's product file (kesto.toml):
#                       it carries its description and installs the same
# The programs default to this source tree's builds; override with
#   MKDIST=path/to/mkdist  STUB32=path/to/setup.exe  STUB64=path/to/setup.exe
set -eu

if [ $# -ne 1 ]; then
  echo "usage: build.sh OUTDIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$1
mkdist=${MKDIST:-$root/build/native/bin/mkdist}
stub32=${STUB32:-$root/build/win32/bin/setup.exe}
stub64=${STUB64:-$root/build/win64/bin/setup.exe}

for program in "$mkdist" "$stub32" "$stub64"; do
  if [ ! -f "$program" ]; then
    echo "build.sh: $program is missing; build it first (scripts/build-all.sh)" >&2
    exit 1
  fi
done

mkdir -p "$out"
python3 "$here/generate.py" "$out"

pack() {
  "$mkdist" build -o "$1" --stub "$2" \
    --product "KESTO" --version "V3.8" \
    --platform "for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)" \
    --board "SORVI(R)" --build-time 1683223344 \
    --folder 0="$out/sdk" --folder 1="$out/dll" \
    --manifest "$out/manifest.txt"
}
pack "$out/setup.exe" "$stub32"
pack "$out/setup64.exe" "$stub64"
"$mkdist" build -q -o "$out/setup64-described.exe" --stub "$stub64" --product-file "$here/kesto.toml" \
  --build-time 1683223344 --folder 0="$out/sdk" --folder 1="$out/dll"
