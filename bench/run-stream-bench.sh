#!/bin/sh
# Streaming benchmarks against 7-Zip, peer and ours in one run on the same data:
#   - lh5 decode: `mkdist lh5 decode --crc` of a ~50 MB -lh5- stream against
#     `7zz t` of an LHA archive holding the same stream (mklzh, our encoder);
#   - extract of one ~117 MB file: `mkdist extract` of an installer against
#     `7zz x` of the LHA archive of the same file;
#   - extract of a tree (TREE_MB, default 1000 MB, of the SDK-like corpus
#     repeated): the same pair.
# Each figure: best of REPEAT runs (default 3) of wall time and the child's
# CPU time, and the peak resident memory that /usr/bin/time -v reports. Prints
# a table with ratios peer/ours (above 1: ours is faster); asserts nothing.
#
#   bench/run-stream-bench.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/native}
work=${2:-/tmp/stream-bench}
for tool in "$build/bin/mkdist" "$build/bin/mklzh" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
done
command -v 7zz >/dev/null || { echo "missing 7zz (apt-get install 7zip)" >&2; exit 2; }
mkdir -p "$work"
[ -d "$work/corpus" ] || "$here/make-corpus.sh" "$work/corpus" >/dev/null

exec python3 - "$build/bin/mkdist" "$build/bin/mklzh" "$work" "${REPEAT:-3}" "${TREE_MB:-1000}" <<'PY'
import os, re, shutil, struct, subprocess, sys, time

mkdist, mklzh, work, repeat, tree_mb = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
corpus = os.path.join(work, "corpus")
files = sorted(os.path.join(d, n) for d, _, ns in os.walk(corpus) for n in ns)

def blob(path, size):
    """One file of the corpus's bytes, repeated to size."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    with open(path, "wb") as out:
        left = size
        while left > 0:
            for p in files:
                data = open(p, "rb").read()[:left]
                out.write(data)
                left -= len(data)
                if left == 0:
                    break

def tree(path, megabytes):
    """The corpus copied until the tree holds megabytes."""
    if os.path.isdir(path):
        return
    total, copy = 0, 0
    while total < megabytes * 1_000_000:
        dest = os.path.join(path, f"copy{copy}")
        shutil.copytree(corpus, dest)
        total += sum(os.path.getsize(p) for p in files)
        copy += 1

def stub():
    path = os.path.join(work, "stub.exe")
    image = bytearray(1500); image[0:2] = b"MZ"; image[0x3C:0x40] = struct.pack("<I", 0x40); image[0x40:0x44] = b"PE\0\0"
    open(path, "wb").write(image)
    return path

def build_installer(folder, out):
    if not os.path.exists(out):
        subprocess.run([mkdist, "build", "-o", out, "--product", "B", "--version", "1", "--platform", "x",
                        "--board", "b", "--build-time", "1", "--stub", stub(), "--folder", f"0={folder}"],
                       check=True, stdout=subprocess.DEVNULL)

def build_lzh(inputs, out, cwd):
    if not os.path.exists(out):
        subprocess.run([mklzh, out, *inputs], check=True, cwd=cwd, stdout=subprocess.DEVNULL)

def measure(args, before=None, cwd=None):
    """(best wall s, best CPU s, peak RSS MiB) over repeat runs."""
    walls, cpus, peaks = [], [], []
    for _ in range(repeat):
        if before: before()
        start = time.perf_counter()
        r = subprocess.run(["/usr/bin/time", "-v", *args], cwd=cwd, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        walls.append(time.perf_counter() - start)
        if r.returncode != 0:
            raise SystemExit(f"{' '.join(args)} failed:\n{r.stderr[-2000:]}")
        user = float(re.search(r"User time \(seconds\): ([\d.]+)", r.stderr).group(1))
        system = float(re.search(r"System time \(seconds\): ([\d.]+)", r.stderr).group(1))
        cpus.append(user + system)
        peaks.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1)) / 1024)
    return min(walls), min(cpus), max(peaks)

def fresh(path):
    def make():
        if os.path.exists(path):
            for d, ds, fs in os.walk(path):
                for n in ds + fs: os.chmod(os.path.join(d, n), 0o755)
            shutil.rmtree(path)
        os.makedirs(path)
    return make

rows = []
def pair(task, ours, peer):
    rows.append((task, ours, peer))

# lh5 decode of one ~50 MB member.
one = os.path.join(work, "one50"); os.makedirs(one, exist_ok=True)
data50 = os.path.join(one, "data.bin"); blob(data50, 50_000_000)
raw = os.path.join(work, "data50.lh5")
if not os.path.exists(raw):
    subprocess.run([mkdist, "lh5", "encode", data50, raw], check=True)
lzh50 = os.path.join(work, "data50.lzh"); build_lzh(["data.bin"], lzh50, one)
# The member's CRC-16 as the archive states it (the same one 7zz t checks).
listing = subprocess.run(["7zz", "l", "-slt", lzh50], check=True, capture_output=True, text=True).stdout
crc = int(re.search(r"^CRC = ([0-9A-Fa-f]+)$", listing, re.M).group(1), 16)
pair(f"lh5 decode 50 MB ({os.path.getsize(raw) / 1e6:.1f} MB packed), CRC checked",
     measure([mkdist, "lh5", "decode", "--size", "50000000", "--crc", hex(crc), raw, "/dev/null"]),
     measure(["7zz", "t", lzh50]))

# extract of one 117 MB file.
big = os.path.join(work, "one117"); os.makedirs(big, exist_ok=True)
blob(os.path.join(big, "data.bin"), 117_000_000)
inst117 = os.path.join(work, "setup117.exe"); build_installer(big, inst117)
lzh117 = os.path.join(work, "data117.lzh"); build_lzh(["data.bin"], lzh117, big)
out_m, out_p = os.path.join(work, "out-m"), os.path.join(work, "out-p")
pair("extract one 117 MB file",
     measure([mkdist, "extract", inst117, "--no-progress", "--folder", f"0={out_m}"], before=fresh(out_m)),
     measure(["7zz", "x", "-y", f"-o{out_p}", lzh117], before=fresh(out_p)))

# extract of a tree.
treedir = os.path.join(work, f"tree{tree_mb}")
tree(treedir, tree_mb)
tree_files = sum(len(ns) for _, _, ns in os.walk(treedir))
tree_bytes = sum(os.path.getsize(os.path.join(d, n)) for d, _, ns in os.walk(treedir) for n in ns)
inst_tree = os.path.join(work, f"setup-tree{tree_mb}.exe"); build_installer(treedir, inst_tree)
lzh_tree = os.path.join(work, f"tree{tree_mb}.lzh")
build_lzh(sorted(os.listdir(treedir)), lzh_tree, treedir)
pair(f"extract tree: {tree_files} files, {tree_bytes / 1e6:.0f} MB",
     measure([mkdist, "extract", inst_tree, "--no-progress", "--folder", f"0={out_m}"], before=fresh(out_m)),
     measure(["7zz", "x", "-y", f"-o{out_p}", lzh_tree], before=fresh(out_p)))
same = subprocess.run(["diff", "-r", treedir, out_m], stdout=subprocess.DEVNULL).returncode == 0

print(f"best of {repeat} runs; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs")
print(f"{'task':52} {'ours wall':>9} {'7zz wall':>9} {'ratio':>6} {'ours CPU':>9} {'7zz CPU':>8} {'ratio':>6} "
      f"{'ours MiB':>9} {'7zz MiB':>8}")
for task, (ow, oc, om), (pw, pc, pm) in rows:
    print(f"{task:52} {ow:9.3f} {pw:9.3f} {pw / ow:6.2f} {oc:9.3f} {pc:8.3f} {pc / max(oc, 1e-9):6.2f} "
          f"{om:9.1f} {pm:8.1f}")
print(f"tree extracted by mkdist equals the source: {same}")
PY
