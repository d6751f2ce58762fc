#!/bin/sh
# System calls per installed file: `mkdist extract` of an installer (the
# installer's own extraction engine, with its journal, purge and work files)
# against `7zz x` and lhasa's `lha x` of an LHA archive of the same tree
# (mklzh, our encoder), each into an empty folder under `strace -f -c`.
# Prints, per extractor: all calls, the calls that failed (mostly lookups of
# names that do not exist yet: on Windows each such lookup of a name matched
# without regard to letter case costs a search of its folder), and the calls
# that take a path; each per file. Asserts nothing.
#
#   bench/run-calls-bench.sh [TREE] [BUILD_DIR] [WORK_DIR]
#
# TREE is one of bench/make-install-trees.py's (default small2k). BUILD_DIR
# (default build/native) must hold bin/mkdist and bin/mklzh; the stub is taken
# from the win64 build beside it (only its bytes go into the installer).
#
# Measured 2026-12-16 12:20 UTC on small2k (2,000 files in folders of 100),
# strace 6.1, 7-Zip 22.01, lhasa 0.4.0; the counts do not depend on the load.
# "Before" is mkdist at 9446c9a, before entries whose target is free were
# written in place:
#
# | extractor | calls / file | failed / file | path calls / file |
# |---|---|---|---|
# | mkdist extract, before | 13.6 | 3.0 | 7.1 |
# | mkdist extract | 10.6 | 1.0 | 4.1 |
# | 7zz x | 19.1 | 2.0 | 4.0 |
# | lha x | 13.5 | 2.0 | 6.0 |
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-small2k}
build=${2:-$here/../build/native}
work=${3:-/tmp/calls-bench}
stub=$(dirname "$build")/win64/bin/setup.exe
for tool in "$build/bin/mkdist" "$build/bin/mklzh" "$stub"; do
  [ -e "$tool" ] || { echo "missing $tool (scripts/build-all.sh)" >&2; exit 2; }
done
for tool in strace 7zz lha; do
  command -v $tool >/dev/null || { echo "missing $tool (scripts/setup-deps.sh bench/apt-packages.txt)" >&2; exit 2; }
done
mkdir -p "$work"
python3 "$here/make-install-trees.py" "$work/trees" "$tree" >/dev/null
source_tree=$work/trees/$tree
files=$(find "$source_tree" -type f | wc -l)

installer=$work/$tree.exe
archive=$work/$tree.lzh
rm -f "$installer" "$archive"
"$build/bin/mkdist" build -q -o "$installer" --stub "$stub" --product Bench --version 1 --platform x \
  --folder "0=$source_tree"
(cd "$source_tree" && "$build/bin/mklzh" "$archive" .) >/dev/null

# strace's summary: the total line's calls and errors, and the calls of the
# syscalls that take a path.
count() {
  awk -v files="$files" -v name="$1" '
    # Rows: % time, seconds, usecs/call, calls, [errors,] syscall.
    NF == 5 || NF == 6 {
      errors = NF == 6 ? $5 : 0
      if ($NF == "total") { calls = $4; failed = errors }
      if ($NF ~ /^(openat|open|newfstatat|stat|lstat|statx|access|faccessat|faccessat2|rename|renameat|renameat2|unlink|unlinkat|mkdir|mkdirat|rmdir|utimensat|chmod|fchmodat|readlink|readlinkat)$/) path += $4
    }
    END { printf "| %s | %.1f | %.1f | %.1f |\n", name, calls / files, failed / files, path / files }' "$2"
}

run() {
  name=$1
  shift
  out=$work/out
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$out" && strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1)
  count "$name" "$work/strace.txt"
  rm -rf "$out"
}

echo "$tree: $files files; $(date -u '+%Y-%m-%d %H:%M UTC'); $(strace -V | head -1)"
echo
echo "| extractor | calls / file | failed / file | path calls / file |"
echo "|---|---|---|---|"
run "mkdist extract" "$build/bin/mkdist" extract "$installer" --folder "0=$work/out" --no-progress
run "7zz x" 7zz x -y "$archive"
run "lha x" lha x "$archive"
