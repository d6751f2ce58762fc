#!/usr/bin/env bash
# Sets up the 32-bit route of the end-to-end tests: Debian's own 32-bit Wine
# (wine32 and libwine for i386, the same version as the host's wine64) run
# under user-mode QEMU, since this machine's kernels run no 32-bit code. All
# of it lands in one private folder with its own apt state: nothing is
# installed system-wide, no foreign architecture is added to the host's dpkg.
#
#   scripts/setup-wine32.sh [DIR]     (default: build/wine32; run as root)
#
# DIR/bin then holds `wine`, `wineserver` and `wineboot` for the route; the
# harness puts it first in PATH (E2E_ROUTE=win32). Quick when done: a stamp
# names the host's Wine version and this script's contents. The archives are
# the ones this machine already uses (its deb822 sources for bookworm), with
# bookworm-backports added to the private state for qemu-user (7.2 from
# bookworm ignores MAP_FIXED_NOREPLACE, and every Wine process then takes
# minutes to start). Exits non-zero when the route cannot be made (e.g. no
# network to the archive); the 32-bit cases then fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/wine32}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

host_wine=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null) ||
  { echo "setup-wine32: the host's wine64 is not installed (scripts/setup-deps.sh)" >&2; exit 1; }
wineserver=/usr/lib/wine/wineserver64
stamp="wine $host_wine; $(sha256sum <"$0" | cut -c1-16)"
if [ -f "$dir/ready" ] && [ "$(cat "$dir/ready")" = "$stamp" ]; then
  exit 0
fi
[ "$(id -u)" = 0 ] || { echo "setup-wine32: run as root (ldconfig -r)" >&2; exit 1; }
started=$SECONDS
rm -f "$dir/ready"

# ---------------------------------------------------------------- private apt states

# The host's deb822 stanzas whose suites match SUITE_RE, with the suites
# replaced by SUITES (or the matching ones kept when SUITES is empty) and
# the architecture set to ARCH. Comments and disabled stanzas are left out.
sources_for() { # SUITE_RE SUITES ARCH
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v RS= -v re="$1" -v replace="$2" -v arch="$3" '
      {
        n = split($0, lines, "\n"); body = ""; suites = ""; enabled = 1; deb = 0
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (line ~ /^#/) continue
          if (line ~ /^Enabled:[ \t]*no/) enabled = 0
          if (line ~ /^Types:(.*[ \t])?deb([ \t]|$)/) deb = 1
          if (line ~ /^Types:/) { body = body "Types: deb\n"; continue }
          if (line ~ /^Architectures:/) continue
          if (line ~ /^Suites:/) {
            m = split(substr(line, 8), words, /[ \t]+/)
            for (k = 1; k <= m; k++) if (words[k] ~ re) suites = suites " " words[k]
            continue
          }
          body = body line "\n"
        }
        if (!enabled || !deb || suites == "") next
        if (replace != "") suites = " " replace
        printf "%sSuites:%s\nArchitectures: %s\n\n", body, suites, arch
      }' "$file"
  done
}

# apt-get/apt-cache options for the private state STATE with architecture ARCH.
apt_options=()
use_state() { # STATE ARCH
  apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$1/sources"
    -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$1/preferences"
    -o "Dir::State=$1" -o "Dir::State::Lists=$1/lists" -o "Dir::State::status=$1/status"
    -o "Dir::Cache=$1" -o "Dir::Cache::archives=$1/archives"
    -o "APT::Architecture=$2" -o "APT::Architectures=$2"
    -o "pkgCacheGen::Essential=none" -o "Acquire::Languages=none" -o "APT::Sandbox::User=root"
    -o "APT::Get::Assume-Yes=true" -o "quiet=2")
}

make_state() { # STATE SUITE_RE SUITES ARCH
  local state=$1
  mkdir -p "$state/sources" "$state/preferences" "$state/lists/partial" "$state/archives/partial"
  : >"$state/status"
  sources_for "$2" "$3" "$4" >"$state/sources/debian.sources"
  [ -s "$state/sources/debian.sources" ] || {
    echo "setup-wine32: no bookworm entry in /etc/apt/sources.list.d/*.sources" >&2
    exit 1
  }
  use_state "$state" "$4"
  apt-get "${apt_options[@]}" update ||
    { echo "setup-wine32: the archive cannot be reached (apt-get update failed)" >&2; exit 1; }
}

work="$dir/work"
rm -rf "$work"
mkdir -p "$work"

# The i386 packages: Wine at the host's version, what it depends on, and the
# X libraries that libwine only recommends (without them windows are drawn
# differently from the host's Wine).
make_state "$work/apt-i386" '^bookworm(-updates|-security)?$' '' i386
x_libraries=(libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1)
apt-get "${apt_options[@]}" install --download-only --no-install-recommends \
  "wine32=$host_wine" "libwine=$host_wine" "${x_libraries[@]}" ||
  { echo "setup-wine32: could not download Wine $host_wine for i386" >&2; exit 1; }

# qemu-user from bookworm-backports (amd64, statically linked): only its i386 emulator.
make_state "$work/apt-qemu" '^bookworm$' bookworm-backports amd64
(cd "$work/apt-qemu/archives" && apt-get "${apt_options[@]}" download qemu-user/bookworm-backports) ||
  { echo "setup-wine32: could not download qemu-user from bookworm-backports" >&2; exit 1; }

# ---------------------------------------------------------------- the tree

tree="$work/root"
mkdir -p "$tree"
for deb in "$work"/apt-i386/archives/*.deb; do
  dpkg-deb --fsys-tarfile "$deb" |
    tar -x -C "$tree" --exclude='./usr/share/doc' --exclude='./usr/share/man' --exclude='./usr/share/locale'
done
mkdir -p "$work/qemu"
dpkg-deb --fsys-tarfile "$work"/apt-qemu/archives/qemu-user_*.deb | tar -x -C "$work/qemu" ./usr/bin/qemu-i386
mv "$work/qemu/usr/bin/qemu-i386" "$work/qemu-i386"
rm -rf "$work/qemu"

# libwine's post-install step: zlib1.dll from libz-mingw-w64, marked as one of
# Wine's builtin DLLs (the text at offset 64); user32 does not load without it.
zlib_in="$tree/usr/i686-w64-mingw32/lib/zlib1.dll"
zlib_out="$tree/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"
[ -f "$zlib_in" ] || { echo "setup-wine32: no zlib1.dll in libz-mingw-w64" >&2; exit 1; }
{
  head -c 64 "$zlib_in"
  printf 'Wine builtin DLL'
  head -c 16 /dev/zero
  tail -c +97 "$zlib_in"
} >"$zlib_out"

# The tree's own library cache: the i386 loader must find these libraries,
# never whatever 32-bit libraries the host has.
printf '/lib/i386-linux-gnu\n/usr/lib/i386-linux-gnu\n' >"$tree/etc/ld.so.conf"
ldconfig -r "$tree"

# Wine runs its loader again for every new process, by the loader's own path;
# the kernel cannot run it, so a wrapper stands there and hands the real
# loader to the emulator (WINELOADERNOEXEC: no second exec through the
# preloader, which reserves memory that the emulator needs itself).
final_tree="$dir/root"
mv "$tree/usr/lib/wine/wine" "$tree/usr/lib/wine/wine.i386"
cat >"$tree/usr/lib/wine/wine" <<EOF
#!/bin/sh
export WINELOADERNOEXEC=1 QEMU_LD_PREFIX='$final_tree'
exec '$dir/qemu-i386' -0 '$final_tree/usr/lib/wine/wine' '$final_tree/usr/lib/wine/wine.i386' "\$@"
EOF
chmod +x "$tree/usr/lib/wine/wine"

mkdir -p "$work/bin"
cat >"$work/bin/wine" <<EOF
#!/bin/sh
# The 32-bit Wine, with the host's wineserver (the same version speaks the same protocol).
export WINELOADER='$final_tree/usr/lib/wine/wine' WINESERVER='$wineserver'
exec "\$WINELOADER" "\$@"
EOF
printf '#!/bin/sh\nexec %s "$@"\n' "'$wineserver'" >"$work/bin/wineserver"
printf '#!/bin/sh\nexec %s wineboot "$@"\n' "'$dir/bin/wine'" >"$work/bin/wineboot"
chmod +x "$work/bin"/*

# Into place; the downloads and the apt states go.
rm -rf "$dir/root" "$dir/bin" "$dir/qemu-i386"
mv "$tree" "$dir/root"
mv "$work/bin" "$dir/bin"
mv "$work/qemu-i386" "$dir/qemu-i386"
rm -rf "$work"

# The emulator runs the tree's own dynamic loader, which finds every library
# of Wine's Unix side, its X11 driver included, through the tree's cache
# (ntdll.so, which the driver links by name, from its own folder).
unix_dir="$dir/root/usr/lib/i386-linux-gnu/wine/i386-unix"
for library in "$unix_dir/ntdll.so" "$unix_dir/winex11.so"; do
  if ! libraries=$(QEMU_LD_PREFIX="$dir/root" "$dir/qemu-i386" "$dir/root/lib/ld-linux.so.2" --library-path "$unix_dir" --list "$library" 2>&1) ||
    grep -q 'not found' <<<"$libraries"; then
    echo "setup-wine32: $library cannot be loaded:" >&2
    printf '%s\n' "$libraries" >&2
    exit 1
  fi
done
printf '%s\n' "$stamp" >"$dir/ready"
echo "setup-wine32: Wine $host_wine (i386) under $("$dir/qemu-i386" --version | head -1) in $dir," \
  "$(du -sm "$dir" | cut -f1) MB, $((SECONDS - started)) s"
