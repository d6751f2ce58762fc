#!/bin/sh
# The -lh5- decode benchmark, side by side with peers on the same data, in one
# run that prints one table. Never part of the tests.
#
#   bench/run-codec-bench.sh [REPEAT]     (default 5; figures are best of REPEAT)
#
# 1. builds codec_bench and mklzh (native preset, release-with-debug-info);
# 2. makes the corpus (bench/make-corpus.sh) once, in build/bench/corpus;
# 3. packs it with our encoder into an LHA archive (mklzh) and, for gzip, into
#    a tar.gz of the same files;
# 4. times: our decoder in-process (codec_bench), and whole processes that
#    decode and CRC-check every member: codec_bench --once, lhasa t, 7zz t;
#    gzip -dc of the tar.gz as the familiar reference. Times are CPU seconds
#    (user + system) of the process, which a shared machine disturbs far less
#    than wall time; wall times are shown too. MB = 10^6 bytes of unpacked data.
set -eu
cd "$(dirname "$0")/.."
repeat=${1:-5}
work=build/bench
mkdir -p "$work"
cmake --preset native >/dev/null
cmake --build build/native -j2 --target codec_bench mklzh >/dev/null
[ -d "$work/corpus" ] || bench/make-corpus.sh "$work/corpus"
rm -f "$work/corpus.lzh" "$work/corpus.tar.gz"
build/native/bin/mklzh "$work/corpus.lzh" "$work/corpus"
tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$work" -cf - corpus | gzip -6 > "$work/corpus.tar.gz"

echo "== in-process: our decoder and CRC-16"
build/native/bin/codec_bench --repeat "$repeat" "$work/corpus.lzh"
echo
echo "== whole processes: decode and check every file of the same corpus"
exec python3 - "$repeat" "$work" <<'PY'
import os, resource, subprocess, sys, time
repeat, work = int(sys.argv[1]), sys.argv[2]
lzh = os.path.join(work, 'corpus.lzh')
tgz = os.path.join(work, 'corpus.tar.gz')
corpus_bytes = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(work, 'corpus')) for f in fs)
tar_bytes = int(subprocess.run('gzip -dc %s | wc -c' % tgz, shell=True, capture_output=True, text=True).stdout)
runs = [
    ('ours (codec_bench --once)', ['build/native/bin/codec_bench', '--once', lzh], corpus_bytes),
    ('lhasa t', ['lhasa', 't', lzh], corpus_bytes),
    ('7zz t', ['7zz', 't', lzh], corpus_bytes),
    ('gzip -dc (tar.gz)', ['gzip', '-dc', tgz], tar_bytes),
]
def measure(cmd):
    best_cpu = best_wall = 1e30
    for _ in range(repeat):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best_cpu, best_wall = min(best_cpu, cpu), min(best_wall, wall)
    return best_cpu, best_wall
print('%-28s %12s %9s %10s %9s %10s' % ('tool', 'bytes', 'CPU s', 'MB/s CPU', 'wall s', 'MB/s wall'))
figures = {}
for name, cmd, size in runs:
    cpu, wall = measure(cmd)
    figures[name] = size / 1e6 / cpu
    print('%-28s %12d %9.3f %10.1f %9.3f %10.1f' % (name, size, cpu, size / 1e6 / cpu, wall, size / 1e6 / wall))
ours = figures['ours (codec_bench --once)']
print('\nours / 7zz: %.2fx   ours / lhasa: %.2fx   (CPU MB/s, whole processes)' %
      (ours / figures['7zz t'], ours / figures['lhasa t']))
print('archive: %s, %d bytes; corpus %d bytes in %d files' % (lzh, os.path.getsize(lzh), corpus_bytes,
      sum(len(fs) for _, _, fs in os.walk(os.path.join(work, 'corpus')))))
PY
