#!/usr/bin/env python3
"""Whole-program tests of mkdist for what streaming extraction promises:
verify refuses what extract could not install, non-regular inputs are refused
at once, extract never writes through a symbolic link, a full disk is a fault
and leaves no partial file, lh5 decode checks what it decodes.

Run one case:  mkdist_stream_test.py MKDIST CASE  (CTest runs every case).
Exit status 77 marks a case the machine cannot run (the reason is printed).
"""
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkdist_test as base  # noqa: E402
from mkdist_test import HEADER_SIZE, build, check, make_tree, text_bytes, tree_state  # noqa: E402

SKIP = 77


def run(*args, expect=0, timeout=60):
    result = subprocess.run([base.MKDIST, *args], capture_output=True, text=True, timeout=timeout)
    if expect is not None and (result.returncode != 0) != (expect != 0):
        raise AssertionError(f"mkdist {' '.join(args)}: exit {result.returncode}\n{result.stdout}\n{result.stderr}")
    return result.stdout, result.stderr


def crc16(data, crc=0):
    """CRC-16/ARC."""
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def stored_crc(data):
    """The swapped form that records and headers store."""
    c = crc16(data)
    return ((c & 0xFF) << 8) | (c >> 8)


def reseal_header(image, at):
    header = bytearray(image[at:at + HEADER_SIZE])
    header[416:418] = b"\0\0"
    struct.pack_into("<H", header, 416, stored_crc(bytes(header)))
    image[at:at + HEADER_SIZE] = header


def make_installer(tmp, entries, template):
    """An installer of stored entries [(folder, name)] with a correct header,
    taking the signature from a template installer. Contents: the name."""
    with open(template, "rb") as f:
        signature = f.read()[2048:2048 + 252]
    payload = bytearray()
    folder_files, folder_sizes = [0] * 16, [0] * 16
    records = 0
    for folder, name in entries:
        contents = name.encode()
        raw_name = name.encode() + b"\0" * 8
        record = bytearray(38 + len(raw_name))
        struct.pack_into("<IHHHHIIIIIIH", record, 0, len(record), 0, stored_crc(contents), stored_crc(contents), 0,
                         len(contents), len(contents), 0, folder, 0, 0, 0x81B6)
        record[38:] = raw_name
        struct.pack_into("<H", record, 4, stored_crc(bytes(record)))
        payload += record + contents
        folder_files[folder] += 1
        folder_sizes[folder] += len(contents)
        records += len(record)
    header = bytearray(HEADER_SIZE)
    header[0:252] = signature
    struct.pack_into("<IIIII", header, 256, len(entries), sum(folder_sizes), sum(folder_sizes), records, 0xFFFFFFFF)
    struct.pack_into("<i", header, 276, -1)
    struct.pack_into("<16I", header, 284, *folder_files)
    struct.pack_into("<16I", header, 348, *folder_sizes)
    header[418:423] = b"KESTO"
    image = bytearray(1024) + header + payload
    image[0:2] = b"MZ"
    reseal_header(image, 1024)
    path = os.path.join(tmp, "made.exe")
    with open(path, "wb") as f:
        f.write(image)
    return path


# ------------------------------------------------------------------ cases

def case_verify_whole(tmp):
    """verify checks the header's totals against the entries, FileCount
    against the payload, trailing bytes, and files colliding with folders."""
    folders = make_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, folders)
    run("verify", out)
    with open(out, "rb") as f:
        good = f.read()
    at = 2048
    count = struct.unpack_from("<I", good, at + 256)[0]

    def patched(edit):
        image = bytearray(good)
        edit(image)
        reseal_header(image, at)
        path = os.path.join(tmp, "bad.exe")
        with open(path, "wb") as f:
            f.write(image)
        return path

    rows = [
        ("FileCount one short", lambda im: struct.pack_into("<I", im, at + 256, count - 1),
         ["bytes follow the last of the header's", "FileCount"]),
        ("TotalPackedSize off", lambda im: struct.pack_into("<I", im, at + 264, struct.unpack_from("<I", im, at + 264)[0] + 1),
         ["TotalPackedSize"]),
        ("FolderFileCount moved", lambda im: (struct.pack_into("<I", im, at + 284, struct.unpack_from("<I", im, at + 284)[0] - 1),
                                               struct.pack_into("<I", im, at + 288, struct.unpack_from("<I", im, at + 288)[0] + 1)),
         ["FolderFileCount[0]", "FolderFileCount[1]"]),
        ("bytes after the last entry", lambda im: im.extend(b"\0" * 5), ["5 bytes follow"]),
    ]
    for what, edit, words in rows:
        _, err = run("verify", patched(edit), expect=1)
        for word in words:
            check(word in err, f"{what}: {err}")

    # A file and a folder of one name: what verify says, extract meets.
    for entries, message in [([(0, "a"), (0, "a\\b")], "Can't create directory (err=4)."),
                             ([(0, "a\\b"), (0, "a")], "Can't create file (err=5)."),
                             ([(0, "a"), (1, "a\\b")], None)]:
        made = make_installer(tmp, entries, out)
        if message is None:
            run("verify", made)
            continue
        _, err = run("verify", made, expect=1)
        # The name rules name the clash first; the engine's model meets it too.
        check(message in err or "needs a folder" in err, f"{entries}: verify: {err}")
        dest = os.path.join(tmp, "collide")
        shutil.rmtree(dest, ignore_errors=True)
        _, err = run("extract", made, "--folder", f"0={dest}", expect=1)
        check(message in err, f"{entries}: extract: {err}")


def case_non_regular(tmp):
    """Devices and pipes never end: refused at once, as installers and as
    volumes."""
    for command, path in [("verify", "/dev/zero"), ("list", "/dev/urandom"), ("extract", "/dev/zero")]:
        args = [command, path] + (["--folder", f"0={tmp}/x"] if command == "extract" else [])
        _, err = run(*args, expect=1, timeout=20)
        check("not a regular file" in err, f"{command} {path}: {err}")
    fifo = os.path.join(tmp, "fifo.exe")
    os.mkfifo(fifo)
    _, err = run("verify", fifo, expect=1, timeout=20)
    check("not a regular file" in err, f"fifo: {err}")

    folders = make_tree(tmp)
    disk = os.path.join(tmp, "disk")
    os.makedirs(disk)
    out = os.path.join(disk, "setup.exe")
    build(tmp, out, folders, "--volume-size", "16384")
    os.remove(os.path.join(disk, "setup.002"))
    os.mkfifo(os.path.join(disk, "setup.002"))
    _, err = run("verify", out, expect=1, timeout=20)
    check("volume 2 of the diskette set is not a regular file" in err, err)


def case_extract_links(tmp):
    """A symbolic link standing in the destination is never written through:
    a linked folder stops the extraction, a linked file is replaced."""
    folders = make_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, folders)
    outside = os.path.join(tmp, "outside")
    os.makedirs(outside)
    dest = os.path.join(tmp, "dest")
    os.makedirs(dest)
    os.symlink(outside, os.path.join(dest, "lib"))
    _, err = run("extract", out, "--folder", f"0={dest}", expect=1)
    check("Can't create file (err=5)." in err, err)
    check(os.listdir(outside) == [], f"written through the link: {os.listdir(outside)}")

    shutil.rmtree(dest)
    os.makedirs(os.path.join(dest, "doc"))
    victim = os.path.join(outside, "victim.txt")
    with open(victim, "wb") as f:
        f.write(b"keep me")
    os.symlink(victim, os.path.join(dest, "doc", "readme.txt"))
    run("extract", out, "--folder", f"0={dest}")
    with open(victim, "rb") as f:
        check(f.read() == b"keep me", "victim changed")
    check(not os.path.islink(os.path.join(dest, "doc", "readme.txt")), "the link stayed")
    check(tree_state(folders[0]) == tree_state(dest), "extracted tree")


def case_work_file_names(tmp):
    """The work file beside a target takes a name where nothing stands yet:
    an entry or a user's file bearing the first choice is left alone, and a
    hard link there is not written through."""
    dest = os.path.join(tmp, "dest")
    os.makedirs(dest)
    template = os.path.join(tmp, "template.exe")
    build(tmp, template, make_tree(tmp))
    out = make_installer(tmp, [(0, "notes.txt.~in"), (0, "notes.txt"), (0, "a.txt")], template)
    outside = os.path.join(tmp, "outside.txt")
    with open(outside, "wb") as f:
        f.write(b"outside")
    os.link(outside, os.path.join(dest, "a.txt.~in"))
    run("extract", out, "--folder", f"0={dest}")
    for name in ("notes.txt.~in", "notes.txt", "a.txt"):
        with open(os.path.join(dest, name), "rb") as f:
            check(f.read() == name.encode(), f"{name} holds another entry's bytes")
    with open(outside, "rb") as f:
        check(f.read() == b"outside", "written through the hard link")
    check(sorted(os.listdir(dest)) == ["a.txt", "a.txt.~in", "notes.txt", "notes.txt.~in"], os.listdir(dest))


def case_root_destination(tmp):
    """A destination of "/" still has every folder below it checked for links."""
    outside = os.path.join(tmp, "outside")
    os.makedirs(outside)
    os.symlink(outside, os.path.join(tmp, "link"))
    template = os.path.join(tmp, "template.exe")
    build(tmp, template, make_tree(tmp))
    name = os.path.join(tmp, "link", "x.txt").lstrip("/").replace("/", "\\")
    out = make_installer(tmp, [(0, name)], template)
    _, err = run("extract", out, "--folder", "0=/", expect=1)
    check("Can't create file (err=5)." in err, err)
    check(os.listdir(outside) == [], f"written through the link: {os.listdir(outside)}")


def case_full_disk(tmp):
    """A small tmpfs fills up during the extraction: "Can't write file
    (err=6).", exit 1, and the folder is as it was: the files written before
    the disk filled are gone again, with every work file and the journal."""
    folders = make_tree(tmp)
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, folders)
    disk = os.path.join(tmp, "small")
    os.makedirs(disk)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=96k", "tmpfs", disk], capture_output=True, text=True)
    if mounted.returncode != 0:
        print(f"SKIP full_disk: cannot mount a tmpfs here: {mounted.stderr.strip() or mounted.returncode}")
        sys.exit(SKIP)
    # Small files as well: each fits the write buffer, so the disk's refusal
    # first shows when the file is flushed to stamp its time.
    small_files = os.path.join(tmp, "many")
    for i in range(60):
        base.write(os.path.join(small_files, f"f{i:02d}.txt"), text_bytes(3000, 20 + i), mtime=1_000_000_000 + i)
    many = os.path.join(tmp, "many.exe")
    build(tmp, many, {0: small_files})
    try:
        for installer in (out, many):
            _, err = run("extract", installer, "--folder", f"0={disk}", expect=1)
            check("Can't write file (err=6)." in err, f"{installer}: {err}")
            check(os.listdir(disk) == [], f"{installer}: left after the rollback: {os.listdir(disk)}")
    finally:
        subprocess.run(["umount", disk])


def case_lh5_stream(tmp):
    """lh5 decode checks the CRC it is given and refuses a stream cut short;
    a failure leaves OUT as it was; IN = OUT is refused."""
    data = text_bytes(300_000, 9)
    raw = os.path.join(tmp, "in.bin")
    with open(raw, "wb") as f:
        f.write(data)
    packed = os.path.join(tmp, "in.lh5")
    run("lh5", "encode", raw, packed)
    back = os.path.join(tmp, "back.bin")
    run("lh5", "decode", "--size", str(len(data)), "--crc", hex(crc16(data)), packed, back)
    with open(back, "rb") as f:
        check(f.read() == data, "round trip")
    _, err = run("lh5", "decode", "--size", str(len(data)), "--crc", hex(crc16(data) ^ 1), packed, back, expect=1)
    check("CRC-16" in err, err)
    with open(packed, "rb") as f:
        stream = f.read()
    cut = os.path.join(tmp, "cut.lh5")
    with open(cut, "wb") as f:
        f.write(stream[:len(stream) // 2])
    _, err = run("lh5", "decode", "--size", str(len(data)), cut, back, expect=1)
    check("past the end" in err, err)
    _, err = run("lh5", "decode", "--size", "1000000", "/dev/zero", back, expect=1, timeout=20)
    check("not a regular file" in err, err)

    # A failed decoding leaves OUT as it was, and no temporary file beside it.
    precious = os.path.join(tmp, "precious.bin")
    for what, args in [("cut stream", ["--size", str(len(data)), cut]),
                       ("wrong CRC", ["--size", str(len(data)), "--crc", hex(crc16(data) ^ 1), packed])]:
        with open(precious, "wb") as f:
            f.write(b"precious\n")
        run("lh5", "decode", *args, precious, expect=1)
        with open(precious, "rb") as f:
            check(f.read() == b"precious\n", f"{what}: OUT changed")
        check(not any(n.endswith("-tmp") for n in os.listdir(tmp)), f"{what}: {os.listdir(tmp)}")
    # IN = OUT is refused, and the input stays whole.
    _, err = run("lh5", "decode", "--size", str(len(data)), packed, packed, expect=1)
    check("is the input file" in err, err)
    with open(packed, "rb") as f:
        check(f.read() == stream, "IN = OUT: the input changed")
    run("lh5", "decode", "--size", str(len(data)), packed, "/dev/null")


def case_build_links(tmp):
    """Links planted where a build might put its temporary files are never
    written through, for a single file and for a diskette set."""
    folders = make_tree(tmp)
    victims = {}
    for sub, names in [("one", ["o.exe.mkdist-tmp", "o.exe.payload.mkdist-tmp"]),
                       ("disk", ["o.exe.mkdist-tmp", "o.exe.payload.mkdist-tmp", "setup.001.mkdist-tmp",
                                 "setup.002.mkdist-tmp"])]:
        os.makedirs(os.path.join(tmp, sub))
        for name in names:
            victim = os.path.join(tmp, f"victim-{sub}-{name}")
            with open(victim, "wb") as f:
                f.write(b"VICTIM")
            os.symlink(victim, os.path.join(tmp, sub, name))
            victims[victim] = b"VICTIM"
    build(tmp, os.path.join(tmp, "one", "o.exe"), folders)
    build(tmp, os.path.join(tmp, "disk", "o.exe"), folders, "--volume-size", "16384")
    for victim, contents in victims.items():
        with open(victim, "rb") as f:
            check(f.read() == contents, f"written through a link: {victim}")
    run("verify", os.path.join(tmp, "one", "o.exe"))
    run("verify", os.path.join(tmp, "disk", "o.exe"))


def wait_for(process, folder, suffix, what):
    """Waits until a file ending in suffix stands in folder, while process runs."""
    while process.poll() is None:
        for _, _, files in os.walk(folder):
            if any(name.endswith(suffix) for name in files):
                return
    raise AssertionError(f"{what}: ended ({process.returncode}) before a {suffix} file was seen: "
                         f"{process.stderr.read()}")


def left_over(folder, suffix):
    return [os.path.join(d, n) for d, _, files in os.walk(folder) for n in files if n.endswith(suffix)]


def case_interrupted(tmp):
    """An interrupted build or extraction removes its temporary files and ends
    by the signal; a file-size limit is a write fault, not a killed process."""
    import resource
    import signal
    root = os.path.join(tmp, "src")
    os.makedirs(root)
    with open(os.path.join(root, "big.txt"), "wb") as f:
        f.write(text_bytes(1_000_003, 11) * 64)
    with open(os.path.join(root, "small.txt"), "wb") as f:
        f.write(text_bytes(100_000, 12))
    out = os.path.join(tmp, "setup.exe")
    build(tmp, out, {0: root})

    stub = base.make_stub(os.path.join(tmp, "stub.exe"))
    again = os.path.join(tmp, "again")
    os.makedirs(again)
    process = subprocess.Popen([base.MKDIST, "build", "-q", "-j1", "-o", f"{again}/setup.exe", "--product", "P",
                                "--version", "V", "--platform", "X", "--board", "B", "--stub", stub,
                                "--folder", f"0={root}"], stderr=subprocess.PIPE)
    wait_for(process, again, ".mkdist-tmp", "build")
    process.send_signal(signal.SIGINT)
    process.wait(timeout=60)
    check(process.returncode == -signal.SIGINT, f"build: status {process.returncode}")
    check(os.listdir(again) == [], f"build left {os.listdir(again)}")

    dest = os.path.join(tmp, "dest")
    process = subprocess.Popen([base.MKDIST, "extract", out, "--folder", f"0={dest}"], stderr=subprocess.PIPE)
    # The large entry, written in place (nothing stands there): decoding it takes a while.
    wait_for(process, dest, "big.txt", "extract")
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=60)
    check(process.returncode == -signal.SIGTERM, f"extract: status {process.returncode}")
    check(left_over(dest, "big.txt") == [], f"extract left a part of big.txt: {left_over(dest, 'big.txt')}")
    check(left_over(dest, ".~in") == [], f"extract left {left_over(dest, '.~in')}")

    limited = os.path.join(tmp, "limited")
    result = subprocess.run([base.MKDIST, "extract", out, "--folder", f"0={limited}"], capture_output=True, text=True,
                            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (40 * 1024, 40 * 1024)))
    check(result.returncode == 1 and "Can't write file (err=6)." in result.stderr,
          f"file-size limit: status {result.returncode}: {result.stderr}")
    check(left_over(limited, ".~in") == [], f"file-size limit left {left_over(limited, '.~in')}")
    # A file that fits the write buffer waits there until the flush that
    # stamps its time: over the limit, still a write fault, not an empty
    # file and success.
    few = os.path.join(tmp, "few")
    base.write(os.path.join(few, "a.txt"), text_bytes(3000, 13), mtime=1_000_000_000)
    small_out = os.path.join(tmp, "few.exe")
    build(tmp, small_out, {0: few})
    limited = os.path.join(tmp, "limited-small")
    result = subprocess.run([base.MKDIST, "extract", small_out, "--folder", f"0={limited}"], capture_output=True, text=True,
                            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024)))
    check(result.returncode == 1 and "Can't write file (err=6)." in result.stderr,
          f"small file-size limit: status {result.returncode}: {result.stderr}")
    check(not os.path.exists(limited) or tree_state(limited) == {}, f"small file-size limit left {limited}")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        sys.exit(f"usage: {sys.argv[0]} MKDIST CASE   (cases: {', '.join(CASES)})")
    base.MKDIST = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="mkdist-stream-") as tmp:
        try:
            CASES[sys.argv[2]](tmp)
        finally:
            for dirpath, dirs, files in os.walk(tmp):
                for name in dirs + files:
                    path = os.path.join(dirpath, name)
                    if not os.path.islink(path):
                        os.chmod(path, 0o755)
    print(f"{sys.argv[2]}: ok")
