#!/bin/sh
# mkdist benchmarks, whole processes, all in the same run on the same corpus:
#   - mkdist build throughput (walk, read, pack, write the installer);
#   - mkdist extract of that installer, against lhasa extracting the same files
#     from an -lh5- LHA archive made by mklzh (our encoder, so both unpack
#     comparable streams);
#   - mkdist verify (every checksum and decode, nothing written).
#
#   bench/run-mkdist-bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR holds bin/mkdist and bin/mklzh (default build/native); WORK_DIR
# (default /tmp/mkdist-bench) gets the corpus (bench/make-corpus.sh) and the
# outputs. Each figure is the best of REPEAT runs (default 3), wall time and
# the child's CPU time (user + system; steadier on a busy machine).
# Prints a table; asserts nothing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/native}
work=${2:-/tmp/mkdist-bench}
mkdist=$build/bin/mkdist
mklzh=$build/bin/mklzh
for tool in "$mkdist" "$mklzh"; do
  [ -x "$tool" ] || { echo "missing $tool (cmake --build $build --target mkdist mklzh)" >&2; exit 2; }
done
command -v lhasa >/dev/null || { echo "missing lhasa (apt-get install lhasa)" >&2; exit 2; }
mkdir -p "$work"
[ -d "$work/corpus" ] || "$here/make-corpus.sh" "$work/corpus" >/dev/null

exec python3 - "$mkdist" "$mklzh" "$work" "${REPEAT:-3}" <<'PY'
import os, resource, shutil, struct, subprocess, sys, time

mkdist, mklzh, work, repeat = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
corpus = os.path.join(work, "corpus")
files = [os.path.join(d, n) for d, _, ns in os.walk(corpus) for n in ns]
total = sum(os.path.getsize(p) for p in files)
mb = total / 1e6

stub = os.path.join(work, "stub.exe")
image = bytearray(1500); image[0:2] = b"MZ"; image[0x3C:0x40] = struct.pack("<I", 0x40); image[0x40:0x44] = b"PE\0\0"
open(stub, "wb").write(image)
installer = os.path.join(work, "setup.exe")
archive = os.path.join(work, "corpus.lzh")

def cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

def best(args, before=None, cwd=None):
    """(best wall seconds, best CPU seconds) of the child process."""
    walls, cpus = [], []
    for _ in range(repeat):
        if before: before()
        start, start_cpu = time.perf_counter(), cpu()
        subprocess.run(args, check=True, cwd=cwd, stdout=subprocess.DEVNULL)
        walls.append(time.perf_counter() - start)
        cpus.append(cpu() - start_cpu)
    return min(walls), min(cpus)

def fresh(path):
    def make():
        if os.path.exists(path):
            for d, ds, fs in os.walk(path):
                for n in ds + fs: os.chmod(os.path.join(d, n), 0o755)
            shutil.rmtree(path)
        os.makedirs(path)
    return make

rows = []
t = best([mkdist, "build", "-o", installer, "--product", "BENCH", "--version", "1", "--platform", "x",
          "--board", "b", "--build-time", "1", "--stub", stub, "--folder", f"0={corpus}"])
rows.append(("mkdist build", t, os.path.getsize(installer)))
t = best([mklzh, archive, corpus])
rows.append(("mklzh (LHA archive, same encoder)", t, os.path.getsize(archive)))
out_m = os.path.join(work, "out-mkdist")
t = best([mkdist, "extract", installer, "--no-progress", "--folder", f"0={out_m}"], before=fresh(out_m))
rows.append(("mkdist extract", t, None))
out_l = os.path.join(work, "out-lhasa")
t = best(["lhasa", "xq", archive], before=fresh(out_l), cwd=out_l)
rows.append(("lhasa xq (same files, -lh5-)", t, None))
t = best([mkdist, "verify", installer])
rows.append(("mkdist verify (no writes)", t, None))

same = subprocess.run(["diff", "-r", corpus, out_m], stdout=subprocess.DEVNULL).returncode == 0
same_l = subprocess.run(["diff", "-r", corpus, out_l], stdout=subprocess.DEVNULL).returncode == 0
print(f"corpus: {len(files)} files, {mb:.1f} MB; best of {repeat} runs of the whole process; "
      f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs")
print(f"{'task':38} {'wall s':>8} {'MB/s':>8} {'CPU s':>8} {'MB/CPU s':>9} {'output bytes':>14}")
for name, (wall, cpu_s), size in rows:
    print(f"{name:38} {wall:8.3f} {mb / wall:8.1f} {cpu_s:8.3f} {mb / max(cpu_s, 1e-9):9.1f} "
          f"{size if size is not None else '':>14}")
print(f"mkdist extract equals corpus: {same}; lhasa extract equals corpus: {same_l}")
PY
