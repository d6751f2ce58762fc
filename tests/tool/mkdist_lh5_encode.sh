#!/bin/sh
# `mkdist lh5 encode`: files and pipes in both modes decode back to the input
# (through `mkdist lh5 decode`), an input of several of the encoder's buffer
# loads among them, and a fault gives one line naming the file and a non-zero
# exit: a full disk, and the input named as the output (which must survive),
# and a failure leaves an existing output as it was.
#
#   mkdist_lh5_encode.sh MKDIST SOURCE_DIR WORK_DIR
set -eu
mkdist=$1
source_dir=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cat "$source_dir"/src/format/*.cpp "$source_dir"/src/engine/*.cpp "$source_dir"/src/format/*.h "$source_dir"/src/engine/*.h > "$work/in"
: > "$work/empty"
# About 2.7 MB of source and random bytes: the encoder's buffer slides twice.
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do cat "$work/in"; head -c 100000 /dev/urandom; done > "$work/long"
status=0
for input in "$work/in" "$work/empty" "$work/long"; do
  size=$(wc -c < "$input")
  for flag in "" --best; do
    "$mkdist" lh5 encode $flag "$input" "$work/packed"
    "$mkdist" lh5 decode --size "$size" "$work/packed" "$work/back"
    cmp -s "$input" "$work/back" || { echo "FAIL: file round trip ($flag) of $input" >&2; status=1; }
    "$mkdist" lh5 encode $flag - - < "$input" | cmp -s - "$work/packed" ||
      { echo "FAIL: the pipe's stream differs from the file's ($flag)" >&2; status=1; }
  done
done
# Faults: exit code and one line naming the file.
if "$mkdist" lh5 encode "$work/missing" "$work/out" 2>"$work/err"; then
  echo "FAIL: a missing input succeeded" >&2; status=1
fi
[ "$(wc -l < "$work/err")" -eq 1 ] && grep -q "$work/missing" "$work/err" ||
  { echo "FAIL: missing input error: $(cat "$work/err")" >&2; status=1; }
if "$mkdist" lh5 encode "$work/in" "$work/no/such/dir/out" 2>"$work/err"; then
  echo "FAIL: an unwritable output succeeded" >&2; status=1
fi
grep -q "$work/no/such/dir/out" "$work/err" || { echo "FAIL: output error: $(cat "$work/err")" >&2; status=1; }
if [ -w /dev/full ]; then
  if "$mkdist" lh5 encode "$work/long" /dev/full 2>"$work/err"; then
    echo "FAIL: writing to a full device succeeded" >&2; status=1
  fi
  grep -q "/dev/full: write failed" "$work/err" || { echo "FAIL: full device error: $(cat "$work/err")" >&2; status=1; }
fi
# A failure (here: a folder as the input, which opens but cannot be read)
# leaves an existing output as it was.
echo precious > "$work/kept"
if "$mkdist" lh5 encode "$work" "$work/kept" 2>"$work/err"; then
  echo "FAIL: a folder as the input succeeded" >&2; status=1
fi
[ "$(cat "$work/kept")" = precious ] || { echo "FAIL: a failed encode changed the output" >&2; status=1; }
cp "$work/in" "$work/same"
if "$mkdist" lh5 encode "$work/same" "$work/same" 2>"$work/err"; then
  echo "FAIL: the input as the output succeeded" >&2; status=1
fi
cmp -s "$work/in" "$work/same" || { echo "FAIL: the input named as the output was overwritten" >&2; status=1; }
exit $status
