#!/usr/bin/env bash
# Installing beside NSIS under Wine: five trees (bench/make-install-trees.py),
# each packed as our installer (mkdist, the win64 stub) and as two NSIS 3
# installers (makensis, Target amd64-unicode, SetCompressor zlib and lzma, not
# solid), all installed one after the other in one Wine prefix into an empty
# folder, and every installed tree compared with its source. Asserts nothing.
#
#   bench/run-nsis-bench.sh [--trees sample,small2k,mixed2k,one500m,small20k] [--work DIR] [--no-lzma]
#
# --no-lzma leaves NSIS lzma out (makensis packs 500 MB with lzma in about
# half an hour here).
#
# What is timed:
#   silent ours as NSIS runs: the whole process, start to exit, with no window
#          (`setup.exe /VERYSILENT /ACCEPTLICENSE /DIR=...`, a product file
#          with the welcome, the folder page and the extraction, no program
#          group), against NSIS's `setup.exe /S /D=...`; the process's peak
#          resident set at its exit (/usr/bin/time) for both
#   with pages  ours as a user runs it, the robot answering every page: from
#          the click on Next that starts the extraction to the last file
#          in place ("last file": the latest change time in the installed
#          tree), and to the first page after the progress pages ("steps":
#          the extraction and the sample's program group, as the robot sees
#          the page come); the start-up before the first page (Wine's process
#          start and the installer's check of the whole distribution) is apart
#          ("start"); peak memory: VmHWM while "Install complete." is up
#   "NSIS empty" is an installer with no files, the part of NSIS's time that
#   is Wine's and NSIS's start-up
# Ratios are ours / NSIS zlib.
# Targets: every tree's time at most NSIS zlib's; every peak at most 40 MiB.
#
# Needs the native and win64 builds (scripts/build-all.sh), Wine (the tests'
# packages) and the bench's own packages (scripts/setup-deps.sh
# bench/apt-packages.txt). WORK_DIR (default /tmp/nsis-bench) keeps the trees
# and the NSIS installers (rebuilt when older than their tree or made by
# another script);
# our installers and the prefix are removed at the end.
#
# Measured 2026-12-16 09:07 UTC (Wine 8.0, makensis 3.08, 2 CPUs shared with
# other work, load average 15-18), on main before progress updates by time;
# NSIS empty 0.87 s, 22.5 MiB:
#
# | tree | installer MB: ours / zlib / lzma | ours s: last file / steps (start) | NSIS zlib s | NSIS lzma s | ours/zlib: last file / steps | peak MiB: ours / zlib / lzma | load before |
# |---|---|---|---|---|---|---|---|
# | sample | 4.3 / 3.1 / 2.7 | 10.09 / 20.32 (4.37) | 1.88 | 2.22 | 5.37 / 10.81 | 39.5 / 22.5 / 24.8 | 17.83 18.30 17.92 |
# | small2k | 1.9 / 1.8 / 1.8 | 31.93 / 40.46 (3.86) | 2.31 | 5.72 | 13.82 / 17.52 | 39.7 / 22.5 / 22.7 | 17.71 18.18 17.91 |
# | mixed2k | 74.7 / 70.3 / 46.9 | 39.35 / 47.80 (3.68) | 7.05 | 19.70 | 5.58 / 6.78 | 39.8 / 22.4 / 30.5 | 17.41 17.93 17.85 |
# | one500m | 207.9 / 198.6 / 126.6 | 23.79 / 32.57 (3.64) | 8.76 | 37.62 | 2.72 / 3.72 | 39.7 / 23.8 / 30.5 | 15.08 16.85 17.46 |
#
# small20k: not measured in that run (the script was edited while it ran).
# Targets: time missed on every tree measured; peak met (just).
#
# Measured 2026-12-16 09:57-10:00 UTC (same machine, load average 1-5), on main
# with progress updates by time, --no-lzma, one run per tree; NSIS empty
# 0.16 s, 22.2 MiB:
#
# | tree | files, MB | installer MB: ours / zlib | ours s: last file / steps (start) | NSIS zlib s | ours/zlib: last file / steps | peak MiB: ours / zlib |
# |---|---|---|---|---|---|---|
# | sample | 64, 9.8 | 4.3 / 3.1 | 0.22 / 4.88 (0.56) | 0.31 | 0.71 / 15.74 | 39.4 / 22.6 |
# | small2k | 2000, 4.3 | 2.0 / 1.8 | 1.92 / 6.74 (0.49) | 0.84 | 2.29 / 8.02 | 39.7 / 22.6 |
# | mixed2k | 2000, 200.1 | 74.7 / 70.3 | 2.48 / 7.05 (0.62) | 2.13 | 1.16 / 3.31 | 39.9 / 22.4 |
# | one500m | 1, 500.0 | 207.9 / 198.6 | 1.81 / 6.38 (0.93) | 2.80 | 0.65 / 2.28 | 39.3 / 22.4 |
# | small20k | 20000, 42.8 | 18.4 / 17.4 | 16.62 / 21.18 (0.72) | 7.33 | 2.27 / 2.89 | 42.5 / 23.5 |
#
# Targets, to the last file: time met on sample and one500m, missed on the
# trees of many files; counting the program group, missed on every tree; peak
# met on four trees, missed on small20k.
#
# Measured 2026-12-16 15:36-15:43 UTC (same machine, load average 6-7 from
# other work), on main with the payload read ahead, the installation record
# and the uninstaller; --no-lzma, one run per tree; NSIS empty 0.71 s,
# 22.4 MiB. The "with pages" last-file column of this run counted install.rec
# (rewritten after the program group) and is left out:
#
# | tree | files, MB | installer MB: ours / zlib | silent s: ours / NSIS zlib | ours/zlib silent | silent peak MiB: ours / zlib | with pages s: steps (start) | with pages peak MiB |
# |---|---|---|---|---|---|---|---|
# | small2k | 2000, 4.3 | 2.0 / 1.8 | 1.84 / 1.73 | 1.06 | 32.9 / 22.6 | 12.18 (1.69) | 39.9 |
# | mixed2k | 2000, 200.1 | 74.7 / 70.3 | 3.91 / 4.35 | 0.90 | 33.0 / 22.8 | 12.50 (1.87) | 40.0 |
# | small20k | 20000, 42.8 | 18.4 / 17.4 | 14.95 / 25.51 | 0.59 | 37.0 / 23.3 | 43.37 (2.79) | 44.4 |
#
# Targets, silent (as NSIS runs): time met on mixed2k and small20k, small2k
# 6% over (within this machine's noise at that load, not shown met); peak met
# on every tree. With pages the peak is missed on small20k.
#
# Measured 2026-12-16 16:43-16:53 UTC (same machine), on main at 99832e5,
# --no-lzma, one run per tree; NSIS empty 0.23 s, 22.4 MiB. The load was 1.4-1.7
# for sample and small2k and rose to 3-7 for the others as other work began:
#
# | tree | files, MB | installer MB: ours / zlib | silent s: ours / NSIS zlib | ours/zlib silent | silent peak MiB: ours / zlib | with pages s: last file / steps (start) | ours/zlib: last file | with pages peak MiB | load before |
# |---|---|---|---|---|---|---|---|---|---|
# | sample | 64, 9.8 | 4.4 / 3.1 | 0.53 / 0.29 | 1.83 | 32.8 / 22.6 | 0.20 / 4.99 (0.59) | 0.69 | 39.6 | 1.43 |
# | small2k | 2000, 4.3 | 2.0 / 1.8 | 1.05 / 0.96 | 1.09 | 33.0 / 22.5 | 1.04 / 9.11 (0.54) | 1.08 | 39.9 | 1.69 |
# | mixed2k | 2000, 200.1 | 74.7 / 70.3 | 2.42 / 4.98 | 0.49 | 32.9 / 22.7 | 3.93 / 11.36 (0.87) | 0.79 | 40.0 | 3.00 |
# | one500m | 1, 500.0 | 208.0 / 198.6 | 6.24 / 6.83 | 0.91 | 32.6 / 22.6 | 7.71 / 15.89 (1.95) | 1.13 | 39.6 | 4.42 |
# | small20k | 20000, 42.8 | 18.4 / 17.4 | 31.23 / 22.65 | 1.38 | 37.0 / 23.2 | 47.67 / 56.03 (3.48) | 2.10 | 44.5 | 7.21 |
#
# Targets, silent: met on mixed2k and one500m; missed on the sample (1.83: a
# fixed cost of about a quarter second that NSIS does not have, the files
# themselves take 0.20 s with pages), small2k (1.09, at low load) and small20k
# (1.38 at load 7; 0.59 at load 6-7 in the run before, so not shown either
# way). Peak: met silent on every tree, missed with pages on small20k.
#
# Peak memory with pages on small20k, 2026-12-16 17:14-17:38 UTC (load
# average 5-10 from other work; memory does not depend on it): the installer
# alone (bench_install_ours), its /proc status read once a second (0.3 s
# before) beside it. "During" is VmHWM when the last file is in place,
# "end" the run's peak (the program group and "Install complete." come after
# the files), "anon" RssAnon at the end:
#
# | build | during, MiB | end, MiB | anon at end, MiB |
# |---|---|---|---|
# | main at 99832e5 | 42.7 | 44.5 | 10.5 |
# | written list: DLLs only | 40.6 | 42.3 | 7.7 |
# | + purge notes only indexed names | 40.8 | 42.5 | 7.7 |
# | + record compacted from one block | 39.8 | 41.8 | 7.7 |
#
# small2k, main at 99832e5, same way: during 38.7, end 40.1 and 39.9 (two
# runs), anon 8.1. The
# growth with the file count is gone (anon at the end as for 2,000 files);
# what is left over 40 MiB on small20k comes after the files, with RssAnon
# flat: Wine's shared memory and mapped libraries for the program group's
# windows, not the installer's heap.
#
# small2k after those changes, 2026-12-16 17:56 UTC (load average 7-9),
# --no-lzma, one run; NSIS empty 0.44 s, 22.5 MiB: silent 3.24 s against NSIS
# zlib 4.64 s (0.70), silent peak 32.8 / 22.4 MiB; with pages last file
# 3.66 s, steps 11.38 s (start 1.59), peak 39.7 MiB. At this load the times
# are rough; the memory is not.
#
# Measured 2026-12-16 19:25-19:30 UTC (same machine, load average 1.6-1.9), on
# main at 4886edb, --no-lzma, one run per tree; NSIS empty 0.19 s, 22.6 MiB:
#
# | tree | silent s: ours / NSIS zlib | ours/zlib silent | silent peak MiB | with pages s: last file (start) | with pages peak MiB |
# |---|---|---|---|---|---|
# | sample | 0.44 / 0.26 | 1.69 | 32.7 | 0.19 (0.60) | 39.5 |
# | small2k | 1.10 / 0.93 | 1.18 | 32.7 | 0.85 (0.52) | 39.4 |
# | mixed2k | 1.67 / 2.67 | 0.63 | 32.5 | 1.49 (0.63) | 39.4 |
# | one500m | 2.54 / 3.03 | 0.84 | 32.5 | 1.83 (0.81) | 39.4 |
# | small20k | 5.91 / 6.99 | 0.85 | 34.8 | 7.80 (0.56) | 41.7 |
#
# Where the fixed cost went (a /LOG with time stamps and a relay trace of the
# sample's silent run): about 55 system libraries loaded at start-up, ahead of
# any need, to keep DLLs beside the installer out; the hidden page dialogs
# that an unattended run made and closed at once; and, for a run that shows
# nothing, the background window, the common controls and with them Wine's
# display driver. Since then the libraries are loaded so only where the DLL
# search cannot be restricted, express runs make no page they answer
# themselves, and /VERYSILENT makes no window.
#
# Measured 2026-12-16 20:50-20:54 UTC (same machine, load average 1.1-1.6,
# nothing else running), on main at 31e3114, --no-lzma, one run per tree;
# NSIS empty 0.23 s, 22.4 MiB:
#
# | tree | files, MB | installer MB: ours / zlib | silent s: ours / NSIS zlib | ours/zlib silent | silent peak MiB: ours / zlib | with pages s: last file / steps (start) | ours/zlib: last file | with pages peak MiB | load before |
# |---|---|---|---|---|---|---|---|---|---|
# | sample | 64, 9.8 | 4.4 / 3.1 | 0.21 / 0.33 | 0.64 | 14.2 / 22.6 | 0.15 / 4.83 (0.59) | 0.45 | 30.1 | 1.17 |
# | small2k | 2000, 4.3 | 2.0 / 1.8 | 0.68 / 0.87 | 0.78 | 14.3 / 22.4 | 0.96 / 5.60 (0.49) | 1.10 | 30.0 | 1.13 |
# | mixed2k | 2000, 200.1 | 74.7 / 70.3 | 1.82 / 2.75 | 0.66 | 14.2 / 22.5 | 1.45 / 6.03 (0.46) | 0.53 | 29.9 | 1.25 |
# | one500m | 1, 500.0 | 208.0 / 198.6 | 1.84 / 3.04 | 0.61 | 14.1 / 22.4 | 1.99 / 6.78 (0.69) | 0.65 | 29.8 | 1.61 |
# | small20k | 20000, 42.8 | 18.4 / 17.4 | 7.49 / 7.59 | 0.99 | 16.5 / 23.5 | 7.17 / 12.04 (0.49) | 0.94 | 32.3 | 1.35 |
#
# Targets, silent (as NSIS runs): time met on every tree, small20k only just
# (0.99; NSIS's own time for it ranged 7.2-10.6 s in runs beside ours in the
# next ten minutes, ours 5.6-7.6 s); peak met on every tree, silent and with
# pages. The silent peak fell by about 18 MiB with the libraries no longer
# preloaded and no display driver; with pages, by about 9 MiB. The with-pages
# times include the robot's polling of the installer's windows (every 20 ms),
# which NSIS's silent run does not carry.
set -euo pipefail
bench_root=$(cd "$(dirname "$0")/.." && pwd)
trees=sample,small2k,mixed2k,one500m,small20k
work=/tmp/nsis-bench
compressors=(zlib lzma)
while [ $# -gt 0 ]; do
  case $1 in
    --trees) trees=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --no-lzma) compressors=(zlib); shift ;;
    *) echo "usage: $0 [--trees LIST] [--work DIR] [--no-lzma]" >&2; exit 2 ;;
  esac
done
# shellcheck source=bench/install-bench-lib.sh
. "$bench_root/bench/install-bench-lib.sh"
bench_require_builds
for tool in makensis /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup-deps.sh bench/apt-packages.txt)" >&2; exit 2; }
done
IFS=, read -r -a tree_list <<<"$trees"
mkdir -p "$work/installers"
python3 "$bench_root/bench/make-install-trees.py" "$work/trees" "${tree_list[@]}" >&2

since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# An NSIS installer of TREE (none: no files) with COMPRESSOR, kept while it
# is newer than the tree and made by the same script.
nsis_pack() { # TREE COMPRESSOR OUT
  local tree=$1 out=$3 files='' script
  [ "$tree" = none ] || files="File /r \"$work/trees/$tree/*\""
  script=$(cat <<EOF
Target amd64-unicode
SetCompressor $2
Name "KESTO"
OutFile "$out"
InstallDir "C:\\nsis-bench"
RequestExecutionLevel user
Section
  SetOutPath "\$INSTDIR"
  $files
SectionEnd
EOF
  )
  if [ -f "$out" ] && [ "$script" = "$(cat "$out.nsi" 2>/dev/null)" ] &&
    { [ "$tree" = none ] || [ "$out" -nt "$work/trees/$tree.done" ]; }; then
    return 0
  fi
  printf '%s\n' "$script" >"$out.nsi"
  local started=$EPOCHREALTIME
  makensis -V1 "$out.nsi" >&2
  echo "built $(basename "$out"): $(stat -c %s "$out") bytes in $(since "$started") s" >&2
}

# Runs an installer silently into an empty C:\nsis-bench with the switches
# given, timed as one process from start to exit; sets SILENT_S,
# SILENT_PEAK_KIB; compares the folder with TREE (none: no files; our
# installation's record files left out) and removes it.
silent_install() { # INSTALLER TREE SWITCHES...
  local installer=$1 tree=$2 dir="$WINEPREFIX/drive_c/e2e" name dest="$WINEPREFIX/drive_c/nsis-bench"
  local usage="$E2E_DIR/silent.usage"
  shift 2
  name=$(basename "$installer")
  mkdir -p "$dir" && cp "$installer" "$dir/$name" && rm -rf "$dest" && sync
  bench_wine_session || return 1
  local started=$EPOCHREALTIME
  if ! (cd "$dir" && exec /usr/bin/time -f '%M' -o "$usage" wine "C:\\e2e\\$name" "$@" \
      </dev/null >"$E2E_ARTIFACTS/$name.log" 2>&1); then
    echo "$name: failed (exit code, see $E2E_ARTIFACTS/$name.log)" >&2
    return 1
  fi
  SILENT_S=$(since "$started")
  SILENT_PEAK_KIB=$(tail -1 "$usage")
  e2e_end_case || true  # the harness is not written for errexit
  if [ "$tree" != none ] &&
    ! diff -rq -x install.ini -x install.rec -x uninstall.exe "$work/trees/$tree" "$dest" >&2; then
    echo "$name: the installed tree differs from its source" >&2
    return 1
  fi
  rm -rf "$dest" "${dir:?}/$name"
}
nsis_install() { # INSTALLER TREE
  silent_install "$1" "$2" /S '/D=C:\nsis-bench'
}
# Ours as NSIS runs: no window, no program group (a product file with the
# welcome, the folder and the extraction only).
ours_silent_install() { # INSTALLER TREE
  silent_install "$1" "$2" /VERYSILENT /ACCEPTLICENSE '/DIR=C:\nsis-bench'
}
ours_silent_pack() { # TREE OUT
  local product="$work/installers/$1-ours-silent.toml"
  cat >"$product" <<EOF
[product]
name = "KESTO"
version = "V1"
platform = "for Windows (64-Bit)"
caption = "KESTO Setup"

[texts]
welcome = "Welcome!"

[[folder]]
number = 0
source = "$work/trees/$1"
root = "program-files"
path = "nsis-bench"

[[step]]
kind = "welcome"

[[step]]
kind = "folder"
folder = 0
back = "welcome"

[[step]]
kind = "install-files"

[[step]]
kind = "install-done"
EOF
  "$bench_mkdist" build -q -o "$2" --stub "$bench_stub" --build-time 1700000000 --product-file "$product"
}

ours_install() { # INSTALLER TREE
  rm -f "$WINEPREFIX/drive_c/e2e/setup.exe"
  sync
  bench_install_ours "$1" || { echo "$(basename "$1"): failed" >&2; return 1; }
  # install.ini: the installer's record of the installation, beside the files.
  if ! diff -rq -x install.ini -x install.rec -x uninstall.exe "$work/trees/$2" "$BENCH_FOLDER" >&2; then
    echo "$(basename "$1"): the installed tree differs from its source" >&2
    return 1
  fi
  rm -rf "$BENCH_FOLDER" "$WINEPREFIX/drive_c/e2e/setup.exe"
}

# The installers, before Wine starts.
for tree in "${tree_list[@]}"; do
  started=$EPOCHREALTIME
  bench_at_exit+=("$work/installers/$tree-ours.exe")
  bench_pack_ours "$work/trees/$tree" "$work/installers/$tree-ours.exe"
  bench_at_exit+=("$work/installers/$tree-ours-silent.exe" "$work/installers/$tree-ours-silent.toml")
  ours_silent_pack "$tree" "$work/installers/$tree-ours-silent.exe"
  echo "built $tree-ours.exe: $(stat -c %s "$work/installers/$tree-ours.exe") bytes in $(since "$started") s" >&2
  for compressor in "${compressors[@]}"; do
    nsis_pack "$tree" "$compressor" "$work/installers/$tree-nsis-$compressor.exe"
  done
done
nsis_pack none zlib "$work/installers/empty-nsis-zlib.exe"

bench_wine_start "$work"
echo "$(date -u '+%F %H:%M UTC'); $(wine --version 2>/dev/null); makensis $(makensis -VERSION); $(nproc) CPUs"
nsis_install "$work/installers/empty-nsis-zlib.exe" none
echo "NSIS empty (zlib, no files): ${SILENT_S} s, peak $(bench_mib "$SILENT_PEAK_KIB") MiB"
rows=()
for tree in "${tree_list[@]}"; do
  load=$(bench_load)
  ours_install "$work/installers/$tree-ours.exe" "$tree"
  ours=("$BENCH_LAST_FILE_S" "$BENCH_STEPS_S" "$BENCH_FIRST_PAGE_S" "$(bench_mib "$BENCH_PEAK_KIB")")
  ours_silent_install "$work/installers/$tree-ours-silent.exe" "$tree"
  silent=("$SILENT_S" "$(bench_mib "$SILENT_PEAK_KIB")")
  nsis_install "$work/installers/$tree-nsis-zlib.exe" "$tree"
  zlib=("$SILENT_S" "$(bench_mib "$SILENT_PEAK_KIB")")
  lzma=(- -)
  if [ ${#compressors[@]} = 2 ]; then
    nsis_install "$work/installers/$tree-nsis-lzma.exe" "$tree"
    lzma=("$SILENT_S" "$(bench_mib "$SILENT_PEAK_KIB")")
  fi
  sizes=()
  for kind in ours nsis-zlib nsis-lzma; do
    if [ "$kind" = nsis-lzma ] && [ "${lzma[0]}" = - ]; then
      sizes+=(-)
    else
      sizes+=("$(mb "$(stat -c %s "$work/installers/$tree-$kind.exe")")")
    fi
  done
  files=$(find "$work/trees/$tree" -type f | wc -l)
  bytes=$(du -sb "$work/trees/$tree" | cut -f1)
  row="| $tree | $files, $(mb "$bytes") | ${sizes[0]} / ${sizes[1]} / ${sizes[2]}"
  row+=" | ${silent[0]} / ${zlib[0]} / ${lzma[0]} | $(ratio "${silent[0]}" "${zlib[0]}")"
  row+=" | ${silent[1]} / ${zlib[1]} / ${lzma[1]}"
  row+=" | ${ours[0]} / ${ours[1]} (${ours[2]}) | $(ratio "${ours[0]}" "${zlib[0]}") | ${ours[3]} | $load |"
  echo "$row"
  rows+=("$row")
done
echo
echo "| tree | files, MB | installer MB: ours / zlib / lzma | silent s: ours / NSIS zlib / NSIS lzma | ours/zlib silent | silent peak MiB: ours / zlib / lzma | ours with pages s: last file / steps (start) | ours/zlib: last file | ours with pages peak MiB | load before |"
echo "|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
