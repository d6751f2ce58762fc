#!/bin/sh
# mkdist build: wall time and peak memory with one and two packing threads on
# the same tree in the same run, and a file of 4 GiB minus 16 bytes (sparse on
# disk, so only the installer takes space) for the memory bound.
#
#   bench/run-build-bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR holds bin/mkdist (default build/native); WORK_DIR (default
# /tmp/mkdist-build-bench) gets the corpus (bench/make-corpus.sh), a tree of
# COPIES copies of it (default 4, about 180 MB), and the outputs, which are
# removed at the end (the big one is 4 GiB). Each figure is the best of
# REPEAT runs (default 3), measured with /usr/bin/time -v. Prints a table and
# the -j2/-j1 wall-time ratio, with the load average before and after each
# row (the machine may be shared: the ratio means little under load); asserts
# nothing. The big file is packed (zeros, in pieces) since files of any size
# are; PACK_LIMIT=BYTES passes --pack-limit to that build (stored instead).
#
# Measured 2026-12-16 on 2 CPUs shared with other work: -j1 8.59 s, 24.4 MB;
# -j2 7.03 s, 35.1 MB; ratio 0.82 at load average 4.2-4.7 (0.91 cores used by
# -j2, 0.68 by -j1); a second run 0.67 at load 3.8-5.3. The 4 GiB - 16 B file
# packed in 27.3 s with a peak of 6.4 MB.
# On the same machine idle (load average 0.2), BIG=0: -j1 5.17 s, 22.0 MB;
# -j2 2.77 s, 28.9 MB (1.90 cores); ratio 0.54.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/native}
work=${2:-/tmp/mkdist-build-bench}
mkdist=$build/bin/mkdist
[ -x "$mkdist" ] || { echo "missing $mkdist (cmake --build $build --target mkdist)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (apt-get install time)" >&2; exit 2; }
mkdir -p "$work"
[ -d "$work/corpus" ] || "$here/make-corpus.sh" "$work/corpus" >/dev/null

exec python3 - "$mkdist" "$work" "${REPEAT:-3}" "${COPIES:-4}" "${BIG:-1}" "${PACK_LIMIT:-}" <<'PY'
import os, re, shutil, struct, subprocess, sys

mkdist, work, repeat, copies, big = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "1"
pack_limit = ["--pack-limit", sys.argv[6]] if sys.argv[6] else []

def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])
tree = os.path.join(work, "tree")
if not os.path.isdir(tree):
    for n in range(copies):
        shutil.copytree(os.path.join(work, "corpus"), os.path.join(tree, f"copy{n}"))
size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(tree) for f in fs)
stub = os.path.join(work, "stub.exe")
image = bytearray(1500); image[0:2] = b"MZ"; image[0x3C:0x40] = struct.pack("<I", 0x40); image[0x40:0x44] = b"PE\0\0"
open(stub, "wb").write(image)

def timed(args):
    """(wall seconds, CPU seconds, peak RSS MB) of one run under /usr/bin/time -v."""
    result = subprocess.run(["/usr/bin/time", "-v", *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"failed: {' '.join(args)}\n{result.stderr}")
    err = result.stderr
    wall = err.split("Elapsed (wall clock) time (h:mm:ss or m:ss):")[1].split()[0]
    seconds = 0.0
    for part in wall.split(":"):
        seconds = seconds * 60 + float(part)
    user = float(re.search(r"User time \(seconds\): ([\d.]+)", err).group(1))
    system = float(re.search(r"System time \(seconds\): ([\d.]+)", err).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1)) / 1024
    return seconds, user + system, rss

def build(folder, out, *extra):
    return ["--", mkdist, "build", "-q", "-o", out, "--product", "P", "--version", "V", "--platform", "X",
            "--board", "B", "--build-time", "1", "--stub", stub, "--folder", f"0={folder}", *extra][1:]

def best(args):
    runs = [timed(args) for _ in range(repeat)]
    return min(r[0] for r in runs), min(r[1] for r in runs), max(r[2] for r in runs)

out = os.path.join(work, "setup.exe")
print(f"tree: {size / 1e6:.0f} MB; best of {repeat}; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs")
print(f"{'run':34} {'wall s':>8} {'cpu s':>8} {'cores':>6} {'peak MB':>8}   load average before -> after")
rows = {}
for jobs in (1, 2):
    before = load()
    rows[jobs] = best(build(tree, out, f"-j{jobs}"))
    wall, cpu, rss = rows[jobs]
    print(f"{f'build -j{jobs} ({size / 1e6:.0f} MB tree)':34} {wall:8.2f} {cpu:8.2f} {cpu / wall:6.2f} {rss:8.1f}"
          f"   {before} -> {load()}")
print(f"ratio wall -j2 / -j1: {rows[2][0] / rows[1][0]:.2f}  (target <= 0.60); "
      f"cpu -j2 / -j1: {rows[2][1] / rows[1][1]:.2f}")
# "cores" is CPU seconds per wall second: on a machine shared by other
# sessions, the scheduler's per-session share caps it, and with it the gain
# of a second thread.
os.remove(out)

if big:
    folder = os.path.join(work, "big")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "huge.bin")
    with open(path, "wb") as f:
        f.truncate(0xFFFFFFFF - 15)  # sparse: no disk blocks
    before = load()
    wall, cpu, rss = timed(build(folder, out, "-j2", *pack_limit))
    what = "stored" if pack_limit else "packed"
    print(f"{f'build of a 4 GiB - 16 B file, {what}':34} {wall:8.2f} {cpu:8.2f} {cpu / wall:6.2f} {rss:8.1f}"
          f"   {before} -> {load()}")
    os.remove(out)
    os.remove(path)
PY
