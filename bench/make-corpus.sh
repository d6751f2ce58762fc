#!/bin/sh
# Builds the codec benchmark corpus: an SDK-like tree of headers, HTML and text
# documents, C sources and shared-library binaries, about 45 MB.
#
#   bench/make-corpus.sh OUTDIR
#
# Deterministic on a given machine: files are picked from /usr/include,
# /usr/share/doc and /usr/lib/x86_64-linux-gnu in byte order of their paths up
# to a byte budget per kind, and the generated texts come from a fixed seed.
# OUTDIR is emptied first. Prints the file count and total size.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1
rm -rf "$out"
mkdir -p "$out"
exec python3 - "$out" <<'PY'
import gzip, os, random, sys

out = sys.argv[1]
MB = 1 << 20

def walk(root):
    paths = []
    for base, dirs, files in os.walk(root):
        dirs.sort()
        for name in files:
            p = os.path.join(base, name)
            if os.path.isfile(p) and not os.path.islink(p):
                paths.append(p)
    return sorted(paths, key=lambda p: p.encode())

# Paths Windows would take for one file (equal ignoring case, or a file where
# a folder is needed): only the first is kept, so the tree can be installed.
taken = set()
def clashes(rel):
    key = rel.lower()
    parts = key.split('/')
    prefixes = ['/'.join(parts[:i]) for i in range(1, len(parts))]
    if key in taken or any(p in taken for p in prefixes) or any(t.startswith(key + '/') for t in taken):
        return True
    taken.add(key)
    return False

def take(kind, paths, budget, max_file, reader=None, rename=None):
    total = 0
    count = 0
    for p in paths:
        try:
            data = reader(p) if reader else open(p, 'rb').read()
        except (OSError, EOFError):
            continue
        if not data or len(data) > max_file:
            continue
        if total + len(data) > budget:
            continue
        rel = rename(p) if rename else p.lstrip('/')
        if clashes(kind + '/' + rel):
            continue
        dest = os.path.join(out, kind, rel)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        with open(dest, 'wb') as f:
            f.write(data)
        total += len(data)
        count += 1
        if total >= budget - 4096:
            break
    return count, total

def gunzip(p):
    with gzip.open(p, 'rb') as f:
        return f.read()

doc = walk('/usr/share/doc')
text_ext = ('.txt', '.md', '.rst', 'README', 'NEWS', 'copyright', 'TODO', 'AUTHORS')
results = []
results.append(take('include', walk('/usr/include'), 14 * MB, 1 * MB))
results.append(take('doc', [p for p in doc if p.endswith(text_ext)], 5 * MB, 1 * MB))
results.append(take('doc-gz', [p for p in doc if p.endswith('.gz') and 'changelog' in p], 4 * MB, 2 * MB,
                    reader=gunzip, rename=lambda p: p.lstrip('/')[:-3]))
results.append(take('html', [p for p in doc if p.endswith(('.html', '.htm', '.css'))], 4 * MB, 1 * MB))
results.append(take('src', [p for p in doc if p.endswith(('.c', '.h', '.cpp', '.pas', '.pp', '.py', '.pl', '.sh'))],
                    3 * MB, 1 * MB))
libs = [p for p in walk('/usr/lib/x86_64-linux-gnu') if '.so' in os.path.basename(p)
        and os.path.dirname(p) == '/usr/lib/x86_64-linux-gnu']
results.append(take('bin', libs, 12 * MB, 3 * MB))

# Generated parts, from a fixed seed: reference pages in HTML, example sources
# and release notes, in the style of an imaging SDK.
rng = random.Random(20261215)
words = ('image frame buffer grabber camera channel pixel format width height stride '
         'device driver board capture trigger exposure gain offset lookup table '
         'callback handle status error timeout memory region window overlay '
         'acquire release open close start stop read write query set get '
         'the a of to in is for with on and when returns value pointer size '
         'number bytes mode flag option default current next previous').split()
def sentence(n):
    s = ' '.join(rng.choice(words) for _ in range(n))
    return s[0].upper() + s[1:] + '.'
funcs = ['Kst%s%s' % (a, b) for a in ('Open', 'Close', 'Get', 'Set', 'Query', 'Start', 'Stop', 'Read', 'Write',
                                        'Alloc', 'Free', 'Copy', 'Map', 'Lock', 'Unlock', 'Wait')
         for b in ('Board', 'Camera', 'Frame', 'Buffer', 'Channel', 'Lut', 'Trigger', 'Region', 'Overlay',
                   'Event', 'Timer', 'Status', 'Gain', 'Offset', 'Format', 'Device')]
gen = 0
def write(rel, text):
    global gen
    dest = os.path.join(out, 'gen', rel)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    data = text.encode('latin-1')
    with open(dest, 'wb') as f:
        f.write(data)
    gen += len(data)
for i, fn in enumerate(funcs):
    args = ', '.join('%s %s' % (rng.choice(('int', 'long', 'void*', 'KST_HANDLE', 'double', 'const char*')),
                                rng.choice(words)) for _ in range(rng.randint(1, 6)))
    page = ['<html><head><title>%s</title><link rel="stylesheet" href="sdk.css"></head><body>' % fn,
            '<h1>%s</h1><pre class="proto">int %s(%s);</pre>' % (fn, fn, args)]
    for _ in range(rng.randint(4, 12)):
        page.append('<p>%s</p>' % ' '.join(sentence(rng.randint(6, 18)) for _ in range(rng.randint(2, 6))))
    page.append('<table border="1"><tr><th>Value</th><th>Meaning</th></tr>')
    for _ in range(rng.randint(3, 10)):
        page.append('<tr><td><code>KST_%s</code></td><td>%s</td></tr>' % (rng.choice(words).upper(), sentence(8)))
    page.append('</table><p><a href="index.html">Contents</a></p></body></html>\n')
    write('html/ref/%s.html' % fn, '\r\n'.join(page))
for i in range(120):
    lines = ['/* Example %d: %s */' % (i, sentence(8)), '#include <stdio.h>', '#include "kesto.h"', '']
    for j in range(rng.randint(4, 14)):
        fn = rng.choice(funcs)
        lines += ['static int Step%d(KST_HANDLE board)' % j, '{', '    int status;',
                  '    /* %s */' % sentence(10)]
        for _ in range(rng.randint(3, 12)):
            lines.append('    status = %s(board, %d, %s);' % (rng.choice(funcs), rng.randint(0, 4096),
                                                             rng.choice(('NULL', 'KST_DEFAULT', '&frame', 'buffer'))))
            lines.append('    if (status != KST_OK) return status;')
        lines += ['    return %s(board);' % fn, '}', '']
    write('examples/example%03d.c' % i, '\r\n'.join(lines) + '\r\n')
notes = []
for v in range(300):
    notes.append('Release 4.%d.%d' % (v // 20, v % 20))
    notes += ['  - %s' % sentence(rng.randint(6, 20)) for _ in range(rng.randint(3, 15))]
    notes.append('')
write('readme.txt', '\r\n'.join(notes))
table = bytes(rng.getrandbits(8) if i % 7 == 0 else (i * 37) & 0xFF for i in range(600000))
with open(os.path.join(out, 'gen', 'lut.bin'), 'wb') as f:
    f.write(table)
gen += len(table)
results.append((len(funcs) + 122, gen))

files = sum(c for c, _ in results)
size = sum(t for _, t in results)
print('corpus: %d files, %d bytes in %s' % (files, size, out))
PY
