#!/bin/sh
# check-license.sh [FILE]: checks the licence agreement text that the stub
# carries (default resources/license.txt): 7,263 bytes of 7-bit ASCII, the CR LF
# pairs included; 114 lines, each ending in CR LF, none holding another CR or
# LF; the longest line 74 characters, line end not counted; no tab, no other
# control character. Saved through a text-mode stream it grows to 7,377 bytes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
file=${1:-$here/../../resources/license.txt}
python3 - "$file" <<'PYTHON'
import sys

path = sys.argv[1]
data = open(path, "rb").read()
problems = []
if len(data) != 7263:
    problems.append(f"{len(data)} bytes, not 7263")
if not data.endswith(b"\r\n"):
    problems.append("the last line does not end in CR LF")
lines = data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n")
if len(lines) != 114:
    problems.append(f"{len(lines)} lines, not 114")
longest = max((len(line) for line in lines), default=0)
if longest != 74:
    problems.append(f"longest line {longest} characters, not 74")
for number, line in enumerate(lines, 1):
    bad = sorted({b for b in line if b < 0x20 or b > 0x7E})
    if bad:
        problems.append(f"line {number} holds the bytes {bad}")
saved = len(data.replace(b"\n", b"\r\n"))
if saved != 7377:
    problems.append(f"saved through a text-mode stream it would be {saved} bytes, not 7377")
print(f"{path}: {len(data)} bytes, {len(lines)} lines, longest {longest}, saved {saved} bytes")
for problem in problems:
    print("check-license: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PYTHON
