#!/bin/sh
# Other LHA tools read our -lh5- streams: mklzh packs a table of inputs (in
# both modes), lhasa extracts them and every byte must equal the original;
# 7zz tests the same archives when it is installed. The inputs longer than the
# encoder's buffer (1 MiB + 8.5 KiB) are packed in several loads of it, with
# matches reaching back across each slide.
#
#   lhasa_interop.sh MKLZH SOURCE_DIR WORK_DIR
set -eu
mklzh=$1
source_dir=$2
work=$3
rm -rf "$work"
mkdir -p "$work/in"

python3 - "$work/in" "$source_dir" <<'PY'
import os, random, sys
out, src = sys.argv[1], sys.argv[2]
rng = random.Random(1234)
def put(name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
text = b''.join(rng.choice([b'frame ', b'grabber ', b'library ', b'returns ', b'a ', b'handle\n', b'the '])
                for _ in range(40000))
source = b''
for base, _, files in sorted(os.walk(os.path.join(src, 'src'))):
    for name in sorted(files):
        source += open(os.path.join(base, name), 'rb').read()
unit = bytes(rng.getrandbits(8) for _ in range(8192))
for size in (0, 1, 2, 3, 8191, 8192, 8193, 16385):
    put('zeros_%d' % size, bytes(size))
    put('random_%d' % size, bytes(rng.getrandbits(8) for _ in range(size)))
    put('text_%d' % size, text[:size])
runs = b''.join(bytes([rng.getrandbits(8)]) * rng.randint(1, 700) for _ in range(3000))
put('runs', runs)
put('source', source)
put('far_repeat', (unit * 40)[:300000])          # matches exactly 8192 back
struct = b''.join(((0x1000 + 7 * i) & 0xFFFFFF).to_bytes(4, 'little') + b'\x55\x8b\xec\x90' +
                  bytes([rng.getrandbits(2)]) + b'\0\0\0\xc3\x90\x90\x90' for i in range(20000))
put('structured', struct)
put('mixed_1m', (text[:262144] + bytes(rng.getrandbits(8) for _ in range(262144)) + bytes(262144) +
                 (source * 8)[:262144]))
# Several loads of the encoder's buffer: its size - 1, + 1, and about 2.6
# loads of everything above mixed, with 8 KiB repeats running through the
# slides.
load = 8192 + (1 << 20) + 512
long = b''
while len(long) < 3 * load:
    long += text[:100000] + unit * 3 + source[:150000] + bytes(rng.getrandbits(8) for _ in range(20000)) + runs[:50000]
put('long_minus_1', long[:load - 1])
put('long_plus_1', long[:load + 1])
put('long_2_6', long[:int(2.6 * load)])
PY

status=0
for mode in default best; do
  flag=
  [ "$mode" = best ] && flag=--best
  archive="$work/$mode.lzh"
  "$mklzh" $flag "$archive" "$work/in"
  lhasa xqw="$work/out_$mode" "$archive"
  count=0
  for f in "$work"/in/*; do
    name=$(basename "$f")
    if ! cmp -s "$f" "$work/out_$mode/$name"; then
      echo "FAIL ($mode): lhasa's $name differs from the original" >&2
      status=1
    fi
    count=$((count + 1))
  done
  if command -v 7zz >/dev/null 2>&1; then
    if ! 7zz t "$archive" >"$work/7zz_$mode.txt" 2>&1; then
      echo "FAIL ($mode): 7zz t rejects the archive" >&2
      cat "$work/7zz_$mode.txt" >&2
      status=1
    fi
  fi
  echo "$mode: $count files checked"
done
exit $status
