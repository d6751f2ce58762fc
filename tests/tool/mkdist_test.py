#!/usr/bin/env python3
"""Whole-program tests of mkdist: build, list, verify and extract.

Run one case:  mkdist_test.py MKDIST CASE      (CTest runs every case; see
mkdist_tests.cmake). Each case works in its own temporary folder and raises
on the first mismatch.
"""
import os
import random
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

MKDIST = None
HEADER_SIZE = 1028


def run(*args, env=None, expect=0):
    """Runs mkdist; checks the exit status; returns (stdout, stderr)."""
    result = subprocess.run([MKDIST, *args], capture_output=True, text=True, env=env)
    if expect is not None and (result.returncode != 0) != (expect != 0):
        raise AssertionError(f"mkdist {' '.join(args)}: exit {result.returncode}, wanted "
                             f"{'non-zero' if expect else 0}\nstdout: {result.stdout}\nstderr: {result.stderr}")
    return result.stdout, result.stderr


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def make_stub(path, size=1500):
    """A minimal PE image: MZ, e_lfanew at 0x3C, PE signature."""
    image = bytearray(size)
    image[0:2] = b"MZ"
    image[0x3C:0x40] = struct.pack("<I", 0x40)
    image[0x40:0x44] = b"PE\0\0"
    with open(path, "wb") as f:
        f.write(image)
    return path


def write(path, data, mtime=None, read_only=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(path, (mtime, mtime))
    if read_only:
        os.chmod(path, 0o444)


def text_bytes(n, seed):
    """Compressible bytes: words from a small vocabulary."""
    rng = random.Random(seed)
    words = [b"kesto", b"image", b"grabber", b"frame", b"buffer", b"\r\n", b"int ", b"void ", b"return "]
    out = bytearray()
    while len(out) < n:
        out += rng.choice(words) + b" "
    return bytes(out[:n])


def random_bytes(n, seed):
    return random.Random(seed).randbytes(n)


def make_tree(root):
    """The standard fixture: folder 0 with nested files of the interesting
    sizes, folder 1 with one file. Returns {folder: dir}."""
    f0, f1 = os.path.join(root, "sdk"), os.path.join(root, "dll")
    write(f"{f0}/doc/readme.txt", text_bytes(3000, 1), mtime=1_000_000_000)
    write(f"{f0}/inc/kesto.h", text_bytes(8192, 2), mtime=1_100_000_000)       # one decoder window
    write(f"{f0}/lib/kesto.lib", text_bytes(8193, 3), mtime=1_200_000_000)     # two windows
    write(f"{f0}/lib/big.bin", text_bytes(100_000, 4), mtime=1_300_000_000)
    write(f"{f0}/lib/noise.bin", random_bytes(20_000, 5), mtime=1_400_000_000)  # stored: packing gains nothing
    write(f"{f0}/empty.txt", b"", mtime=1_500_000_000)
    write(f"{f0}/one.txt", b"x", mtime=1_500_000_001)
    write(f"{f0}/examples/c/ro.c", text_bytes(700, 6), mtime=1_600_000_000, read_only=True)
    write(f"{f1}/kestownt.dll", text_bytes(50_000, 7), mtime=1_700_000_000)
    return {0: f0, 1: f1}


def build(tmp, out, folders, *extra, stub=None, build_time="1700000000", expect=0, env=None):
    stub = stub or make_stub(os.path.join(tmp, "stub.exe"))
    args = ["build", "-o", out, "--product", "KESTO", "--version", "V3.8", "--platform",
            "for Windows (32-Bit)", "--board", "SORVI(R)", "--stub", stub]
    if build_time is not None:
        args += ["--build-time", build_time]
    for index, folder in sorted(folders.items()):
        args += ["--folder", f"{index}={folder}"]
    return run(*args, *extra, expect=expect, env=env)


def tree_state(root):
    """{relative path: (bytes, mtime, owner-writable)} of every file below root."""
    state = {}
    for dirpath, _, files in os.walk(root):
        for name in files:
            path = os.path.join(dirpath, name)
            info = os.stat(path)
            with open(path, "rb") as f:
                state[os.path.relpath(path, root)] = (f.read(), int(info.st_mtime), bool(info.st_mode & stat.S_IWUSR))
    return state


def list_entries(installer):
    """[(folder, method, unpacked, packed, name)] from mkdist list."""
    out, _ = run("list", installer)
    lines = out.splitlines()
    start = next(i for i, line in enumerate(lines) if line.lstrip().startswith("folder method"))
    entries = []
    for line in lines[start + 1:]:
        parts = line.split()
        entries.append((int(parts[0]), parts[1], int(parts[2]), int(parts[3]), parts[-1]))
    return entries


def header_field(installer, label):
    out, _ = run("list", installer)
    for line in out.splitlines():
        if line.startswith(label + ":"):
            return line.split(":", 1)[1].strip()
    raise AssertionError(f"no '{label}' in mkdist list output")


# ------------------------------------------------------------------ cases

def case_round_trip(tmp):
    """Build then extract gives back every byte, time and the read-only bit;
    the 8192- and 8193-byte files are packed; unnamed folders stay unwritten."""
    folders = make_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, folders)
    entries = {e[4]: e for e in list_entries(out)}
    check(entries["inc\\kesto.h"][1] == "packed" and entries["inc\\kesto.h"][2] == 8192, "8192-byte file packed")
    check(entries["lib\\kesto.lib"][1] == "packed" and entries["lib\\kesto.lib"][2] == 8193, "8193-byte file packed")
    check(entries["lib\\noise.bin"][1] == "stored", "incompressible file stored")
    check(entries["empty.txt"][1] == "stored" and entries["empty.txt"][2] == 0, "empty file stored")
    check(entries["kestownt.dll"][0] == 1, "folder 1 entry")
    run("verify", out)

    dest = os.path.join(tmp, "out")
    run("extract", out, "--folder", f"0={dest}/0", "--folder", f"1={dest}/1")
    for index, folder in folders.items():
        want, got = tree_state(folder), tree_state(f"{dest}/{index}")
        check(want.keys() == got.keys(), f"folder {index}: files {sorted(got)} != {sorted(want)}")
        for name in want:
            check(want[name][0] == got[name][0], f"{name}: contents differ")
            check(want[name][1] == got[name][1], f"{name}: time {got[name][1]} != {want[name][1]}")
            check(want[name][2] == got[name][2], f"{name}: owner-write {got[name][2]} != {want[name][2]}")

    # Again into the same folders: every file, the read-only one too, is replaced.
    write(f"{dest}/0/doc/readme.txt", b"changed")
    run("extract", out, "--folder", f"0={dest}/0", "--folder", f"1={dest}/1")
    check(tree_state(folders[0]) == tree_state(f"{dest}/0"), "second extraction into the same folder")

    only0 = os.path.join(tmp, "only0")
    run("extract", out, "--folder", f"0={only0}")
    check(tree_state(only0).keys() == tree_state(folders[0]).keys(), "folder 0 alone")
    check(not os.path.exists(os.path.join(tmp, "only0", "kestownt.dll")), "folder 1 not written")


def case_header_figures(tmp):
    """Every total and per-folder figure of the header is filled."""
    folders = make_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, folders, "--java", "JRE1.6")
    entries = list_entries(out)
    check(header_field(out, "files") == str(len(entries)), "FileCount")
    check(header_field(out, "unpacked size") == str(sum(e[2] for e in entries)), "TotalUnpackedSize")
    check(header_field(out, "packed size") == str(sum(e[3] for e in entries)), "TotalPackedSize")
    check(header_field(out, "java runtime") == "JRE1.6", "JavaRuntimeText")
    check(header_field(out, "header offset") == "2048", "header at the first multiple of 1024 after the stub")
    with open(out, "rb") as f:
        data = f.read()
    check(data[1500:2048] == bytes(548), "zero padding after the stub")
    fixed = data[2048:2048 + HEADER_SIZE]
    check(struct.unpack_from("<I", fixed, 272)[0] == 0xFFFFFFFF, "reserved word 272")
    check(struct.unpack_from("<i", fixed, 276)[0] == -1, "single-file VolumeNumber")
    records = struct.unpack_from("<I", fixed, 268)[0]
    packed = struct.unpack_from("<I", fixed, 264)[0]
    check(len(data) == 2048 + HEADER_SIZE + records + packed, "payload length = records + packed")
    counts = struct.unpack_from("<16I", fixed, 284)
    sizes = struct.unpack_from("<16I", fixed, 348)
    check(counts[0] == sum(1 for e in entries if e[0] == 0) and counts[1] == 1 and sum(counts[2:]) == 0,
          f"FolderFileCount {counts[:2]}")
    check(sizes[1] == 50_000 and sum(sizes) == sum(e[2] for e in entries), "FolderUnpackedSize")
    # A stub already a multiple of 1024 long: the header follows it directly.
    stub = make_stub(os.path.join(tmp, "stub1024.exe"), 3072)
    out2 = os.path.join(tmp, "setup2.exe")
    build(tmp, out2, folders, stub=stub)
    check(header_field(out2, "header offset") == "3072", "header right after a 3072-byte stub")


def case_reproducible(tmp):
    """The same inputs and build time give byte-identical installers, with any
    number of packing threads; the build time comes from --build-time or
    SOURCE_DATE_EPOCH."""
    folders = make_tree(tmp)
    a, b, c = (os.path.join(tmp, n) for n in ("a.exe", "b.exe", "c.exe"))
    build(tmp, a, folders, "--jobs", "1")
    build(tmp, b, folders, "--jobs", "3")
    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    build(tmp, c, folders, build_time=None, env=env)
    with open(a, "rb") as fa, open(b, "rb") as fb, open(c, "rb") as fc:
        da, db, dc = fa.read(), fb.read(), fc.read()
    check(da == db, "two builds differ")
    check(da == dc, "SOURCE_DATE_EPOCH build differs from --build-time")
    check(header_field(a, "build time").endswith("(1700000000)"), "build time")


def case_diskettes(tmp):
    """A diskette set: the installer carries the header alone, the volumes
    setup.001... carry header copies and the payload; extraction spans them."""
    folders = make_tree(tmp)
    out_dir = os.path.join(tmp, "disk")
    os.makedirs(out_dir)
    out = os.path.join(out_dir, "setup.exe")
    volume_size = 16_384
    stdout, _ = build(tmp, out, folders, "--volume-size", str(volume_size))
    volumes = sorted(n for n in os.listdir(out_dir) if n.startswith("setup.0"))
    check(len(volumes) >= 3, f"volumes {volumes}")
    check(os.path.getsize(out) == 2048 + HEADER_SIZE, "installer holds no payload")
    with open(out, "rb") as f:
        f.seek(2048)
        main_header = f.read(HEADER_SIZE)
    check(struct.unpack_from("<i", main_header, 276)[0] != -1, "installer VolumeNumber is not -1")
    payload = 0
    for number, name in enumerate(volumes, 1):
        path = os.path.join(out_dir, name)
        check(name == f"setup.{number:03d}", f"volume name {name}")
        size = os.path.getsize(path)
        check(size <= volume_size, f"{name}: {size} bytes")
        with open(path, "rb") as f:
            copy = f.read(HEADER_SIZE)
        check(struct.unpack_from("<i", copy, 276)[0] == number, f"{name}: volume number")
        # Equal to the installer's header apart from VolumeNumber, VolumeExtra and HeaderCrc.
        strip = lambda h: h[:276] + h[284:416] + h[418:]
        check(strip(copy) == strip(main_header), f"{name}: header copy differs")
        payload += size - HEADER_SIZE
    records = struct.unpack_from("<I", main_header, 268)[0]
    packed = struct.unpack_from("<I", main_header, 264)[0]
    check(payload == records + packed, "volumes hold the whole payload")

    run("verify", out)
    check(len(list_entries(out)) == int(header_field(out, "files")), "list across volumes")
    dest = os.path.join(tmp, "x")
    run("extract", out, "--folder", f"0={dest}/0", "--folder", f"1={dest}/1")
    for index, folder in folders.items():
        check(tree_state(folder) == tree_state(f"{dest}/{index}"), f"folder {index} across volumes")

    # Volumes out of order: the installer's own fault text.
    os.rename(os.path.join(out_dir, "setup.002"), os.path.join(out_dir, "keep"))
    os.rename(os.path.join(out_dir, "setup.003"), os.path.join(out_dir, "setup.002"))
    _, err = run("verify", out, expect=1)
    check("Corrupted file(s) (err=8)." in err, err)
    os.rename(os.path.join(out_dir, "setup.002"), os.path.join(out_dir, "setup.003"))
    _, err = run("extract", out, "--folder", f"0={tmp}/y", expect=1)
    check("volume 2 of the diskette set is missing" in err and "setup.002" in err, err)
    os.rename(os.path.join(out_dir, "keep"), os.path.join(out_dir, "setup.002"))
    run("verify", out)

    # A volume past the last one, and bytes after the installer's header.
    extra = os.path.join(out_dir, f"setup.{len(volumes) + 1:03d}")
    shutil.copy(os.path.join(out_dir, "setup.001"), extra)
    _, err = run("verify", out, expect=1)
    check(f"volume {len(volumes) + 1} follows the volume that holds the last entry" in err, err)
    os.remove(extra)
    with open(out, "ab") as f:
        f.write(b"appended")
    _, err = run("verify", out, expect=1)
    check("8 bytes follow the header" in err, err)


def case_manifest(tmp):
    """The manifest fixes the order, forces storing and adds delete entries."""
    folders = make_tree(tmp)
    manifest = os.path.join(tmp, "manifest.txt")
    with open(manifest, "w") as f:
        f.write("# order, stored, delete\n\n"
                "file 1 kestownt.dll\n"
                "store 0 lib/big.bin\n"
                "delete 0 old\\obsolete.dll\n"
                "delete 0 old\n"
                "file 0 inc\\kesto.h   \n")
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, folders, "--manifest", manifest)
    entries = list_entries(out)
    check([e[4] for e in entries[:5]] == ["kestownt.dll", "lib\\big.bin", "old\\obsolete.dll", "old", "inc\\kesto.h"],
          f"order {[e[4] for e in entries[:5]]}")
    check(entries[1][1] == "stored" and entries[1][3] == 100_000, "forced store")
    check(entries[2][1] == "delete" and entries[2][2] == 0, "delete entry")
    check(len(entries) == 11, f"the other files follow: {len(entries)} entries")
    check(entries[5][4] == "doc\\readme.txt", "rest in walk order")
    run("verify", out)

    dest = os.path.join(tmp, "x")
    write(f"{dest}/old/obsolete.dll", b"old")
    write(f"{dest}/keep.txt", b"keep")
    run("extract", out, "--folder", f"0={dest}")
    check(not os.path.exists(f"{dest}/old"), "delete entries removed the file and its empty folder")
    check(os.path.exists(f"{dest}/keep.txt"), "other files stay")
    check(tree_state(f"{dest}/lib")["big.bin"][0] == text_bytes(100_000, 4), "stored file written")


BAD_MANIFESTS = [
    ("copy 0 a.txt\n", "unknown keyword 'copy'"),
    ("file 0 nothere.txt\n", "no file 'nothere.txt' in source folder 0"),
    ("file 16 a.txt\n", "folder number: 16 is above 15"),
    ("file 0 doc/readme.txt\nstore 0 doc\\readme.txt\n", "already listed on line 1"),
    ("delete 0 ../up.txt\n", "has an empty, '.' or '..' part"),
    ("delete 0 C:\\x\n", "holds a ':'"),
    ("file 0\n", "needs a folder number and a name"),
]


def case_bad_manifest(tmp):
    """Each faulty manifest line is named with its file and line."""
    folders = make_tree(tmp)
    for number, (content, message) in enumerate(BAD_MANIFESTS):
        manifest = os.path.join(tmp, f"m{number}.txt")
        with open(manifest, "w") as f:
            f.write(content)
        _, err = build(tmp, os.path.join(tmp, "out.exe"), folders, "--manifest", manifest, expect=1)
        check(message in err and manifest in err, f"{content!r}: {err}")
        check(len(err.strip().splitlines()) == 1, f"one line: {err}")


def case_bad_input(tmp):
    """Bad input: one line naming the file and the fault, non-zero exit, no output left."""
    folders = make_tree(tmp)
    out = os.path.join(tmp, "out.exe")
    long_dir = os.path.join(tmp, "long")
    write(os.path.join(long_dir, "d" * 200, "f" * 62), b"x")  # 263 characters with the separator
    not_pe = os.path.join(tmp, "notpe.exe")
    write(not_pe, b"MZ" + bytes(2000))
    big = os.path.join(tmp, "big", "huge.bin")
    os.makedirs(os.path.dirname(big))
    with open(big, "wb") as f:
        f.truncate(0x1_0000_0000)  # sparse, one byte more than a size field holds
    installer = os.path.join(tmp, "ok.exe")
    build(tmp, installer, folders)
    stub_with_dist = installer
    common = ["--product", "P", "--version", "V", "--platform", "X", "--board", "B", "--build-time", "1",
              "--stub", make_stub(os.path.join(tmp, "stub.exe"))]
    rows = [
        (["build", "-o", out, *common, "--folder", f"0={tmp}/missing"], [f"{tmp}/missing", "source folder 0 missing"], 1),
        (["build", "-o", out, *common, "--folder", f"0={folders[0]}/one.txt"], ["is not a folder"], 1),
        (["build", "-o", out, *common, "--folder", f"0={long_dir}"], ["name too long for a record (263 characters, at most 261)"], 1),
        (["build", "-o", out, *common, "--folder", f"16={folders[0]}"], ["folder number: 16 is above 15"], 2),
        (["build", "-o", out, *common, "--folder", f"0={folders[0]}", "--folder", f"0={folders[1]}"], ["--folder 0 given twice"], 2),
        (["build", "-o", out, *common, "--folder", f"0={os.path.dirname(big)}"], [big, "file larger than a distribution holds"], 1),
        (["build", "-o", out, *common, "--stub", not_pe, "--folder", f"0={folders[0]}"], [not_pe, "not a PE executable"], 1),
        (["build", "-o", out, *common, "--stub", stub_with_dist, "--folder", f"0={folders[0]}"], ["already carries a distribution"], 1),
        (["build", "-o", out, *common, "--product", "P" * 64, "--folder", f"0={folders[0]}"], ["longer than 63 characters"], 1),
        (["build", "-o", out, *common, "--product", "Acme\\P", "--folder", f"0={folders[0]}"],
         ["--product 'Acme\\P': the Uninstall key's name cannot hold a backslash"], 2),
        (["build", "-o", out, *common, "--folder", f"0={folders[0]}", "--volume-size", "1028"], ["more than its 1028-byte header"], 2),
        (["build", "-o", out, *common], ["at least one --folder"], 2),
        (["list", not_pe], [not_pe, "Can't find attachments (3)."], 1),
        (["verify", not_pe], [not_pe, "Can't find attachments (3)."], 1),
        (["extract", not_pe, "--folder", f"0={tmp}/x"], [not_pe, "Can't find attachments (3)."], 1),
        (["verify", f"{tmp}/nothing.exe"], [f"{tmp}/nothing.exe", "cannot open"], 1),
        (["extract", installer], ["at least one --folder"], 2),
    ]
    for args, messages, status in rows:
        result = subprocess.run([MKDIST, *args], capture_output=True, text=True)
        err = result.stderr
        check(result.returncode == status, f"{args}: exit {result.returncode}, wanted {status}: {err}")
        for message in messages:
            check(message in err, f"{args}: wanted '{message}' in: {err}")
        faults = [line for line in err.strip().splitlines() if not line.startswith("Try 'mkdist")]
        check(len(faults) == 1, f"{args}: one line wanted: {err}")
    check(not os.path.exists(out), "a failed build leaves no output")
    check(not any(n.endswith("-tmp") for n in os.listdir(tmp)), "no temporary file left")


def verify_flipped(tmp, good, offset):
    """Verifies a copy of the installer bytes good with the byte at offset
    changed, which must fail; returns (its path, stderr)."""
    bad = bytearray(good)
    bad[offset] ^= 0x55
    path = os.path.join(tmp, "bad.exe")
    with open(path, "wb") as f:
        f.write(bad)
    _, err = run("verify", path, expect=1)
    return path, err


def case_verify_faults(tmp):
    """verify finds a flipped byte in a content, in a record and in the header,
    and reports it in the installer's words."""
    folders = make_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, folders)
    with open(out, "rb") as f:
        good = f.read()
    first = 2048 + HEADER_SIZE
    record_length = struct.unpack_from("<I", good, first)[0]
    second = first + record_length + struct.unpack_from("<I", good, first + 16)[0]
    rows = [
        (first + record_length + 3, "Corrupted installation file(s) (err=4)."),  # first entry's contents
        (first + 32, "Corrupted installation file(s) (err=6)."),                     # first record's FileTime
        (second + 40, "Corrupted installation file(s) (err=6)."),                    # second record's name
        (first + 1, "Corrupted installation file(s) (err=1)."),                      # record length above 300
        (2048 + 500, "Attachments corrupted (3)."),                                   # header
        (len(good) - 1, "Corrupted installation file(s) (err=4)."),                  # last contents byte
    ]
    for offset, message in rows:
        path, err = verify_flipped(tmp, good, offset)
        check(err.strip() == f"mkdist verify: {path}: {message}", f"offset {offset}: {err}")
    # A cut-off payload: the contents end early.
    with open(os.path.join(tmp, "short.exe"), "wb") as f:
        f.write(good[:-10])
    _, err = run("verify", os.path.join(tmp, "short.exe"), expect=1)
    check("Corrupted installation file(s) (err=3)." in err, err)


def case_help(tmp):
    """Every command answers --help with its usage on stdout and exit 0."""
    for command in ("build", "list", "verify", "extract"):
        out, _ = run(command, "--help")
        check(out.startswith(f"usage: mkdist {command}"), f"{command} --help: {out[:80]}")
    out, _ = run("build", "--help")
    check("delete N NAME" in out and "SOURCE_DATE_EPOCH" in out, "build help describes the manifest")


# ------------------------------------------------- names, texts and the command line

def crc16_arc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def entry_offsets(data, header_at=2048):
    """[(record offset, record length, name offset, name bytes)] of a single-file installer."""
    count = struct.unpack_from("<I", data, header_at + 256)[0]
    at = header_at + HEADER_SIZE
    out = []
    for _ in range(count):
        length = struct.unpack_from("<I", data, at)[0]
        name = data[at + 38:at + length].split(b"\0")[0]
        out.append((at, length, at + 38, name))
        at += length + struct.unpack_from("<I", data, at + 16)[0]
    return out


def rename_entry(path, old, new):
    """Gives the entry named old the name new (same length) and reseals its
    record: an installer as another tool might have made it."""
    assert len(old) == len(new)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    for at, length, name_at, name in entry_offsets(data):
        if name == old:
            data[name_at:name_at + len(new)] = new
            data[at + 4:at + 6] = b"\0\0"
            crc = crc16_arc(bytes(data[at:at + length]))
            data[at + 4], data[at + 5] = crc >> 8, crc & 0xFF  # kept with its bytes swapped
            break
    else:
        raise AssertionError(f"no entry {old!r}")
    with open(path, "wb") as f:
        f.write(data)


# One row per name the installer cannot create or would garble: the files of
# folder 0, the extra options, what stderr must name.
REFUSED_TREES = [
    ({"a<b.txt": b"x"}, [], ["a<b.txt", "the character '<'"]),
    ({"a>b.txt": b"x"}, [], ["the character '>'"]),
    ({"a|b.txt": b"x"}, [], ["the character '|'"]),
    ({"what?.txt": b"x"}, [], ["the character '?'"]),
    ({"star*.txt": b"x"}, [], ["the character '*'"]),
    ({'quote".txt': b"x"}, [], ["the character '\"'"]),
    ({"new\nline.txt": b"x"}, [], ["new\\nline.txt", "control character (U+000A)"]),
    ({"esc\x1b[31m.txt": b"x"}, [], ["esc\\e[31m.txt", "control character (U+001B)"]),
    ({"README.txt": b"x", "readme.TXT": b"y"}, [], ["readme.TXT", "same name as 'README.txt' when case is ignored"]),
    ({"A": b"x", "a/b": b"y"}, [], ["a/b", "needs a folder where 'A' is a file"]),
    ({"doc/NUL.txt": b"x"}, [], ["a device name"]),
    ({"trailing.": b"x"}, [], ["ending in a dot or a blank"]),
    ({"日本.txt": b"x"}, [], ["日本.txt", "'日' (U+65E5) has no form in code page 1252"]),
    ({"Привет.txt": b"x"}, [], ["has no form in code page 1252"]),
    ({"ok.txt": b"x"}, ["--product", "日本"], ["--product '日本'", "has no form in code page 1252"]),
    # 200 + 1 + 56 = 257 characters: fits a record, not the installation folder.
    ({"d" * 200 + "/" + "f" * 56: b"x"}, [], ["the installed path would be 291 characters", "limit is 259"]),
]


def case_refused_names(tmp):
    """Every name Windows cannot create, or that collides, is refused before
    anything is written: exit 1, the file and the reason named, no control
    character reaching the terminal, no output left."""
    for number, (files, extra, messages) in enumerate(REFUSED_TREES):
        root = os.path.join(tmp, f"t{number}")
        for name, data in files.items():
            write(os.path.join(root, name), data)
        out = os.path.join(tmp, f"out{number}.exe")
        result = subprocess.run([MKDIST, "build", "-o", out, "--product", "P", "--version", "V", "--platform", "X",
                                 "--board", "B", "--build-time", "1", "--stub", make_stub(os.path.join(tmp, "stub.exe")),
                                 "--folder", f"0={root}", *extra], capture_output=True, text=True)
        check(result.returncode == 1, f"{files}: exit {result.returncode}: {result.stderr}")
        for message in messages:
            check(message in result.stderr, f"{files}: wanted {message!r} in: {result.stderr}")
        check("\x1b" not in result.stderr and "\nline" not in result.stderr, f"raw control character: {result.stderr!r}")
        check(not os.path.exists(out), f"{files}: output written")
    # Every fault at once, not one per run.
    root = os.path.join(tmp, "many")
    for name in ("a<b", "c|d", "e?f"):
        write(os.path.join(root, name), b"x")
    _, err = build(tmp, os.path.join(tmp, "many.exe"), {0: root}, expect=1)
    check(all(c in err for c in "<|?") and len(err.strip().splitlines()) == 3, err)


def case_code_page(tmp):
    """UTF-8 names and texts go into the installer in its 8-bit code page
    (1252 unless --codepage says otherwise); list and verify read them back."""
    root = os.path.join(tmp, "src")
    write(os.path.join(root, "résumé.txt"), b"x")
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, {0: root}, "--product", "MyApp résumé")
    with open(out, "rb") as f:
        data = f.read()
    check(data[2048 + 418:2048 + 418 + 13] == b"MyApp r\xe9sum\xe9\0", "product text in 1252")
    check([e[3] for e in entry_offsets(data)] == [b"r\xe9sum\xe9.txt"], "name in 1252")
    check(header_field(out, "product") == "MyApp résumé", "list shows the text in UTF-8")
    check(list_entries(out)[0][4] == "résumé.txt", "list shows the name in UTF-8")
    run("verify", out)
    # Another code page: Cyrillic names need 1251.
    cyr = os.path.join(tmp, "cyr")
    write(os.path.join(cyr, "Привет.txt"), b"x")
    out2 = os.path.join(tmp, "cyr.exe")
    build(tmp, out2, {0: cyr}, "--codepage", "1251")
    out_list, _ = run("list", "--codepage", "1251", out2)
    check("Привет.txt" in out_list, out_list)
    run("verify", "--codepage=1251", out2)
    # extract gives the host its names in UTF-8, read in the same code page.
    run("extract", out, "--folder", f"0={tmp}/x1252")
    check(os.listdir(os.fsencode(f"{tmp}/x1252")) == ["résumé.txt".encode()], str(os.listdir(os.fsencode(f"{tmp}/x1252"))))
    run("extract", "--codepage", "1251", out2, "--folder", f"0={tmp}/x1251/")
    check(os.listdir(f"{tmp}/x1251") == ["Привет.txt"], str(os.listdir(f"{tmp}/x1251")))
    result = subprocess.run([MKDIST, "build", "-o", out2, "--product", "P", "--version", "V", "--platform", "X",
                             "--board", "B", "--stub", make_stub(os.path.join(tmp, "stub.exe")),
                             "--folder", f"0={cyr}", "--codepage", "nonesuch"], capture_output=True, text=True)
    check(result.returncode == 1 and "code page 'nonesuch' is not known" in result.stderr, result.stderr)


def case_verify_names(tmp):
    """verify refuses, on an installer made by anyone, what the builder
    refuses; list shows control characters escaped."""
    root = os.path.join(tmp, "src")
    for name in ("axb.txt", "a/b", "x", "esc.txt", "README.txt", "readmf.txt"):
        write(os.path.join(root, name), b"data " + name.encode())
    good = os.path.join(tmp, "good.exe")
    build(tmp, good, {0: root})
    rows = [
        (b"axb.txt", b"a<b.txt", "the character '<'"),
        (b"x", b"a", "a file where 'a\\b' needs a folder"),
        (b"esc.txt", b"e\x1bc.txt", "control character (U+001B)"),
        (b"readmf.txt", b"readme.TXT", "same name as 'README.txt'"),
        (b"esc.txt", b"e\x81c.txt", "the byte 0x81 is no character in code page 1252"),
    ]
    for old, new, message in rows:
        bad = os.path.join(tmp, "bad.exe")
        with open(good, "rb") as f, open(bad, "wb") as g:
            g.write(f.read())
        rename_entry(bad, old, new)
        _, err = run("verify", bad, expect=1)
        check(message in err, f"{new!r}: wanted {message!r} in: {err}")
        out, _ = run("list", bad)
        check("\x1b" not in out, "list printed a raw ESC")
        if b"\x1b" in new:
            check("e\\ec.txt" in out, out)
    run("verify", good)


def case_command_line(tmp):
    """Conventions: getopt forms, all missing options in one message, exit 2
    for misuse and 1 for bad data, --version, -q, help naming the statuses."""
    folders = make_tree(tmp)
    stub = make_stub(os.path.join(tmp, "stub.exe"))
    out = os.path.join(tmp, "setup.exe")
    common = ["--product", "P", "--version", "V", "--platform", "X", "--board", "B", "--build-time", "1", "--stub", stub]
    rows = [
        (["build", "-o", out, *common, "-j8", f"--folder=0={folders[0]}", f"--folder=1={folders[1]}"], 0, ""),
        (["build", f"-o{out}", *common, "-qj2", f"--folder=0={folders[0]}"], 0, ""),
        (["build", "--bogus"], 2, "unknown option '--bogus'"),
        (["build", "-x"], 2, "unknown option '-x'"),
        (["build", "-o"], 2, "needs a value"),
        (["build"], 2, "missing -o OUT, --product NAME, --version TEXT, --platform TEXT, at least one --folder"),
        (["build", "-o", out, *common, "--folder", "0"], 2, "expected N=DIR"),
        (["build", "-o", out, *common, "-j0", f"--folder=0={folders[0]}"], 2, "--jobs: at least 1"),
        (["build", "-o", out, *common, f"--folder=0={tmp}/missing"], 1, "source folder 0 missing"),
        (["frobnicate"], 2, "unknown command"),
        (["list"], 2, "expected one installer file"),
        (["list", "--bogus", out], 2, "unknown option"),
        (["verify", "-z", out], 2, "unknown option '-z'"),
        (["extract", "--bogus"], 2, "unknown option"),
        (["extract", out, "--no-progress", f"--folder=0={tmp}/ex"], 0, ""),
        (["extract", out, "--folder=0"], 2, "expected N=DIR"),
        (["extract", out, "a", "--folder=0=x"], 2, "more than one installer file"),
        (["list", f"{tmp}/nothing.exe"], 1, "cannot open"),
    ]
    for args, status, message in rows:
        result = subprocess.run([MKDIST, *args], capture_output=True, text=True)
        check(result.returncode == status, f"{args}: exit {result.returncode}, wanted {status}: {result.stderr}")
        check(message in result.stderr, f"{args}: wanted {message!r} in: {result.stderr}")
        if status == 2 and args[0] != "frobnicate":
            check(f"Try 'mkdist {args[0]} --help'." in result.stderr, result.stderr)
    quiet = subprocess.run([MKDIST, "build", "-q", "-o", out, *common, f"--folder=0={folders[0]}"],
                           capture_output=True, text=True)
    check(quiet.returncode == 0 and quiet.stdout == "" and quiet.stderr == "", f"-q: {quiet}")
    verbose, _ = run("build", "-v", "-o", out, *common, f"--folder=0={folders[0]}")
    check("lib/big.bin" in verbose and "packed" in verbose, verbose)
    piped, err = run("build", "-o", out, *common, f"--folder=0={folders[0]}")
    check("\r" not in err and "[" not in err, f"a bar on a pipe: {err!r}")
    # On a terminal, a bar that ends erased.
    import pty
    leader, follower = pty.openpty()
    bar = subprocess.run([MKDIST, "build", "-o", out, *common, f"--folder=0={folders[0]}"],
                         stdout=subprocess.PIPE, stderr=follower)
    os.close(follower)
    seen = b""
    try:
        while chunk := os.read(leader, 65536):
            seen += chunk
    except OSError:
        pass
    os.close(leader)
    check(bar.returncode == 0 and b"100% 8/8" in seen and seen.endswith(b"\r\x1b[K"), f"bar on a terminal: {seen!r}")
    version, _ = run("--version")
    check(version.startswith("mkdist ") and version.strip() != "mkdist", version)
    for command in ("build", "list", "verify", "extract"):
        text, _ = run(command, "--help")
        check("2 misuse" in text, f"{command} --help names the exit statuses")


def case_full_stdout(tmp):
    """Output that cannot be written (stdout on a full disk) is a failure:
    exit 1 and a line on stderr, for every command that prints."""
    folders = make_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, folders)
    rows = [
        ["list", out],
        ["verify", out],
        ["build", "-v", "-o", os.path.join(tmp, "again.exe"), "--product", "P", "--version", "V", "--platform", "X",
         "--board", "B", "--build-time", "1", "--stub", make_stub(os.path.join(tmp, "stub.exe")),
         "--folder", f"0={folders[0]}"],
        ["list", "--help"],
        ["--version"],
    ]
    with open("/dev/full", "w") as full:
        for args in rows:
            result = subprocess.run([MKDIST, *args], stdout=full, stderr=subprocess.PIPE, text=True)
            check(result.returncode == 1, f"{args[:2]}: exit {result.returncode} with stdout on a full disk")
            check("cannot write standard output" in result.stderr, f"{args[:2]}: {result.stderr}")
    # A stdout closed by the caller is no fault for a command that prints nothing.
    quiet = subprocess.run([MKDIST, "build", "-q", *rows[2][2:]], stderr=subprocess.PIPE, text=True,
                           preexec_fn=lambda: os.close(1))
    check(quiet.returncode == 0 and quiet.stderr == "", f"build -q with stdout closed: {quiet.returncode} {quiet.stderr}")


def case_packaging(tmp):
    """--exclude, the output never packed into itself, empty folders named,
    SOURCE_DATE_EPOCH clamping file times, stale volumes removed."""
    root = os.path.join(tmp, "src")
    write(f"{root}/keep.txt", b"keep", mtime=1_000_000_000)
    write(f"{root}/.git/config", b"git")
    write(f"{root}/notes.txt~", b"backup")
    write(f"{root}/doc/draft/x.txt", b"draft")
    write(f"{root}/doc/final.txt", b"final", mtime=1_000_000_000)
    os.makedirs(f"{root}/empty/deeper")
    out = os.path.join(root, "setup.exe")  # inside the packed folder
    _, err = build(tmp, out, {0: root}, "--exclude", ".git", "--exclude", "*~", "--exclude", "doc/draft/")
    check(sorted(e[4] for e in list_entries(out)) == ["doc\\final.txt", "keep.txt"], str(list_entries(out)))
    check("empty: empty folder left out" in err and "deeper" not in err, err)
    build(tmp, out, {0: root}, "--exclude", ".git", "--exclude", "*~", "--exclude", "doc/draft/")
    check(sorted(e[4] for e in list_entries(out)) == ["doc\\final.txt", "keep.txt"], "rebuild packs the old installer")

    # SOURCE_DATE_EPOCH: a file touched later still gets the same time.
    env = dict(os.environ, SOURCE_DATE_EPOCH="1500000000")
    a, b = os.path.join(tmp, "a.exe"), os.path.join(tmp, "b.exe")
    ex = ["--exclude", ".git", "--exclude", "*~", "--exclude", "doc/draft/", "--exclude", "setup.exe"]
    write(f"{root}/keep.txt", b"keep", mtime=1_600_000_000)
    build(tmp, a, {0: root}, *ex, build_time=None, env=env)
    write(f"{root}/keep.txt", b"keep", mtime=1_700_000_000)
    build(tmp, b, {0: root}, *ex, build_time=None, env=env)
    with open(a, "rb") as fa, open(b, "rb") as fb:
        check(fa.read() == fb.read(), "a touched file changed the output")
    out_list, _ = run("list", a)
    check("2017-07-14 02:40:00" in out_list and "2001-09-09 01:46:40" in out_list, out_list)  # clamped; kept

    # A diskette rebuild with larger volumes removes the old higher-numbered ones.
    disk = os.path.join(tmp, "disk")
    os.makedirs(disk)
    folders = make_tree(os.path.join(tmp, "tree"))
    build(tmp, f"{disk}/setup.exe", folders, "--volume-size", "8192")
    before = sorted(n for n in os.listdir(disk) if n.startswith("setup.0"))
    write(f"{disk}/setup.050", b"not a volume")
    stdout, _ = build(tmp, f"{disk}/setup.exe", folders, "--volume-size", "200000")
    after = sorted(n for n in os.listdir(disk) if n.startswith("setup.0"))
    check(len(before) > 2 and after == ["setup.001", "setup.050"], f"{before} -> {after}")
    check("stale volume file(s) removed" in stdout, stdout)
    run("verify", f"{disk}/setup.exe")


def case_large_files(tmp):
    """Files above the pack limit are copied stored, in pieces, and come back
    whole; files too large to be read whole (above 16 MiB) are packed in
    pieces, the same for any --jobs, or stored when packing gains nothing;
    files of 4 GiB or more and trees past the format's totals are refused up
    front, naming the file."""
    root = os.path.join(tmp, "src")
    write(f"{root}/big.txt", text_bytes(3_000_000, 9))
    write(f"{root}/small.txt", text_bytes(5000, 10))
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, {0: root}, "--pack-limit", "1000000")
    entries = {e[4]: e for e in list_entries(out)}
    check(entries["big.txt"][1] == "stored" and entries["big.txt"][3] == 3_000_000, str(entries))
    check(entries["small.txt"][1] == "packed", str(entries))
    run("verify", out)
    dest = os.path.join(tmp, "x")
    run("extract", out, "--folder", f"0={dest}")
    check(tree_state(dest).keys() == tree_state(root).keys(), "extracted files")
    check(all(tree_state(dest)[k][0] == tree_state(root)[k][0] for k in tree_state(root)), "contents")

    root = os.path.join(tmp, "src2")
    write(f"{root}/big.txt", text_bytes(1_000_003, 11) * 17)
    write(f"{root}/noise.bin", random_bytes(17_000_000, 12))
    write(f"{root}/small.txt", text_bytes(5000, 10))
    one, three = os.path.join(tmp, "one.exe"), os.path.join(tmp, "three.exe")
    build(tmp, one, {0: root}, "--jobs", "1")
    build(tmp, three, {0: root}, "--jobs", "3")
    with open(one, "rb") as f1, open(three, "rb") as f3:
        check(f1.read() == f3.read(), "large files: -j1 and -j3 builds differ")
    entries = {e[4]: e for e in list_entries(one)}
    check(entries["big.txt"][1] == "packed" and entries["big.txt"][3] < 17_000_051 // 3, str(entries))
    check(entries["noise.bin"][1] == "stored" and entries["noise.bin"][3] == 17_000_000, str(entries))
    run("verify", one)
    dest = os.path.join(tmp, "y")
    run("extract", one, "--folder", f"0={dest}")
    check(tree_state(dest).keys() == tree_state(root).keys(), "extracted large files")
    check(all(tree_state(dest)[k][0] == tree_state(root)[k][0] for k in tree_state(root)), "large file contents")
    shutil.rmtree(root)
    shutil.rmtree(dest)

    big = os.path.join(tmp, "huge")
    os.makedirs(big)
    for name, size in (("a.bin", 0xC000_0000), ("b.bin", 0x5000_0000)):  # sparse: 3 GiB + 1.25 GiB
        with open(os.path.join(big, name), "wb") as f:
            f.truncate(size)
    _, err = build(tmp, os.path.join(tmp, "huge.exe"), {0: big}, expect=1)
    check("b.bin" in err and "larger than the format holds" in err, err)


# ------------------------------------------------------------ product files

PRODUCT_FILE = """\
[product]
name = "Packer"
version = "2.1"
platform = "for Windows (32-Bit)"
caption = "Packer Setup"

[texts]
welcome = "Welcome to {product} {version}."

[licence]
file = "licence.txt"

[[folder]]
number = 0
source = "tree"
root = "program-files"
path = 'Packer'

[[step]]
kind = "welcome"

[[step]]
kind = "licence"
back = "welcome"

[[step]]
name = "program-folder"
kind = "folder"
folder = 0

[[step]]
kind = "install-files"

[[step]]
kind = "program-group"

[[step]]
kind = "install-done"

[group]
name = "Packer"
scope = "current-user"

[[shortcut]]
title = "Packer"
target = '{folder0}\\packer.exe'
working_folder = "{folder0}"

[[shortcut]]
title = "Read me"
kind = "document"
target = 'docs\\read me.txt'
"""


def product_tree(tmp):
    """A packager's product: its file, licence (with an accented line) and tree."""
    write(f"{tmp}/tree/packer.exe", text_bytes(5000, 11), mtime=1_600_000_000)
    write(f"{tmp}/tree/docs/read me.txt", "Prüfung\n".encode(), mtime=1_600_000_000)
    write(f"{tmp}/licence.txt", "Licence for Packer\nCafé terms\n".encode())
    path = f"{tmp}/packer.toml"
    write(path, PRODUCT_FILE.encode())
    return path


def case_product_file(tmp):
    """A product file builds an installer whose first entry is the description:
    list shows it, verify checks it, extract leaves it out; the command line
    overrides the file's header texts."""
    product = product_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    run("build", "-o", out, "--product-file", product, "--stub", make_stub(os.path.join(tmp, "stub.exe")),
        "--build-time", "1", "--version", "2.2")
    listing, _ = run("list", out)
    check(header_field(out, "product") == "Packer" and header_field(out, "version") == "2.2", listing)
    check(header_field(out, "board family") == "", "--board is optional: " + listing)
    check(header_field(out, "files") == "3", listing)
    check("     - stored" in listing or "     - packed" in listing, "the description's entry comes first: " + listing)
    for expected in ("caption                Packer Setup", "welcome                Welcome to {product} {version}.",
                     "licence                32 bytes", "group: current-user, opens at the end, 2 shortcut(s)",
                     "Read me -> document docs\\read me.txt", " 2 folder ", "install-files"):
        check(expected in listing, f"list shows '{expected}':\n{listing}")
    out_verify, _ = run("verify", out)
    check("3 entries verified" in out_verify, out_verify)
    run("extract", out, "--folder", f"0={tmp}/x")
    check(sorted(tree_state(f"{tmp}/x")) == ["docs/read me.txt", "packer.exe"], str(sorted(tree_state(f"{tmp}/x"))))
    # On diskettes the description is entry 0 of volume 1.
    os.makedirs(f"{tmp}/disks")
    run("build", "-o", f"{tmp}/disks/setup.exe", "--product-file", product, "--volume-size", "1500",
        "--stub", make_stub(os.path.join(tmp, "stub.exe")), "--build-time", "1")
    check("3 entries verified" in run("verify", f"{tmp}/disks/setup.exe")[0], "a diskette set with a description")
    check(os.path.exists(f"{tmp}/disks/setup.002"), "more than one volume")
    # A driver entry that vouches for a file of folder 0: its length and CRC-32
    # (most significant bit first, polynomial 0x04C11DB7, start 0), as the driver step checks devcon.
    vouching = os.path.join(tmp, "vouching.toml")
    write(vouching, (PRODUCT_FILE + '\n[[driver_entry]]\nkey = "devcon"\nvouch_for = "packer.exe"\n').encode())
    run("build", "-o", f"{tmp}/v.exe", "--product-file", vouching, "--stub", make_stub(os.path.join(tmp, "stub.exe")))
    with open(f"{tmp}/tree/packer.exe", "rb") as f:
        packer = f.read()
    crc = 0
    for byte in packer:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    listing = run("list", f"{tmp}/v.exe")[0]
    check(f"driver entry: devcon = {len(packer)},{crc:08X}" in listing, listing)
    write(vouching, (PRODUCT_FILE + '\n[[driver_entry]]\nkey = "devcon"\nvouch_for = "gone.exe"\n').encode())
    _, err = run("build", "-o", f"{tmp}/v.exe", "--product-file", vouching, "--stub", make_stub(os.path.join(tmp, "stub.exe")),
                 expect=1)
    check(f"{vouching}:54: vouch_for:" in err and "gone.exe" in err, err)
    # The same product without a product file has no description: the stub's sample behaviour.
    plain = os.path.join(tmp, "plain.exe")
    build(tmp, plain, {0: f"{tmp}/tree"})
    check("product description" not in run("list", plain)[0], "no description without a product file")


def case_product_path_limits(tmp):
    """With a product file, installed paths are held to the product's own
    default folders: folder 0, C:\\Program Files (x86)\\Packer (29 characters),
    takes names of 229 characters, not the built-in folder's 225; a Documents
    folder is held to its own default; verify reckons as build does. Without
    a product file the built-in folder's message stays as it was."""
    product_tree(tmp)
    stub = make_stub(os.path.join(tmp, "stub.exe"))
    path = os.path.join(tmp, "limits.toml")
    write(path, PRODUCT_FILE.replace("[[step]]", "[[folder]]\nnumber = 2\nsource = \"docs\"\nroot = \"documents\"\n"
                                                 "path = 'Packer Samples'\n\n[[step]]", 1).encode())
    # C:\Users\ + a user name of 20 + \Documents\Packer Samples: 54 characters, so names of 204 fit.
    write(f"{tmp}/tree/" + "d" * 200 + "/" + "f" * 28, b"x")
    write(f"{tmp}/docs/" + "s" * 150 + "/" + "t" * 53, b"x")
    out = os.path.join(tmp, "setup.exe")
    run("build", "-o", out, "--product-file", path, "--stub", stub, "--build-time", "1")
    run("verify", out)
    write(f"{tmp}/tree/" + "d" * 200 + "/" + "g" * 29, b"x")
    write(f"{tmp}/docs/" + "s" * 150 + "/" + "u" * 54, b"x")
    _, err = run("build", "-o", out, "--product-file", path, "--stub", stub, "--build-time", "1", expect=1)
    for folder in ("C:\\Program Files (x86)\\Packer", "C:\\Users\\<20-character user name>\\Documents\\Packer Samples"):
        wanted = f"260 characters under the default folder {folder} (the installer's limit is 259)"
        check(wanted in err, f"wanted {wanted!r} in:\n{err}")
    check(len(err.strip().splitlines()) == 2, err)
    _, err = build(tmp, os.path.join(tmp, "plain.exe"), {0: f"{tmp}/tree"}, expect=1)
    check("f" * 28 + ": the installed path would be 263 characters under the default folder "
          "C:\\Program Files (x86)\\ZAMO\\KESTO (the installer's limit is 259)" in err, err)


# Each bad product file (the text replaced in PRODUCT_FILE, or appended), the
# line named, and the reason.
BAD_PRODUCT_FILES = [
    ('caption = "Packer Setup"', 'caption = "Packer Setup"\ncolour = "blue"', 6, "unknown key 'product.colour'"),
    ('caption = "Packer Setup"', "caption = 7", 5, "'caption' must be a string"),
    ('[licence]', '[java_page]\nnote = "Fine."\nfirst = "No such box."\n\n[licence]', 12,
     "unknown key 'java_page.first'"),
    ('[licence]', '[java_page]\nnote = "{prodct}"\n\n[licence]', 11, "unknown placeholder {prodct}"),
    ('file = "licence.txt"', 'file = "gone.txt"', 11, "licence file"),
    ('source = "tree"', 'source = "nothing"', 15, "is not a folder"),
    ('caption = "Packer Setup"', 'caption = "Packer \u03a9 Setup"', 5, "'caption':"),
    ('welcome = "Welcome to {product} {version}."', 'welcome = "Welcome to {produkt}."', 8, "unknown placeholder {produkt}"),
    ('kind = "install-files"', 'kind = "install-file"', 32, "'kind' is 'install-file'; one of:"),
    ('kind = "program-group"', 'kind = "install-done"', 37, "a second step named 'install-done'"),
    ('name = "program-folder"', 'name = "program-folder"\nnext = "welcome"', 26,
     "next and skip_to must lead to a later step"),
    ('[[step]]\nkind = "install-files"', '[[step]]\nkind = "dll-search"\n\n[[step]]\nkind = "install-files"', 31,
     "this step uses the installed files: it must come after install-files"),
    ('scope = "current-user"', 'scope = "everyone"', 42, "'scope' is 'everyone'; one of: none, all-users, current-user"),
    ('number = 0\n', 'number = 16\n', 14, "'number' must be a whole number from 0 to 15"),
    ('[texts]', '[texts]\nwelcome = "twice"', 9, "welcome"),
    ('caption = "Packer Setup"', 'caption = "Packer Setup"\nproduct_id = \'Acme\\Packer\'', 6,
     "'product_id': the Uninstall key's name cannot hold a backslash"),
]


def case_bad_product_files(tmp):
    """Each fault of a product file is refused with file:line and its reason,
    exit 1, nothing written; several faults come out together."""
    product_tree(tmp)
    stub = make_stub(os.path.join(tmp, "stub.exe"))
    out = os.path.join(tmp, "out.exe")
    for number, (old, new, line, reason) in enumerate(BAD_PRODUCT_FILES):
        check(old in PRODUCT_FILE, f"row {number}: '{old}' not in the product file")
        path = os.path.join(tmp, f"bad{number}.toml")
        write(path, PRODUCT_FILE.replace(old, new, 1).encode())
        _, err = run("build", "-o", out, "--product-file", path, "--stub", stub, "--build-time", "1", expect=1)
        check(f"{path}:{line}:" in err and reason in err, f"row {number}: wanted {path}:{line}: ... {reason} in:\n{err}")
        check(not os.path.exists(out), f"row {number}: nothing written")
    # Faults of several kinds, all in one run.
    path = os.path.join(tmp, "many.toml")
    write(path, PRODUCT_FILE.replace('caption = "Packer Setup"', "caption = 7\nhue = 1")
          .replace('scope = "current-user"', 'scope = "x"').encode())
    _, err = run("build", "-o", out, "--product-file", path, "--stub", stub, expect=1)
    check(len(err.strip().splitlines()) == 3, f"three faults in one run:\n{err}")
    # A licence line with no form in the code page is named by its own file and line.
    write(f"{tmp}/licence.txt", "fine\nsnowman \u2603\n".encode())
    _, err = run("build", "-o", out, "--product-file", f"{tmp}/packer.toml", "--stub", stub, expect=1)
    check(f"{tmp}/licence.txt:2:" in err, err)


def case_product_verify(tmp):
    """verify refuses a damaged description entry and a header that announces
    a description kind it does not know; an older-style header pass stays sound."""
    product = product_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    run("build", "-o", out, "--product-file", product, "--stub", make_stub(os.path.join(tmp, "stub.exe")),
        "--build-time", "1")
    with open(out, "rb") as f:
        good = f.read()
    first, length, _, name = entry_offsets(good)[0]
    check(name == b"product description", name)
    rows = [
        (first + length + 2, "the product description's contents are damaged"),
        (2048 + 744, "Attachments corrupted (3)."),
    ]
    for offset, message in rows:
        _, err = verify_flipped(tmp, good, offset)
        check(message in err, f"offset {offset}: {err}")
    # The header says DescriptionEntry 2, with a right checksum.
    bad = bytearray(good)
    struct.pack_into("<I", bad, 2048 + 744, 2)
    struct.pack_into("<H", bad, 2048 + 416, 0)
    crc = crc16_arc(bytes(bad[2048:2048 + HEADER_SIZE]))
    struct.pack_into("<H", bad, 2048 + 416, ((crc & 0xFF) << 8) | (crc >> 8))
    path = os.path.join(tmp, "newer.exe")
    with open(path, "wb") as f:
        f.write(bad)
    _, err = run("verify", path, expect=1)
    check("DescriptionEntry 2" in err, err)


def case_init(tmp):
    """init writes a starter product file for a tree that builds and verifies
    as it stands, with a shortcut per program; it never replaces a file."""
    write(f"{tmp}/Tool Box/toolbox.exe", text_bytes(4000, 21))
    write(f"{tmp}/Tool Box/help/read me.txt", b"help")
    product = os.path.join(tmp, "product.toml")
    out, _ = run("init", "-o", product, f"{tmp}/Tool Box/")
    check("1 program(s)" in out, out)
    with open(product) as f:
        text = f.read()
    check('name = "Tool Box"' in text and 'source = "Tool Box"' in text, text)
    check('target = "{folder0}\\\\toolbox.exe"' in text, text)
    installer = os.path.join(tmp, "setup.exe")
    run("build", "-o", installer, "--product-file", product, "--stub", make_stub(os.path.join(tmp, "stub.exe")))
    listing, _ = run("list", installer)
    check("Tool Box Setup" in listing and "toolbox.exe" in listing, listing)
    run("verify", installer)
    _, err = run("init", "-o", product, f"{tmp}/Tool Box", expect=1)
    check("exists already" in err, err)


def case_purged_repeats(tmp):
    """A file name twice in the purged folder 0: a warning from build and verify, exit 0."""
    root = os.path.join(tmp, "sdk")
    write(f"{root}/bin/hello.exe", b"first")
    write(f"{root}/bin/x86/HELLO.exe", b"second")
    write(f"{root}/bin/other.exe", b"other")
    dll = os.path.join(tmp, "dll")
    write(f"{dll}/hello.exe", b"folder 1 is not purged")
    out = os.path.join(tmp, "setup.exe")
    _, err = build(tmp, out, {0: root, 1: dll})
    warnings = [line for line in err.splitlines() if "warning" in line]
    check(len(warnings) == 1 and "bin/x86/HELLO.exe" in warnings[0] and "bin/hello.exe" in warnings[0]
          and "folder 0" in warnings[0], err)
    _, err = run("verify", out)
    warnings = [line for line in err.splitlines() if "warning" in line]
    check(len(warnings) == 1 and "bin\\x86\\HELLO.exe" in warnings[0], err)
    _, err = run("verify", "-q", out)
    check(err == "", err)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        sys.exit(f"usage: {sys.argv[0]} MKDIST CASE   (cases: {', '.join(CASES)})")
    MKDIST = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="mkdist-test-") as tmp:
        try:
            CASES[sys.argv[2]](tmp)
        finally:
            for dirpath, dirs, files in os.walk(tmp):  # read-only files must not stop the clean-up
                for name in dirs + files:
                    os.chmod(os.path.join(dirpath, name), 0o755)
    print(f"{sys.argv[2]}: ok")
