#!/usr/bin/env python3
"""Writes the install benchmark's trees (bench/run-nsis-bench.sh).

    make-install-trees.py OUTDIR [TREE...]     default: every tree

    sample     the sample SDK (samples/kesto-sdk/generate.py): sdk/ and dll/,
               64 files, 9,733,280 bytes
    small2k    2,000 small files, 4,200,000 bytes
    mixed2k    2,000 files of every size (93 B to 22 MB), 200,000,000 bytes
    one500m    one file of 500,000,000 bytes
    small20k   20,000 small files, 42,000,000 bytes

Every byte comes from a seeded generator (no clock, no host files), so a tree
is the same on every run. The contents are of three kinds, mixed per file
(per 1 MiB piece in the one large file): text that packs like sources and
documents, binary with structure (tables of numbers, runs, a few noisy
bytes) that packs like programs, and noise that does not pack. Files sit in
folders of 100. OUTDIR/TREE is rewritten only when OUTDIR/TREE.done is
missing or older than this script. Prints one line per tree.
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_GENERATOR = os.path.join(HERE, "..", "samples", "kesto-sdk", "generate.py")
POOL_SIZE = 8 << 20

WORDS = ("frame buffer grabber camera channel pixel format width height stride device driver board "
         "capture trigger exposure gain offset lookup table callback handle status error timeout memory "
         "region window overlay acquire release open close start stop read write query set get the a of "
         "to in is for with on and when returns value pointer size number bytes mode flag option default "
         "current next previous int long void const char struct return if else while static").split()


def text_pool(rng):
    """Lines of words, punctuation and C-like statements, CR LF ended."""
    lines = []
    size = 0
    while size < POOL_SIZE:
        kind = rng.random()
        if kind < 0.5:
            line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 16))).capitalize() + "."
        elif kind < 0.8:
            line = "    status = Kst%s%s(board, %d, %s);" % (
                rng.choice(WORDS).capitalize(), rng.choice(WORDS).capitalize(), rng.randint(0, 65535),
                rng.choice(("NULL", "&frame", "buffer", "KST_DEFAULT")))
        else:
            line = "#define KST_%s_%s 0x%08X" % (rng.choice(WORDS).upper(), rng.choice(WORDS).upper(),
                                                rng.getrandbits(32))
        lines.append(line)
        size += len(line) + 2
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def binary_pool(rng):
    """Records of slowly changing little-endian numbers, zero runs and some noise."""
    out = bytearray()
    while len(out) < POOL_SIZE:
        kind = rng.random()
        if kind < 0.45:
            base, step = rng.getrandbits(32), rng.randint(1, 64)
            out += struct.pack("<%dI" % 64, *(((base + i * step) & 0xFFFFFFFF) for i in range(64)))
        elif kind < 0.6:
            out += bytes(rng.randint(16, 512))
        elif kind < 0.85:
            opcodes = bytes(rng.choice((0x48, 0x89, 0x8B, 0xE8, 0xC3, 0x55, 0x5D, 0x0F, 0x85, 0x74, 0xFF))
                            for _ in range(48))
            out += opcodes * rng.randint(1, 4)
        else:
            out += rng.randbytes(rng.randint(8, 96))
    return bytes(out[:POOL_SIZE])


class Source:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.pools = {"text": text_pool(self.rng), "binary": binary_pool(self.rng)}

    def content(self, kind, size):
        if kind == "noise":
            return self.rng.randbytes(size)
        pool = self.pools[kind]
        out = bytearray()
        while len(out) < size:  # slices of the pool from seeded places
            take = min(size - len(out), self.rng.randint(4096, 1 << 20))
            start = self.rng.randrange(0, POOL_SIZE - take + 1)
            out += pool[start:start + take]
        return bytes(out)

    def kind(self, weights):
        return self.rng.choices(("text", "binary", "noise"), weights)[0]


def scaled_sizes(raw, total):
    """Sizes in the proportions of raw, at least 1 byte each, summing to total."""
    factor = total / sum(raw)
    sizes = [max(1, int(s * factor)) for s in raw]
    sizes[sizes.index(max(sizes))] += total - sum(sizes)
    return sizes


def log_uniform(rng, low, high):
    return math.exp(rng.uniform(math.log(low), math.log(high)))


EXTENSIONS = {"text": ".txt", "binary": ".dat", "noise": ".bin"}


def write_files(out, source, sizes, weights):
    for i, size in enumerate(sizes):
        kind = source.kind(weights)
        folder = os.path.join(out, "d%03d" % (i // 100))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "f%05d%s" % (i, EXTENSIONS[kind])), "wb") as f:
            f.write(source.content(kind, size))


def small_files(out, seed, count, total):
    source = Source(seed)
    raw = [log_uniform(source.rng, 100, 8192) for _ in range(count)]
    write_files(out, source, scaled_sizes(raw, total), (80, 20, 0))


def mixed_files(out, seed):
    source = Source(seed)
    rng = source.rng
    raw = ([log_uniform(rng, 100, 65536) for _ in range(1900)] +
           [log_uniform(rng, 65536, 4 << 20) for _ in range(95)] +
           [rng.uniform(8 << 20, 30 << 20) for _ in range(5)])
    rng.shuffle(raw)
    write_files(out, source, scaled_sizes(raw, 200_000_000), (50, 30, 20))


def one_file(out, seed):
    source = Source(seed)
    os.makedirs(out)
    left = 500_000_000
    with open(os.path.join(out, "payload.bin"), "wb") as f:
        while left:
            size = min(left, 1 << 20)
            f.write(source.content(source.kind((50, 35, 15)), size))
            left -= size


def sample(out, _seed):
    work = out + ".gen"
    shutil.rmtree(work, ignore_errors=True)
    subprocess.run([sys.executable, SAMPLE_GENERATOR, work], check=True, stdout=subprocess.DEVNULL)
    os.makedirs(out)
    for part in ("sdk", "dll"):
        os.rename(os.path.join(work, part), os.path.join(out, part))
    shutil.rmtree(work)


TREES = {
    "sample": (sample, 0),
    "small2k": (lambda out, seed: small_files(out, seed, 2000, 4_200_000), 20261216),
    "mixed2k": (mixed_files, 20261217),
    "one500m": (one_file, 20261218),
    "small20k": (lambda out, seed: small_files(out, seed, 20000, 42_000_000), 20261219),
}


def main():
    if len(sys.argv) < 2 or any(t not in TREES for t in sys.argv[2:]):
        sys.exit("usage: make-install-trees.py OUTDIR [%s]..." % "|".join(TREES))
    outdir = sys.argv[1]
    for name in sys.argv[2:] or TREES:
        out = os.path.join(outdir, name)
        done = out + ".done"
        if not (os.path.exists(done) and os.path.getmtime(done) >= os.path.getmtime(__file__)):
            shutil.rmtree(out, ignore_errors=True)
            make, seed = TREES[name]
            make(out, seed)
            open(done, "w").close()
        files = [os.path.join(d, n) for d, _, ns in os.walk(out) for n in ns]
        print("%-9s %6d files %12d bytes  %s" % (name, len(files), sum(map(os.path.getsize, files)), out))


if __name__ == "__main__":
    main()
