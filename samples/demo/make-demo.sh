#!/bin/sh
# make-demo.sh OUTDIR: the demo product's distribution, a tree made here from
# this source tree's builds, packed with mkdist onto the stub (setup.exe)
# with the demo's product file (demo.toml, whose sequence runs every optional
# page and step):
#   OUTDIR/tree/program   folder 0: Program\drav.exe and its DLLs, the
#                         frame grabber's driver folders and the stand-in
#                         devcon for both processors (Drivers\Utility\...)
#   OUTDIR/tree/jre       folder 1: the private Java runtime (a placeholder)
#   OUTDIR/tree/settings  folder 2: default settings and the images folder
#   OUTDIR/setup-demo.exe      32-bit stub, i686 programs, Java "JRE1.6"
#   OUTDIR/setup-demo64.exe    64-bit stub (the one that runs under Wine)
#   OUTDIR/setup-demo-sp.exe, setup-demo-sp64.exe
#                         the service pack: no Java runtime carried (an empty
#                         JavaRuntimeText), so the Java page always asks
# make-demo.sh --repack OUTDIR packs OUTDIR/tree again (after it was changed),
# with the Java runtime DEMO_JAVA (default JRE1.6) in setup-demo[64].exe.
# The programs default to this source tree's builds; override with
#   MKDIST=path/to/mkdist  BUILD32=build/win32  BUILD64=build/win64
# and the product file with DEMO_PRODUCT_FILE.
# The product file's driver list vouches for the devcon copies the tree
# carries; both builds make the same bytes (cmake/demo_product.cmake), which
# is checked.
set -eu

repack=0
if [ "${1:-}" = --repack ]; then
  repack=1
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: make-demo.sh [--repack] OUTDIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$1
mkdist=${MKDIST:-$root/build/native/bin/mkdist}
build32=${BUILD32:-$root/build/win32}
build64=${BUILD64:-$root/build/win64}

need() {
  for file in "$@"; do
    if [ ! -f "$file" ]; then
      echo "make-demo.sh: $file is missing; build it first (scripts/build-all.sh)" >&2
      exit 1
    fi
  done
}
need "$mkdist" "$build32/bin/setup.exe" "$build64/bin/setup.exe"

# The tree, with the programs of one processor (i686 or x86_64) in Program\.
make_tree() { # BUILD
  build=$1
  need "$build/bin/drav.exe" "$build/bin/dravcore.dll" "$build/bin/dravio.dll" \
    "$build/demo/devcon/i386/devcon.exe" "$build/demo/devcon/x86_64/devcon.exe"
  for arch in i386 x86_64; do
    if ! cmp -s "$build32/demo/devcon/$arch/devcon.exe" "$build64/demo/devcon/$arch/devcon.exe"; then
      echo "make-demo.sh: the $arch devcon differs between $build32 and $build64" >&2
      exit 1
    fi
  done
  tree=$out/tree
  rm -rf "$tree"
  mkdir -p "$tree/program/Program" "$tree/jre/bin" "$tree/settings/images"
  cp "$build/bin/drav.exe" "$build/bin/dravcore.dll" "$build/bin/dravio.dll" "$tree/program/Program/"
  for arch in i386 x86_64; do
    mkdir -p "$tree/program/Drivers/Utility/$arch"
    cp "$build/demo/devcon/$arch/devcon.exe" "$tree/program/Drivers/Utility/$arch/"
  done
  # A driver folder for every Windows the step knows; the installer keeps
  # only the running one's.
  for folder in Win2K:2 WinXP:2 WinXP64:6 WinVS:2 WinVS64:6 Win7:2 Win7x64:6 Win8:2 Win8x64:6 \
    Win10:2 Win10x64:6 Win11x64:6 Win95:2 Win98:2 WinME:2; do
    name=${folder%:*}
    inf=zamodrv${folder#*:}.inf
    mkdir -p "$tree/program/Drivers/$name"
    # shellcheck disable=SC2016  # the INF's own "$Windows NT$", no expansion
    printf '; SORVI(R) frame grabber driver for %s (demo placeholder)\r\n[Version]\r\nSignature="$Windows NT$"\r\nClass=Media\r\nProvider=%%ZAMO%%\r\n' \
      "$name" >"$tree/program/Drivers/$name/$inf"
  done
  printf 'DRAV demo\r\n\r\nThe main program is Program\\drav.exe; the driver folders hold the\r\nSORVI(R) frame grabber driver for each Windows.\r\n' \
    >"$tree/program/readme.txt"
  printf 'JAVA_VERSION="1.6" (demo placeholder of a private Java runtime)\r\n' >"$tree/jre/release"
  printf 'placeholder\r\n' >"$tree/jre/bin/README.txt"
  printf '[DRAV]\r\nImageFolder=images\r\n' >"$tree/settings/drav.ini"
  printf 'Saved images go here.\r\n' >"$tree/settings/images/README.txt"
  # Reproducible: every file dated at the build time.
  find "$tree" -exec touch -d @1700000000 {} +
}

pack() { # OUT STUB JAVA [--no-jre]
  set -- "$@"
  output=$1 stub=$2 java=$3
  jre="--folder 1=$out/tree/jre"
  [ "${4:-}" = --no-jre ] && jre=''
  # shellcheck disable=SC2086  # jre is one option or none
  "$mkdist" build -q -o "$output" --stub "$stub" --product-file "${DEMO_PRODUCT_FILE:-$here/demo.toml}" \
    --java "$java" --build-time 1700000000 \
    --folder 0="$out/tree/program" $jre --folder 2="$out/tree/settings"
}

mkdir -p "$out"
if [ "$repack" = 1 ]; then
  [ -d "$out/tree/program" ] || { echo "make-demo.sh: no tree in $out to pack again" >&2; exit 1; }
  # The tree holds one processor's programs: the stub of that processor.
  case $(od -An -tx1 -j "$(($(od -An -tu4 -j60 -N4 "$out/tree/program/Program/drav.exe") + 4))" -N2 \
    "$out/tree/program/Program/drav.exe" | tr -d ' \n') in
    4c01) stub=$build32/bin/setup.exe suffix='' ;;
    *) stub=$build64/bin/setup.exe suffix=64 ;;
  esac
  pack "$out/setup-demo$suffix.exe" "$stub" "${DEMO_JAVA:-JRE1.6}"
  pack "$out/setup-demo-sp$suffix.exe" "$stub" '' --no-jre
  exit 0
fi
make_tree "$build32"
pack "$out/setup-demo.exe" "$build32/bin/setup.exe" JRE1.6
pack "$out/setup-demo-sp.exe" "$build32/bin/setup.exe" '' --no-jre
make_tree "$build64"
pack "$out/setup-demo64.exe" "$build64/bin/setup.exe" JRE1.6
pack "$out/setup-demo-sp64.exe" "$build64/bin/setup.exe" '' --no-jre
