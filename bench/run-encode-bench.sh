#!/bin/sh
# Encoder benchmark: -lh5- default and best mode beside gzip -9 (ratio) and
# gzip -6 (speed), all in one run over the SDK-like corpus.
#
#   bench/run-encode-bench.sh [BUILD_DIR [CORPUS_DIR]]
#
# BUILD_DIR (default build/native) must hold bin/mkdist and bin/mklzh.
# CORPUS_DIR (default /tmp/kesto-corpus) is made with bench/make-corpus.sh when
# missing. Two views:
#  - per file: mklzh packs every file as its own member (an installer's case);
#    speed is the encoder's own CPU time; besides default and best, the
#    reference mode (the format's first encoders' plain scheme) as yardstick;
#    a classic encoder of the format (jlha, Debian's jlha-utils) packs the same
#    files as the peer to beat; its CPU time includes the Java start-up;
#  - one stream: the corpus files concatenated in path order, packed by
#    `mkdist lh5 encode` and by gzip; speed is the process's CPU time
#    (the machine is shared, so wall time would count others' work).
# Ratios are packed / original bytes. Every packed result is checked: the
# archives with lhasa, the streams by decoding them back.
# GZIP_PER_FILE=1 adds gzip -9 per file (2700 processes: slow).
# Last, peak memory (/usr/bin/time -v) of `mkdist lh5 encode` and of gzip on a
# 50 MB stream (the concatenation repeated): the encoder holds a fixed buffer,
# so its memory does not grow with the input. PER_FILE=0 skips the per-file
# view (the slow part).
#
# Measured 2026-12-16: the 50 MB stream packs in a peak of 5.8 MB (22.9 MB with
# --best; gzip -6 1.9 MB), where reading it whole took 144 MB; the streams are
# byte for byte those of the whole-input encoder, so the ratios are unchanged
# (one stream of the corpus: 0.2716 default, 0.2652 best).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
"$here/../scripts/setup-deps.sh" "$here/apt-packages.txt"
build=${1:-build/native}
corpus=${2:-/tmp/kesto-corpus}
[ -d "$corpus" ] || sh "$here/make-corpus.sh" "$corpus" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec python3 - "$build" "$corpus" "$work" "${GZIP_PER_FILE:-0}" "${PER_FILE:-1}" <<'PY'
import os, re, resource, subprocess, sys

build, corpus, work, gzip_per_file = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'
per_file = sys.argv[5] == '1'
mkdist = os.path.join(build, 'bin', 'mkdist')
mklzh = os.path.join(build, 'bin', 'mklzh')

files = []
for base, dirs, names in os.walk(corpus):
    dirs.sort()
    for n in sorted(names):
        files.append(os.path.join(base, n))
files.sort(key=lambda p: p.encode())
total = sum(os.path.getsize(f) for f in files)
cat = os.path.join(work, 'corpus.cat')
with open(cat, 'wb') as out:
    for f in files:
        out.write(open(f, 'rb').read())

def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime

def run(cmd, stdin=None, stdout=None):
    t0 = child_cpu()
    subprocess.run(cmd, check=True, stdin=stdin, stdout=stdout)
    return child_cpu() - t0

rows = []
print('corpus: %d files, %d bytes (%s)' % (len(files), total, corpus))

# Per file, through LHA archives. 'reference' is the plain scheme of the
# format's first encoders (exhaustive longest match, one-step lazy, blocks of
# an 8 KiB code buffer): the yardstick for the default mode.
for mode in ('reference', 'default', 'best') if per_file else ():
    archive = os.path.join(work, mode + '.lzh')
    flags = {'best': ['--best'], 'reference': ['--reference']}.get(mode, [])
    out = subprocess.run([mklzh, '--stats'] + flags + [archive, corpus], check=True,
                         capture_output=True, text=True).stdout.split()
    packed, secs = int(out[out.index('packed') + 1]), float(out[out.index('encode') + 1])
    subprocess.run(['lhasa', 'tq', archive], check=True)
    rows.append(('per file', 'lh5 ' + mode, packed, secs))

# The classic peer, on the same files (method 5 = -lh5-).
if per_file:
    archive = os.path.join(work, 'classic.lzh')
    names = [os.path.relpath(f, corpus) for f in files]
    t0 = child_cpu()
    subprocess.run(['jlha', 'ao5q2', archive] + names, check=True, cwd=corpus, stdout=subprocess.DEVNULL)
    secs = child_cpu() - t0
    subprocess.run(['lhasa', 'tq', archive], check=True)
    listing = subprocess.run(['lhasa', 'v', archive], check=True, capture_output=True, text=True).stdout
    total_line = next(line for line in listing.splitlines() if line.lstrip().startswith('Total'))
    rows.append(('per file', 'jlha -lh5-', int(total_line.split()[3]), secs))

if gzip_per_file:
    packed = 0
    t0 = child_cpu()
    for f in files:
        packed += len(subprocess.run(['gzip', '-9', '-n', '-c', f], check=True, capture_output=True).stdout)
    rows.append(('per file', 'gzip -9', packed, child_cpu() - t0))

# One stream.
for name, cmd, decode in (
        ('lh5 default', [mkdist, 'lh5', 'encode', cat, '-'], 'lh5'),
        ('lh5 best', [mkdist, 'lh5', 'encode', '--best', cat, '-'], 'lh5'),
        ('gzip -9', ['gzip', '-9', '-n', '-c', cat], 'gzip'),
        ('gzip -6', ['gzip', '-6', '-n', '-c', cat], 'gzip')):
    packed_path = os.path.join(work, 'stream.out')
    with open(packed_path, 'wb') as out:
        secs = run(cmd, stdout=out)
    packed = os.path.getsize(packed_path)
    back = os.path.join(work, 'stream.back')
    if decode == 'lh5':
        subprocess.run([mkdist, 'lh5', 'decode', '--size', str(total), packed_path, back], check=True)
    else:
        with open(back, 'wb') as out:
            subprocess.run(['gzip', '-d', '-c', packed_path], check=True, stdout=out)
    if open(back, 'rb').read() != open(cat, 'rb').read():
        sys.exit('FAIL: %s does not give the corpus back' % name)
    rows.append(('one stream', name, packed, secs))

print('%-10s %-12s %12s %8s %9s %8s' % ('view', 'coder', 'packed', 'ratio', 'cpu s', 'MB/s'))
for view, name, packed, secs in rows:
    print('%-10s %-12s %12d %8.4f %9.2f %8.1f' % (view, name, packed, packed / total, secs,
                                                   total / 1e6 / secs if secs else 0))
def ratio(view, name):
    return next(p for v, n, p, _ in rows if v == view and n == name)
for view in ('per file', 'one stream') if per_file else ('one stream',):
    d, b = ratio(view, 'lh5 default'), ratio(view, 'lh5 best')
    print('%s: best is %.2f%% smaller than default' % (view, 100.0 * (d - b) / d))
if per_file:
    r, d = ratio('per file', 'lh5 reference'), ratio('per file', 'lh5 default')
    print('per file: default is %.2f%% smaller than reference' % (100.0 * (r - d) / r))
    c, b = ratio('per file', 'jlha -lh5-'), ratio('per file', 'lh5 best')
    print('per file: default is %.2f%% and best %.2f%% smaller than the classic jlha' %
          (100.0 * (c - d) / c, 100.0 * (c - b) / c))

# Peak memory on a 50 MB stream.
stream50 = os.path.join(work, 'stream50')
data = open(cat, 'rb').read()
with open(stream50, 'wb') as out:
    left = 50_000_000
    while left > 0:
        out.write(data[:left])
        left -= min(left, len(data))
def peak(cmd):
    """(peak RSS MB, CPU seconds) of cmd, its output to a file."""
    with open(os.path.join(work, 'stream50.out'), 'wb') as out:
        r = subprocess.run(['/usr/bin/time', '-v'] + cmd, stdout=out, stderr=subprocess.PIPE, text=True, check=True)
    rss = int(re.search(r'Maximum resident set size \(kbytes\): (\d+)', r.stderr).group(1)) / 1024
    cpu = sum(float(re.search(r'%s time \(seconds\): ([\d.]+)' % k, r.stderr).group(1)) for k in ('User', 'System'))
    return rss, cpu, os.path.getsize(os.path.join(work, 'stream50.out'))
print('50 MB stream (%d bytes): peak memory' % os.path.getsize(stream50))
print('%-26s %9s %9s %8s' % ('coder', 'peak MB', 'cpu s', 'ratio'))
peaks = {}
for name, cmd in (('mkdist lh5 encode', [mkdist, 'lh5', 'encode', stream50, '-']),
                  ('mkdist lh5 encode --best', [mkdist, 'lh5', 'encode', '--best', stream50, '-']),
                  ('gzip -6', ['gzip', '-6', '-n', '-c', stream50])):
    rss, cpu, size = peak(cmd)
    peaks[name] = rss
    print('%-26s %9.1f %9.2f %8.4f' % (name, rss, cpu, size / 50_000_000))
print('peak memory mkdist lh5 encode / gzip -6: %.1f' % (peaks['mkdist lh5 encode'] / peaks['gzip -6']))
PY
