#!/bin/sh
# check-figures.sh [OUTDIR]: checks that the sample KESTO SDK still has the
# figures the installer's pages and tests rely on, and fails when one drifts.
#
# Without OUTDIR it generates the tree into a temporary folder and, when mkdist
# and both stubs are built (or named by MKDIST, STUB32, STUB64), packs it with
# build.sh and checks the installers too. With OUTDIR it checks what build.sh
# left there (the installers only if present).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdist=${MKDIST:-$root/build/native/bin/mkdist}
stub32=${STUB32:-$root/build/win32/bin/setup.exe}
stub64=${STUB64:-$root/build/win64/bin/setup.exe}

if [ $# -ge 1 ]; then
  out=$1
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT INT TERM
  if [ -f "$mkdist" ] && [ -f "$stub32" ] && [ -f "$stub64" ]; then
    MKDIST=$mkdist STUB32=$stub32 STUB64=$stub64 "$here/build.sh" "$out" >/dev/null
  else
    echo "check-figures: mkdist or a stub is not built; checking the tree only"
    python3 "$here/generate.py" "$out"
  fi
fi

status=0
python3 - "$out" <<'PYTHON' || status=$?
import os
import struct
import sys

out = sys.argv[1]
problems = []


def expect(what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: {got!r}, expected {wanted!r}")


def files_under(top):
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, top).replace(os.sep, "\\")] = path
    return found


BUILD_TIME = 1683223344
EXAMPLES = ["examples\\C\\kestoex1.c", "examples\\C\\kestoel1.c", "examples\\C\\kestoel3.c",
            "examples\\CPP\\kestoex2.cpp", "examples\\CPP\\kestoex2.rc", "examples\\CPP\\kestoex2.h",
            "examples\\CPP\\kestoex4.cpp", "examples\\CPP\\kestoex4.rc", "examples\\CPP\\kestoex5.cpp",
            "examples\\CPP\\kestoexd.cpp", "examples\\CPP\\kestoexd.rc", "examples\\CPP\\kestoexp.cpp",
            "examples\\VB\\kestoex3.vb", "examples\\VB.NET\\kestoex6.vb", "examples\\VB.NET\\kestoexd.vb",
            "examples\\C#.NET\\kestoex7.cs"]

# --- the tree
sdk = files_under(os.path.join(out, "sdk"))
dll = files_under(os.path.join(out, "dll"))
sizes0 = {name: os.path.getsize(path) for name, path in sdk.items()}
sizes1 = {name: os.path.getsize(path) for name, path in dll.items()}
expect("files in folder 0", len(sdk), 63)
expect("files in folder 1", sorted(dll), ["kestownt.dll"])
for name in ["KESTODST.TXT", "KESTORLS.TXT", "doc\\KESTO.HTM", "lib\\kestownt.dll"] + EXAMPLES:
    if name not in sdk:
        problems.append(f"folder 0 lacks {name}")
if not any(n.startswith("inc\\") and n.endswith(".h") for n in sdk):
    problems.append("folder 0 has no headers under inc")
if not any(n.startswith("lib\\") and n.endswith(".lib") for n in sdk):
    problems.append("folder 0 has no libraries under lib")
for name in list(sdk) + list(dll):
    if "lumat" in name.lower():
        problems.append(f"{name} does not belong to this SDK")
if "lib\\kestownt.dll" in sdk and "kestownt.dll" in dll:
    with open(sdk["lib\\kestownt.dll"], "rb") as a, open(dll["kestownt.dll"], "rb") as b:
        if a.read() != b.read():
            problems.append("the two copies of kestownt.dll differ")
total0 = sum(sizes0.values())
total1 = sum(sizes1.values())
expect("folder 0 bytes", total0, 7_321_504)
expect("folder 1 bytes", total1, 2_411_776)
expect("total bytes", total0 + total1, 9_733_280)
expect("folder 0 MiB as the page prints it", "%.3f" % (total0 / 1048576), "6.982")
expect("folder 1 MiB as the page prints it", "%.3f" % (total1 / 1048576), "2.300")
for name, path in list(sdk.items()) + list(dll.items()):
    if int(os.stat(path).st_mtime) != BUILD_TIME:
        problems.append(f"{name}: modification time {int(os.stat(path).st_mtime)}, not {BUILD_TIME}")
print(f"tree: {len(sdk)} + {len(dll)} files, {total0} + {total1} = {total0 + total1} bytes, "
      f"{total0 / 1048576:.3f} MiB and {total1 / 1048576:.3f} MiB")


# --- the installers build.sh made, read independently of the installer's code
def check_installer(path, wanted_stub_end):
    data = open(path, "rb").read()
    # The search starts past the stub's last section: the stub's own data
    # holds the signature's text too (only a later byte differs).
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    stub_end = max(sum(struct.unpack_from("<II", data, table + 40 * i + 16)) for i in range(sections))
    offset = max(1024, (stub_end + 1023) // 1024 * 1024)
    while offset + 1028 <= len(data) and not data[offset:offset + 36] == b"ZAMO(R)....SOFTWARE.....DISTRIBUTION":
        offset += 1024
    if offset + 1028 > len(data):
        problems.append(f"{path}: no distribution header")
        return
    h = data[offset:offset + 1028]
    u32 = lambda at: struct.unpack_from("<I", h, at)[0]
    text = lambda at: h[at:at + 64].split(b"\0", 1)[0].decode("ascii")
    name = os.path.basename(path)
    expect(f"{name} FileCount", u32(256), 64)
    expect(f"{name} TotalUnpackedSize", u32(260), 9_733_280)
    expect(f"{name} FolderFileCount[0..1]", (u32(284), u32(288)), (63, 1))
    expect(f"{name} FolderUnpackedSize[0..1]", (u32(348), u32(352)), (7_321_504, 2_411_776))
    expect(f"{name} VolumeNumber", struct.unpack_from("<i", h, 276)[0], -1)
    expect(f"{name} ProductName", text(418), "KESTO")
    expect(f"{name} ProductVersion", text(482), "V3.8")
    expect(f"{name} ProductPlatform", text(546), "for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)")
    expect(f"{name} BoardFamily", text(610), "SORVI(R)")
    expect(f"{name} JavaRuntimeText", text(674), "")
    expect(f"{name} BuildTime", u32(740), BUILD_TIME)
    if wanted_stub_end is not None and offset < wanted_stub_end:
        problems.append(f"{name}: the header at {offset} overlaps the stub")
    at = offset + 1028
    methods = {}
    names = []
    for _ in range(u32(256)):
        length, _, _, _, _, unpacked, packed, method, folder, _, ftime = struct.unpack_from("<IHHHHIIIIII", data, at)
        entry = data[at + 38:at + length].split(b"\0", 1)[0].decode("latin-1")
        names.append((folder, entry))
        methods[method] = methods.get(method, 0) + 1
        if ftime != BUILD_TIME:
            problems.append(f"{name}: {entry} has time {ftime}")
        expect(f"{name}: size of {entry}", unpacked,
               (sizes0 if folder == 0 else sizes1).get(entry, -1))
        at += length + packed
    expect(f"{name} packed and stored entries", (methods.get(1, 0), methods.get(0, 0)), (61, 3))
    expect(f"{name} end of payload", at, len(data))
    expect(f"{name} entries", sorted(names), sorted([(0, n) for n in sdk] + [(1, n) for n in dll]))
    print(f"{name}: header at {offset}, 64 entries ({methods.get(1, 0)} packed, {methods.get(0, 0)} stored), "
          f"{u32(260)} bytes unpacked, {u32(264)} packed, file {len(data)} bytes")


for installer in ("setup.exe", "setup64.exe"):
    path = os.path.join(out, installer)
    if os.path.exists(path):
        check_installer(path, None)

for problem in problems:
    print("check-figures: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PYTHON
exit $status
