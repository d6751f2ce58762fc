#!/usr/bin/env python3
"""Writes the sample KESTO SDK tree that our test distributions are made from.

    generate.py OUTDIR      writes OUTDIR/sdk (folder 0), OUTDIR/dll (folder 1)
                            and OUTDIR/manifest.txt (the builder's entry order)

Everything is generated here, deterministically: the same script writes the
same bytes on every machine and every run (our own pseudo-random generator, no
clock, no host files). The tree is made to hit the distribution's figures:

  64 entries: 63 under sdk, and the DLL once more under dll;
  sizes: the DLL 2,411,776 bytes; sdk 7,321,504 bytes in all (DLL included);
         so the total is 9,733,280 bytes, and the folder pages ask for
         6.982 MiB (sdk) and 2.300 MiB (dll);
  three files that do not get smaller when packed (doc/fig*.png: pictures of
  noise, their pixel data already stored in deflate's raw blocks), so the
  builder stores them; every other file packs well.

One static library (lib/kestost.lib) is cut to the size that makes the sdk
total come out exactly; every other file is whatever its generator writes.
Text files use CR LF line ends, as on the target system. Every file and folder
gets the build time (4 May 2023 18:02:24 UTC) as its modification time.
"""

import os
import struct
import sys
import zlib

BUILD_TIME = 1683223344
DLL_SIZE = 2_411_776
SDK_SIZE = 7_321_504          # folder 0, the DLL included
TOTAL_SIZE = SDK_SIZE + DLL_SIZE  # 9,733,280
FLEX_PATH = "lib/kestost.lib"
STORED_PATHS = ("doc/fig1.png", "doc/fig2.png", "doc/fig3.png")

PRODUCT = "KESTO"
VERSION = "V3.8"
BOARD = "SORVI(R)"
PLATFORM = "Windows NT/2000/XP/Vista/7/8/10 (32-Bit)"


class Rand:
    """SplitMix64: small, fixed, the same on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next64() % n

    def pick(self, items):
        return items[self.below(len(items))]

    def noise(self, count):
        out = bytearray()
        while len(out) < count:
            out += self.next64().to_bytes(8, "little")
        return bytes(out[:count])


def seed_of(text):
    return zlib.crc32(text.encode("ascii")) * 0x100000001


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")


# --------------------------------------------------------------------------
# The imaginary API: modules, each with a header and functions.

MODULES = [
    # header, prefix, subject, what the module is about
    ("kestobrd.h", "Board", "board", "opening, resetting and describing SORVI(R) frame grabber boards"),
    ("kestocam.h", "Cam", "camera", "camera configuration files and video formats"),
    ("kestoacq.h", "Acq", "acquisition", "snapping and continuous grabbing of frames"),
    ("kestobuf.h", "Buf", "buffer", "frame buffers in host memory"),
    ("kestolut.h", "Lut", "lookup table", "input and output lookup tables"),
    ("kestodsp.h", "Dsp", "display", "showing live and captured images in a window"),
    ("kestoio.h", "Io", "I/O line", "general purpose opto-isolated inputs and outputs"),
    ("kestoevt.h", "Evt", "event", "board events and user callbacks"),
    ("kestoimg.h", "Img", "image file", "saving and loading images as BMP, TIFF and raw files"),
    ("kestoser.h", "Ser", "serial port", "the camera's serial control link"),
    ("kestodma.h", "Dma", "transfer", "bus-master transfers into host memory"),
    ("kestotrg.h", "Trg", "trigger", "external and software triggers"),
    ("kestostb.h", "Stb", "strobe", "strobe outputs and their timing"),
    ("kestogpi.h", "Gpi", "input counter", "counters on the general purpose inputs"),
    ("kestoreg.h", "Reg", "register", "direct access to board registers"),
    ("kestocfg.h", "Cfg", "setting", "stored board settings"),
    ("kestopix.h", "Pix", "pixel format", "pixel formats and their conversion"),
    ("kestoroi.h", "Roi", "region", "regions of interest within a frame"),
    ("kestoovl.h", "Ovl", "overlay", "graphic overlays on displayed images"),
    ("kestotim.h", "Tim", "timer", "time stamps and frame timing"),
    ("kestomem.h", "Mem", "memory block", "page-locked memory for transfers"),
    ("kestodbg.h", "Dbg", "trace", "diagnostic traces and self tests"),
    ("kestoclk.h", "Clk", "pixel clock", "the pixel clock and its phase"),
]

VERBS = ["Open", "Close", "Get", "Set", "Query", "Reset", "Start", "Stop", "Wait", "Read",
         "Write", "Enable", "Disable", "Load", "Save", "Count", "Check", "Copy", "Find", "Free"]
NOUNS = ["", "Info", "Mode", "Count", "Status", "Param", "Value", "Size", "Flags", "Name",
         "Timeout", "Range", "Default", "Limit", "State"]
ARG_TYPES = [("KESTO_HANDLE", "hBoard", "handle of an open board, as returned by kestoBoardOpen"),
             ("int", "nIndex", "0-based index of the item"),
             ("unsigned long", "ulFlags", "a combination of the KESTO_F_ flags; 0 for the defaults"),
             ("void *", "pBuffer", "address of the caller's buffer"),
             ("unsigned long", "ulSize", "size of the caller's buffer in bytes"),
             ("long *", "plValue", "receives the value"),
             ("const char *", "pszName", "zero-terminated name"),
             ("unsigned long", "ulTimeoutMs", "time to wait in milliseconds; KESTO_INFINITE waits for ever"),
             ("int", "nChannel", "camera channel, 0 to 3"),
             ("KESTO_RECT *", "pRect", "rectangle in pixels, relative to the frame's top left corner")]
PHRASES = ["The call returns at once when the board is idle.",
           "This function may be called from any thread of the process.",
           "Changes take effect with the next frame.",
           "The setting is kept until the board is closed or reset.",
           "Call it only while no acquisition is running on the channel.",
           "The value is rounded to the nearest step the hardware supports.",
           "Older boards of the family ignore this setting and report success.",
           "The caller owns the buffer; the library never frees it.",
           "The function fails with KESTO_ERR_BUSY while a transfer is pending.",
           "Use the matching query function to read the setting back."]


def module_functions(module):
    header, prefix, subject, about = module
    rand = Rand(seed_of(header))
    names = set()
    functions = []
    wanted = 8 + rand.below(15)
    while len(functions) < wanted:
        verb = rand.pick(VERBS)
        noun = rand.pick(NOUNS)
        name = "kesto" + prefix + verb + noun
        if name in names:
            continue
        names.add(name)
        args = [ARG_TYPES[0]]
        for _ in range(rand.below(4)):
            arg = rand.pick(ARG_TYPES[1:])
            if arg not in args:
                args.append(arg)
        notes = [rand.pick(PHRASES) for _ in range(1 + rand.below(3))]
        functions.append({"name": name, "verb": verb, "noun": noun, "args": args, "notes": notes,
                          "subject": subject})
    return functions


API = [(module, module_functions(module)) for module in MODULES]

ERRORS = ["OK", "FAIL", "BADHANDLE", "NOBOARD", "BUSY", "TIMEOUT", "NOMEM", "BADPARAM",
          "NOTSUPPORTED", "OVERFLOW", "NODRIVER", "BADCONFIG", "ABORTED", "FIFO", "SERIAL",
          "FILE", "FORMAT", "LOCKED", "VERSION", "NOSIGNAL"]


def banner(name, about):
    return (f"/*\n * {name} -- {about}.\n *\n"
            f" * KESTO imaging library {VERSION} for SORVI(R) frame grabbers.\n"
            " * Copyright (C) 2004-2023 ZAMO. All rights reserved.\n *\n"
            " * Part of the KESTO software development kit. See KESTO.HTM for the\n"
            " * full reference and KESTORLS.TXT for the latest changes.\n *\n"
            " * Include kesto.h rather than this file: it includes every header of the\n"
            " * library in the right order. All functions use the KESTO_CALL calling\n"
            " * convention and return KESTO_OK or one of the KESTO_ERR_ codes of\n"
            " * kestoerr.h; kestoErrorText gives the text of a code.\n */\n\n")


def guard(name):
    return "KESTO_" + name.replace(".", "_").upper() + "_INCLUDED"


def prototype(function):
    args = ", ".join(f"{t} {n}" if not t.endswith("*") else f"{t}{n}" for t, n, _ in function["args"])
    return f"KESTO_API int KESTO_CALL {function['name']}({args})"


def module_header(module, functions):
    header, prefix, subject, about = module
    rand = Rand(seed_of("defs" + header))
    g = guard(header)
    out = [banner(header, about), f"#ifndef {g}\n#define {g}\n\n#include \"kestotyp.h\"\n\n",
           "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n"]
    out.append(f"/* Settings of the {subject} functions. */\n")
    for i in range(6 + rand.below(20)):
        word = rand.pick(NOUNS[1:]).upper()
        out.append(f"#define KESTO_{prefix.upper()}_{word}_{i:02d}{' ' * (8 - len(word) % 8)}"
                   f"0x{rand.below(0x10000):04X}u\n")
    out.append(f"\n/* Description of one {subject}, filled by the query functions. */\n")
    out.append(f"typedef struct KESTO_{prefix.upper()}_INFO {{\n    unsigned long ulStructSize; /* set to sizeof before the call */\n")
    for i in range(3 + rand.below(8)):
        kind = rand.pick(["unsigned long", "long", "int", "unsigned short", "char"])
        field = rand.pick(NOUNS[1:])
        if kind == "char":
            out.append(f"    char sz{field}{i}[64];\n")
        else:
            out.append(f"    {kind} {'ul' if kind.startswith('unsigned') else 'l'}{field}{i};\n")
    out.append(f"}} KESTO_{prefix.upper()}_INFO;\n\n")
    for function in functions:
        out.append("/*\n * " + function["name"] + ": " + function["verb"].lower() + " the "
                   + (function["noun"].lower() + " of the " if function["noun"] else "") + subject + ".\n")
        for t, n, d in function["args"]:
            out.append(f" *   {n:12} {d}\n")
        out.append(" * Returns KESTO_OK, or a KESTO_ERR_ code.\n */\n" + prototype(function) + ";\n\n")
    out.append("#ifdef __cplusplus\n}\n#endif\n\n#endif /* " + g + " */\n")
    return crlf("".join(out))


def common_headers():
    files = {}
    types = [banner("kestotyp.h", "basic types of the KESTO library"),
             "#ifndef KESTO_KESTOTYP_H_INCLUDED\n#define KESTO_KESTOTYP_H_INCLUDED\n\n",
             "#if defined(_WIN32)\n#define KESTO_CALL __stdcall\n#else\n#define KESTO_CALL\n#endif\n\n",
             "#if defined(KESTO_BUILD_DLL)\n#define KESTO_API __declspec(dllexport)\n"
             "#elif defined(KESTO_STATIC)\n#define KESTO_API\n#else\n#define KESTO_API __declspec(dllimport)\n#endif\n\n",
             "typedef void *KESTO_HANDLE;\n#define KESTO_INFINITE 0xFFFFFFFFu\n\n",
             "typedef struct KESTO_RECT {\n    long left;\n    long top;\n    long right;\n    long bottom;\n} KESTO_RECT;\n\n",
             "#endif /* KESTO_KESTOTYP_H_INCLUDED */\n"]
    files["inc/kestotyp.h"] = crlf("".join(types))
    err = [banner("kestoerr.h", "result codes of the KESTO library"),
           "#ifndef KESTO_KESTOERR_H_INCLUDED\n#define KESTO_KESTOERR_H_INCLUDED\n\n"]
    for i, e in enumerate(ERRORS):
        name = "KESTO_OK" if e == "OK" else "KESTO_ERR_" + e
        err.append(f"#define {name:28} {-i if i else 0}\n")
    err.append("\n/* Text of a result code, in English; never NULL. */\n"
               "KESTO_API const char *KESTO_CALL kestoErrorText(int nResult);\n\n#endif\n")
    files["inc/kestoerr.h"] = crlf("".join(err))
    ver = [banner("kestover.h", "version of the KESTO library"),
           "#ifndef KESTO_KESTOVER_H_INCLUDED\n#define KESTO_KESTOVER_H_INCLUDED\n\n",
           "#define KESTO_VERSION_MAJOR 3\n#define KESTO_VERSION_MINOR 8\n",
           f"#define KESTO_VERSION_TEXT \"{VERSION}\"\n#define KESTO_BUILD_TIME {BUILD_TIME}ul\n\n",
           "KESTO_API unsigned long KESTO_CALL kestoVersion(void);\n\n#endif\n"]
    files["inc/kestover.h"] = crlf("".join(ver))
    allh = [banner("kesto.h", "everything a KESTO program includes"),
            "#ifndef KESTO_KESTO_H_INCLUDED\n#define KESTO_KESTO_H_INCLUDED\n\n",
            "#include \"kestotyp.h\"\n#include \"kestoerr.h\"\n#include \"kestover.h\"\n"]
    for module, _ in API:
        allh.append(f"#include \"{module[0]}\"\n")
    allh.append("\n#endif /* KESTO_KESTO_H_INCLUDED */\n")
    files["inc/kesto.h"] = crlf("".join(allh))
    mac = [banner("kestomac.h", "helper macros for KESTO programs"),
           "#ifndef KESTO_KESTOMAC_H_INCLUDED\n#define KESTO_KESTOMAC_H_INCLUDED\n\n",
           "/* Evaluates a KESTO call and leaves the function with its result on failure. */\n",
           "#define KESTO_CHECK(call) do { int kesto_r_ = (call); if (kesto_r_ != KESTO_OK) return kesto_r_; } while (0)\n\n",
           "#define KESTO_WIDTH(r)  ((r)->right - (r)->left)\n#define KESTO_HEIGHT(r) ((r)->bottom - (r)->top)\n\n#endif\n"]
    files["inc/kestomac.h"] = crlf("".join(mac))
    pck = [banner("kestopck.h", "structure packing used by the KESTO headers"),
           "/* No include guard: included in pairs around packed structures. */\n",
           "#if !defined(KESTO_PACK_PUSHED)\n#define KESTO_PACK_PUSHED\n#pragma pack(push, 4)\n",
           "#else\n#undef KESTO_PACK_PUSHED\n#pragma pack(pop)\n#endif\n"]
    files["inc/kestopck.h"] = crlf("".join(pck))
    old = [banner("kestoold.h", "names of KESTO 2.x, mapped to the current ones"),
           "#ifndef KESTO_KESTOOLD_H_INCLUDED\n#define KESTO_KESTOOLD_H_INCLUDED\n\n"]
    for module, functions in API:
        for function in functions:
            old.append(f"#define {function['name'].replace('kesto', 'KS_', 1):34} {function['name']}\n")
    old.append("\n#endif\n")
    files["inc/kestoold.h"] = crlf("".join(old))
    cb = [banner("kestocb.h", "callback types"),
          "#ifndef KESTO_KESTOCB_H_INCLUDED\n#define KESTO_KESTOCB_H_INCLUDED\n\n#include \"kestotyp.h\"\n\n"]
    for module, _ in API:
        cb.append(f"/* Called by the library for {module[2]} events; runs on the library's event thread. */\n"
                  f"typedef void (KESTO_CALL *KESTO_{module[1].upper()}_CALLBACK)"
                  "(KESTO_HANDLE hBoard, unsigned long ulEvent, void *pUser);\n\n")
    cb.append("#endif\n")
    files["inc/kestocb.h"] = crlf("".join(cb))
    cpp = [banner("kestocpp.h", "a thin C++ layer over the KESTO functions"),
           "#ifndef KESTO_KESTOCPP_H_INCLUDED\n#define KESTO_KESTOCPP_H_INCLUDED\n\n#include \"kesto.h\"\n\nnamespace kesto {\n\n",
           "class Error {\npublic:\n    explicit Error(int code) : code_(code) {}\n    int code() const { return code_; }\n"
           "    const char *text() const { return kestoErrorText(code_); }\nprivate:\n    int code_;\n};\n\n",
           "inline void check(int code) { if (code != KESTO_OK) throw Error(code); }\n\n"]
    for module, functions in API:
        cpp.append(f"/* {module[3][0].upper() + module[3][1:]}. */\nclass {module[1]} {{\npublic:\n"
                   f"    explicit {module[1]}(KESTO_HANDLE board) : board_(board) {{}}\n")
        for function in functions:
            params = ", ".join(f"{t} {n}" if not t.endswith("*") else f"{t}{n}" for t, n, _ in function["args"][1:])
            names = ", ".join(["board_"] + [n for _, n, _ in function["args"][1:]])
            cpp.append(f"    void {function['verb'][0].lower() + function['verb'][1:]}{function['noun']}({params})"
                       f" {{ check({function['name']}({names})); }}\n")
        cpp.append("private:\n    KESTO_HANDLE board_;\n};\n\n")
    cpp.append("}  /* namespace kesto */\n\n#endif\n")
    files["inc/kestocpp.h"] = crlf("".join(cpp))
    return files


def headers():
    files = common_headers()
    for module, functions in API:
        files["inc/" + module[0]] = module_header(module, functions)
    return files


# --------------------------------------------------------------------------
# The manual and the pictures.

def manual():
    out = ["<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"us-ascii\">\n",
           f"<title>KESTO {VERSION} Reference Manual</title>\n<link rel=\"stylesheet\" href=\"kesto.css\">\n</head>\n<body>\n",
           f"<h1>KESTO {VERSION} 'C' Library Reference Manual</h1>\n",
           f"<p>For {BOARD} frame grabbers, {PLATFORM}.</p>\n",
           "<h2 id=\"contents\">Contents</h2>\n<ol>\n<li><a href=\"#install\">Library Installation</a></li>\n"]
    for module, _ in API:
        out.append(f"<li><a href=\"#{module[1].lower()}\">{module[3][0].upper() + module[3][1:]}</a></li>\n")
    out.append("</ol>\n<h2 id=\"install\">Library Installation</h2>\n"
               "<p>The installer copies the headers to the <code>inc</code> folder, the import and static "
               "libraries to <code>lib</code>, and <code>kestownt.dll</code> to both <code>lib</code> and the "
               "Windows system folder. Add <code>inc</code> to the compiler's include path and link with "
               "<code>kestownt.lib</code> (or <code>kestost.lib</code> for the static library).</p>\n"
               "<p>The frame grabber's driver is not part of the library; see the closing page of the installer.</p>\n"
               "<p class=\"fig\"><img src=\"fig1.png\" alt=\"Board layout\"> <img src=\"fig2.png\" "
               "alt=\"Camera connectors\"> <img src=\"fig3.png\" alt=\"Trigger timing\"></p>\n")
    for module, functions in API:
        header, prefix, subject, about = module
        out.append(f"<h2 id=\"{prefix.lower()}\">{about[0].upper() + about[1:]}</h2>\n"
                   f"<p>Declared in <code>{header}</code>; include <code>kesto.h</code> to get every "
                   f"declaration. All functions return <code>KESTO_OK</code> or a <code>KESTO_ERR_</code> code.</p>\n")
        for function in functions:
            out.append(f"<h3 id=\"{function['name']}\">{function['name']}</h3>\n<pre>{prototype(function)};</pre>\n"
                       f"<p>{function['verb']}s the {(function['noun'].lower() + ' of the ') if function['noun'] else ''}"
                       f"{subject}. " + " ".join(function["notes"]) + "</p>\n<table>\n<tr><th>Parameter</th><th>Meaning</th></tr>\n")
            for t, n, d in function["args"]:
                out.append(f"<tr><td><code>{n}</code></td><td>{d[0].upper() + d[1:]}.</td></tr>\n")
            out.append("</table>\n<p>Return values:</p>\n<ul>\n<li><code>KESTO_OK</code>: done.</li>\n"
                       "<li><code>KESTO_ERR_BADHANDLE</code>: the handle is not that of an open board.</li>\n"
                       "<li><code>KESTO_ERR_BADPARAM</code>: a parameter is outside its range.</li>\n</ul>\n"
                       f"<p>See also: <a href=\"#{prefix.lower()}\">{subject} functions</a>, "
                       "<a href=\"#contents\">contents</a>.</p>\n")
    out.append("<h2>Result codes</h2>\n<table>\n")
    for i, e in enumerate(ERRORS):
        out.append(f"<tr><td><code>KESTO_{'OK' if e == 'OK' else 'ERR_' + e}</code></td><td>{-i if i else 0}</td></tr>\n")
    out.append("</table>\n<p>Copyright &copy; 2004-2023 ZAMO.</p>\n</body>\n</html>\n")
    return crlf("".join(out))


def stylesheet():
    text = ["/* KESTO Reference Manual */\n",
            "body { font-family: Verdana, Arial, sans-serif; font-size: 10pt; margin: 2em; }\n",
            "h1 { font-size: 16pt; color: #003366; }\nh2 { font-size: 13pt; color: #003366; border-bottom: 1px solid #003366; }\n",
            "h3 { font-size: 11pt; margin-top: 2em; }\npre { background: #eeeeee; padding: 0.5em; }\n",
            "table { border-collapse: collapse; }\ntd, th { border: 1px solid #999999; padding: 2px 6px; }\n",
            "p.fig img { border: 1px solid #666666; margin: 4px; }\n"]
    for module, _ in API:
        text.append(f"#{module[1].lower()} {{ page-break-before: always; }}\n")
    return crlf("".join(text))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def noise_png(name, width, height):
    """A valid PNG of coloured noise. Its pixel data sits in deflate's stored
    blocks (level 0): noise does not pack, and neither does the file."""
    rand = Rand(seed_of(name))
    rows = b"".join(b"\x00" + rand.noise(width * 3) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(rows, 0))
            + png_chunk(b"IEND", b""))


# --------------------------------------------------------------------------
# Binary "libraries" and the DLL: structured, packable, not executable.

# Instruction-like byte groups; code is a walk over these with small operands,
# which packs about as well as real machine code.
OPCODES = [b"\x55\x8b\xec", b"\x83\xec", b"\x8b\x45", b"\x8b\x4d", b"\x89\x45", b"\x50", b"\x51",
           b"\x52", b"\x56", b"\x57", b"\xe8", b"\x85\xc0", b"\x74", b"\x75", b"\x3b\xc1",
           b"\x33\xc0", b"\x8b\xe5\x5d\xc3", b"\xff\x75", b"\x6a", b"\x0f\x84", b"\x5f", b"\x5e"]


def code_bytes(rand, size):
    out = bytearray()
    while len(out) < size:
        out += b"\x55\x8b\xec"
        for _ in range(6 + rand.below(30)):
            op = rand.pick(OPCODES)
            out += op
            if op in (b"\x83\xec", b"\x8b\x45", b"\x8b\x4d", b"\x89\x45", b"\xff\x75", b"\x6a", b"\x74", b"\x75"):
                out.append(4 * rand.below(16))
            elif op in (b"\xe8", b"\x0f\x84"):
                out += struct.pack("<i", -16 * rand.below(4096))
        out += b"\x8b\xe5\x5d\xc3"
        while len(out) % 16:
            out.append(0xCC)
    return bytes(out[:size])


def all_function_names():
    names = ["kestoErrorText", "kestoVersion"]
    for _, functions in API:
        names += [f["name"] for f in functions]
    return names


def archive(name, size, flavour):
    """A library archive in the ar layout: a symbol member, then one object
    member per module, each a small header, code and a name table. The last
    member is cut so the archive has exactly size bytes."""
    rand = Rand(seed_of(name))
    out = bytearray(b"!<arch>\n")

    def member(member_name, data):
        nonlocal out
        head = f"{member_name:<16}{BUILD_TIME:<12}{0:<6}{0:<6}{100644:<8}{len(data):<10}`\n".encode("ascii")
        out += head + data
        if len(out) % 2:
            out += b"\n"

    symbols = "\0".join("_" + n + "@" + str(4 * (1 + i % 4)) for i, n in enumerate(all_function_names())) + "\0"
    member("/", struct.pack(">I", len(all_function_names())) + symbols.encode("ascii"))
    index = 0
    while True:
        module = MODULES[index % len(MODULES)]
        obj_name = f"{module[0][:-2]}{index // len(MODULES):02d}.obj/"
        index += 1
        code = code_bytes(rand, 4096 + rand.below(60000) if flavour != "import" else 64 + rand.below(256))
        strings = ("\0".join(f"{flavour} {module[3]} {n}" for n in VERBS) + "\0").encode("ascii")
        obj = struct.pack("<HHIIHH", 0x14C, 3, BUILD_TIME, 0, 0, 0) + code + strings
        room = size - len(out) - 60
        room -= (len(out) + 60 + room) % 2  # members start at even offsets
        if room <= len(obj) + 64:
            member(obj_name[:16], obj[:max(room, 0)])
            break
        member(obj_name[:16], obj)
    if len(out) > size:
        raise SystemExit(f"{name}: {len(out)} bytes, more than the {size} wanted")
    out += b"\n" * (size - len(out))
    return bytes(out)


def dll():
    """kestownt.dll: a DOS header and stub text, a PE-like header, code, an
    export name table and version strings; exactly DLL_SIZE bytes."""
    rand = Rand(seed_of("kestownt.dll"))
    stub = b"KESTO runtime library. Needs 32-bit Windows.\r\n$"
    head = bytearray(b"MZ" + b"\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00" + bytes(44))
    head[0x3C:0x40] = struct.pack("<I", 0x80)
    head += stub
    head += bytes(0x80 - len(head))
    head += b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 4, BUILD_TIME, 0, 0, 0xE0, 0x2102)
    head += bytes(0x400 - len(head))
    names = all_function_names()
    exports = bytearray(b"kestownt.dll\0")
    for i, n in enumerate(names):
        exports += struct.pack("<IH", 0x1000 + 64 * i, i) + n.encode("ascii") + b"\0"
    version = crlf(f"CompanyName=ZAMO\nFileDescription=KESTO imaging library for {BOARD} frame grabbers\n"
                   f"FileVersion=3.8.0.0\nProductName=KESTO\nProductVersion={VERSION}\n"
                   "LegalCopyright=Copyright (C) 2004-2023 ZAMO\n")
    messages = crlf("".join(f"KESTO: {module[3]}: {e.lower()} in {f['name']}\n"
                            for module, functions in API for f in functions for e in ERRORS[1:4]))
    text_size = DLL_SIZE - len(head) - len(exports) - len(version) - len(messages) - 4096
    body = code_bytes(rand, text_size) + exports + messages + version
    data = bytearray()
    while len(data) < 4096:
        data += struct.pack("<IIHH", rand.below(1 << 20), 0, rand.below(64), 0)
    out = bytes(head) + body + bytes(data[:4096])
    assert len(out) == DLL_SIZE, len(out)
    return out


def module_definition():
    out = ["; kestownt.def -- exports of kestownt.dll\n", "LIBRARY kestownt\n", "EXPORTS\n"]
    for i, n in enumerate(all_function_names()):
        out.append(f"    {n:<32} @{i + 1}\n")
    return crlf("".join(out))


def link_map():
    rand = Rand(seed_of("kestownt.map"))
    out = [" kestownt\n\n", f" Timestamp is {BUILD_TIME:08x}\n\n", " Preferred load address is 10000000\n\n",
           "  Address         Publics by Value              Rva+Base     Lib:Object\n\n"]
    address = 0x1000
    for module, functions in API:
        for f in functions:
            out.append(f" 0001:{address - 0x1000:08x}       _{f['name']}@{4 * len(f['args'])}"
                       f"{' ' * max(1, 30 - len(f['name']))}{0x10000000 + address:08x} f   "
                       f"kestost:{module[0][:-2]}.obj\n")
            address += 16 * (4 + rand.below(200))
    for i in range(400):
        out.append(f" 0002:{16 * i:08x}       ??_C@_0{rand.below(1 << 16):04X}@KESTO@        "
                   f"{0x10100000 + 16 * i:08x}     kestost:kestostr.obj\n")
    return crlf("".join(out))


# --------------------------------------------------------------------------
# Example sources.

def c_example(name, title, steps):
    rand = Rand(seed_of(name))
    out = [f"/*\n * {name} -- KESTO example: {title}.\n *\n"
           " * Build: cl /I..\\..\\inc " + name + " ..\\..\\lib\\kestownt.lib\n */\n\n",
           "#include <stdio.h>\n#include <stdlib.h>\n#include \"kesto.h\"\n#include \"kestomac.h\"\n\n",
           "static void report(const char *what, int result)\n{\n"
           "    if (result != KESTO_OK)\n        fprintf(stderr, \"%s: %s\\n\", what, kestoErrorText(result));\n}\n\n"]
    for step in steps:
        module, functions = API[rand.below(len(API))]
        f = rand.pick(functions)
        out.append(f"/* {step[0].upper() + step[1:]}. */\nstatic int {step.replace(' ', '_')}(KESTO_HANDLE board)\n{{\n"
                   "    long value = 0;\n    char buffer[256];\n    int result;\n\n"
                   f"    result = {f['name']}(" + ", ".join(
                       {"hBoard": "board", "nIndex": "0", "ulFlags": "0", "pBuffer": "buffer",
                        "ulSize": "sizeof buffer", "plValue": "&value", "pszName": "\"default\"",
                        "ulTimeoutMs": "1000", "nChannel": "0", "pRect": "NULL"}[n] for _, n, _ in f["args"])
                   + ");\n" f"    report(\"{f['name']}\", result);\n    return result;\n}}\n\n")
    out.append("int main(int argc, char **argv)\n{\n    KESTO_HANDLE board = NULL;\n    int result;\n\n"
               "    (void)argc;\n    (void)argv;\n    result = kestoBoardOpen(0, 0, &board);\n"
               "    if (result != KESTO_OK) {\n        report(\"kestoBoardOpen\", result);\n        return 1;\n    }\n")
    for step in steps:
        out.append(f"    if ({step.replace(' ', '_')}(board) != KESTO_OK)\n        goto done;\n")
    out.append("    printf(\"done.\\n\");\ndone:\n    kestoBoardClose(board);\n    return 0;\n}\n")
    return crlf("".join(out))


def cpp_example(name, title):
    base = name.rsplit(".", 1)[0]
    steps = ["open the board", "load the camera file", "start live display", "snap one frame",
             "save the frame", "stop the display"]
    out = [f"// {name} -- KESTO example: {title}.\n//\n// A dialog-based Win32 program; its dialog is in {base}.rc, or in\n"
           "// kestoex2.rc for the examples that have no resource script of their own.\n\n"
           "#include <windows.h>\n#include \"kestocpp.h\"\n#include \"kestoex2.h\"\n\n"]
    out.append("static KESTO_HANDLE g_board;\n\n")
    for i, step in enumerate(steps):
        out.append(f"// Step {i + 1}: {step}.\nstatic bool Step{i + 1}(HWND dialog)\n{{\n    try {{\n"
                   f"        kesto::Acq acquisition(g_board);\n        SetDlgItemTextA(dialog, IDC_STATUS, \"{step}...\");\n"
                   "    } catch (const kesto::Error &error) {\n"
                   "        MessageBoxA(dialog, error.text(), \"KESTO example\", MB_OK | MB_ICONEXCLAMATION);\n"
                   "        return false;\n    }\n    return true;\n}\n\n")
    out.append("static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)\n{\n"
               "    switch (message) {\n    case WM_INITDIALOG:\n        return Step1(dialog) && Step2(dialog);\n"
               "    case WM_COMMAND:\n        switch (LOWORD(wParam)) {\n        case IDC_LIVE: Step3(dialog); return TRUE;\n"
               "        case IDC_SNAP: Step4(dialog) && Step5(dialog); return TRUE;\n"
               "        case IDCANCEL: Step6(dialog); EndDialog(dialog, 0); return TRUE;\n        }\n        break;\n    }\n"
               "    return FALSE;\n}\n\nint WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)\n{\n"
               "    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), NULL, DialogProc, 0);\n"
               "    kestoBoardClose(g_board);\n    return 0;\n}\n")
    return crlf("".join(out))


def rc_example(name, title):
    base = name.rsplit(".", 1)[0]
    return crlf(f"// {name} -- dialog of the KESTO example {base}: {title}.\n\n#include <windows.h>\n"
                f"#include \"kestoex2.h\"\n\nIDD_MAIN DIALOG 0, 0, 240, 120\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
                f"CAPTION \"KESTO {VERSION} - {title}\"\nFONT 8, \"MS Sans Serif\"\nBEGIN\n"
                "    PUSHBUTTON      \"Live\", IDC_LIVE, 10, 95, 50, 14\n"
                "    PUSHBUTTON      \"Snap\", IDC_SNAP, 70, 95, 50, 14\n"
                "    PUSHBUTTON      \"Close\", IDCANCEL, 180, 95, 50, 14\n"
                "    LTEXT           \"\", IDC_STATUS, 10, 10, 220, 75, SS_SUNKEN\nEND\n\n"
                "VS_VERSION_INFO VERSIONINFO\nFILEVERSION 3,8,0,0\nPRODUCTVERSION 3,8,0,0\nBEGIN\n"
                "    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"040904b0\"\n        BEGIN\n"
                "            VALUE \"CompanyName\", \"ZAMO\\0\"\n"
                f"            VALUE \"FileDescription\", \"KESTO example {base}\\0\"\n"
                "        END\n    END\nEND\n")


def h_example(name):
    ids = [("IDD_MAIN", "the main dialog of every C++ example"),
           ("IDC_STATUS", "static text: what the example is doing"),
           ("IDC_LIVE", "button: start or stop the live display"),
           ("IDC_SNAP", "button: snap one frame"),
           ("IDC_SAVE", "button: save the last frame as a BMP file"),
           ("IDC_TRIG", "check box: wait for the external trigger"),
           ("IDC_STROBE", "check box: fire the strobe with each frame"),
           ("IDC_LUT", "combo box: the lookup table to load"),
           ("IDC_OVERLAY", "check box: draw the overlay over the image"),
           ("IDC_FORMAT", "combo box: the pixel format to convert to"),
           ("IDC_COUNT", "static text: frames grabbed so far"),
           ("IDC_BOARD", "combo box: the board to use, when several are fitted")]
    out = [f"// {name} -- control ids shared by the KESTO C++ examples.\n//\n"
           "// The examples share one set of ids so that one resource script can serve\n"
           "// several of them; an example ignores the controls it does not use.\n\n#pragma once\n\n"]
    for i, (ident, what) in enumerate(ids):
        out.append(f"#define {ident:<12} {100 + i:>4}  // {what}\n")
    return crlf("".join(out))


def vb_example(name, title, dotnet):
    rand = Rand(seed_of(name))
    out = [f"' {name} -- KESTO example: {title}.\n'\n' Declarations of the KESTO functions this example calls.\n\n"]
    if dotnet:
        out.append("Imports System.Runtime.InteropServices\n\nModule KestoExample\n\n")
    for module, functions in API[: 4 + rand.below(6)]:
        for f in functions[:4]:
            args = ", ".join(f"ByVal {n} As {'IntPtr' if t in ('KESTO_HANDLE', 'void *', 'KESTO_RECT *') else 'String' if 'char' in t else 'Integer'}"
                             for t, n, _ in f["args"])
            if dotnet:
                out.append(f"    <DllImport(\"kestownt.dll\")> Public Function {f['name']}({args}) As Integer\n    End Function\n")
            else:
                out.append(f"Private Declare Function {f['name']} Lib \"kestownt.dll\" ({args}) As Long\n")
    indent = "    " if dotnet else ""
    out.append(f"\n{indent}Public Sub Main()\n{indent}    Dim board As {'IntPtr' if dotnet else 'Long'}\n"
               f"{indent}    If kestoBoardOpen(0, 0, board) <> 0 Then\n{indent}        MsgBox(\"No {BOARD} board found.\")\n"
               f"{indent}        Exit Sub\n{indent}    End If\n{indent}    ' {title}\n{indent}    kestoBoardClose(board)\n{indent}End Sub\n")
    if dotnet:
        out.append("\nEnd Module\n")
    return crlf("".join(out))


def cs_example(name, title):
    out = [f"// {name} -- KESTO example: {title}.\n\nusing System;\nusing System.Runtime.InteropServices;\n\n"
           "namespace Kesto.Examples\n{\n    static class Native\n    {\n"]
    for module, functions in API:
        for f in functions:
            args = ", ".join(f"{'IntPtr' if t in ('KESTO_HANDLE', 'void *', 'KESTO_RECT *') else 'string' if 'char' in t else 'out int' if t == 'long *' else 'uint' if 'unsigned' in t else 'int'} {n}"
                             for t, n, _ in f["args"])
            out.append(f"        [DllImport(\"kestownt.dll\", CallingConvention = CallingConvention.StdCall)]\n"
                       f"        public static extern int {f['name']}({args});\n")
    out.append("    }\n\n    static class Program\n    {\n        static int Main()\n        {\n"
               f"            Console.WriteLine(\"KESTO {VERSION}: {title}\");\n            return 0;\n        }}\n    }}\n}}\n")
    return crlf("".join(out))


EXAMPLES = [
    ("examples/C/kestoex1.c", "snap one frame and save it as a BMP file"),
    ("examples/C/kestoel1.c", "event loop with frame-done callbacks"),
    ("examples/C/kestoel3.c", "three boards grabbing at the same time"),
    ("examples/CPP/kestoex2.cpp", "live display in a dialog"),
    ("examples/CPP/kestoex2.rc", "live display in a dialog"),
    ("examples/CPP/kestoex2.h", "control ids"),
    ("examples/CPP/kestoex4.cpp", "triggered acquisition with a strobe"),
    ("examples/CPP/kestoex4.rc", "triggered acquisition with a strobe"),
    ("examples/CPP/kestoex5.cpp", "lookup tables and overlays"),
    ("examples/CPP/kestoexd.cpp", "board diagnostics"),
    ("examples/CPP/kestoexd.rc", "board diagnostics"),
    ("examples/CPP/kestoexp.cpp", "pixel format conversions"),
    ("examples/VB/kestoex3.vb", "snap and display from Visual Basic"),
    ("examples/VB.NET/kestoex6.vb", "snap and display from Visual Basic .NET"),
    ("examples/VB.NET/kestoexd.vb", "board diagnostics from Visual Basic .NET"),
    ("examples/C#.NET/kestoex7.cs", "snap and save from C#"),
]


def examples():
    files = {}
    for path, title in EXAMPLES:
        name = path.rsplit("/", 1)[1]
        if name.endswith(".c"):
            rand = Rand(seed_of(name))
            steps = ["configure the camera", "allocate the buffers", "start the acquisition", "wait for frames",
                     "check the counters", "save the image", "stop the acquisition", "free the buffers"]
            files[path] = c_example(name, title, steps[: 4 + rand.below(5)])
        elif name.endswith(".cpp"):
            files[path] = cpp_example(name, title)
        elif name.endswith(".rc"):
            files[path] = rc_example(name, title)
        elif name.endswith(".h"):
            files[path] = h_example(name)
        elif name.endswith(".vb"):
            files[path] = vb_example(name, title, "VB.NET" in path)
        else:
            files[path] = cs_example(name, title)
    return files


# --------------------------------------------------------------------------
# Notes files.

DESCRIPTIONS = {"inc": "header", "lib": "library", "doc": "documentation", "examples": "example source"}


def release_notes():
    rand = Rand(seed_of("KESTORLS.TXT"))
    out = [f"KESTO {VERSION} Release Notes\n", "=" * 24 + "\n\n",
           f"Up-to-the minute notes for the KESTO imaging library for {BOARD} frame grabbers,\n"
           f"{PLATFORM}.\n\n"]
    for minor in range(8, -1, -1):
        out.append(f"Changes in V3.{minor}\n" + "-" * 15 + "\n\n")
        for _ in range(3 + rand.below(8)):
            module, functions = API[rand.below(len(API))]
            f = rand.pick(functions)
            change = rand.pick(["now accepts", "no longer fails on", "reports KESTO_ERR_TIMEOUT for",
                                "is faster for", "documents", "checks its parameters for"])
            out.append(f"  - {f['name']} {change} {module[3]}.\n")
        out.append("\n")
    out.append("Known limitations\n-----------------\n\n"
               "  - Only one process at a time can open a board.\n"
               "  - The static library does not support more than four boards.\n")
    return crlf("".join(out))


def distribution_notes(tree):
    out = [f"KESTO {VERSION} Distribution\n", "=" * 22 + "\n\n",
           "This file describes the files installed with the KESTO software development\n"
           "kit. Paths are relative to the installation folder; kestownt.dll is also\n"
           "copied to the Windows system folder. It is the one redistributable file\n"
           "of the kit: see section 2 of the licence agreement.\n\n"]
    for path in sorted(tree, key=str.lower):
        top = path.split("/", 1)[0]
        kind = DESCRIPTIONS.get(top, "notes")
        out.append(f"  {path.replace('/', chr(92)):36} {kind}, {len(tree[path]):>9} bytes\n")
    # The notes describe themselves too; their own sizes are not listed.
    out.append("  KESTODST.TXT                         this file\n"
               "  KESTORLS.TXT                         release notes\n")
    return crlf("".join(out))


# --------------------------------------------------------------------------

def build_tree():
    tree = {}
    tree.update(headers())
    tree.update(examples())
    tree["doc/KESTO.HTM"] = manual()
    tree["doc/kesto.css"] = stylesheet()
    tree["doc/fig1.png"] = noise_png("fig1.png", 96, 64)
    tree["doc/fig2.png"] = noise_png("fig2.png", 80, 60)
    tree["doc/fig3.png"] = noise_png("fig3.png", 120, 40)
    tree["lib/kestownt.dll"] = dll()
    tree["lib/kestownt.def"] = module_definition()
    tree["lib/kestownt.map"] = link_map()
    tree["lib/kestownt.lib"] = archive("kestownt.lib", 96_000, "import")
    tree["lib/kestobc.lib"] = archive("kestobc.lib", 88_000, "import")
    tree["lib/libkestownt.a"] = archive("libkestownt.a", 104_000, "import")
    tree["lib/kestostd.lib"] = archive("kestostd.lib", 1_900_000, "debug")
    tree["KESTORLS.TXT"] = release_notes()
    tree["KESTODST.TXT"] = distribution_notes(tree)
    rest = SDK_SIZE - sum(len(data) for data in tree.values())
    tree[FLEX_PATH] = archive("kestost.lib", rest, "static")
    return tree


def manifest(tree):
    """The builder's entry order: the notes, the manual, the headers, the
    libraries, the examples in the order of their shortcuts, then the DLL for
    the Windows system folder. Every file is packed when that makes it smaller
    (the pictures are not, and end up stored)."""
    def rank(path):
        top = path.split("/", 1)[0]
        order = {"doc": 1, "inc": 2, "lib": 3, "examples": 4}.get(top, 0)
        if order == 4:
            return (order, [p for p, _ in EXAMPLES].index(path), path)
        return (order, 0 if path == "doc/KESTO.HTM" else 1, path.lower())
    out = ["# Entry order of the sample KESTO distribution, written by generate.py.\n"]
    out += [f"file 0 {path}\n" for path in sorted(tree, key=rank)]
    out.append("file 1 kestownt.dll\n")
    return "".join(out).encode("ascii")


def write_tree(out_dir, tree):
    sdk = os.path.join(out_dir, "sdk")
    dll_dir = os.path.join(out_dir, "dll")
    files = [(os.path.join(sdk, *path.split("/")), data) for path, data in tree.items()]
    files.append((os.path.join(dll_dir, "kestownt.dll"), tree["lib/kestownt.dll"]))
    folders = set()
    for path, data in files:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (BUILD_TIME, BUILD_TIME))
        folder = os.path.dirname(path)
        while folder.startswith(out_dir) and folder != out_dir:
            folders.add(folder)
            folder = os.path.dirname(folder)
    for folder in sorted(folders, key=len, reverse=True):
        os.utime(folder, (BUILD_TIME, BUILD_TIME))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: generate.py OUTDIR")
    out_dir = os.path.abspath(sys.argv[1])
    tree = build_tree()
    if len(tree) != 63:
        sys.exit(f"generate.py: {len(tree)} files for the sdk folder, not 63")
    if sum(len(d) for d in tree.values()) != SDK_SIZE or len(tree["lib/kestownt.dll"]) != DLL_SIZE:
        sys.exit("generate.py: the folder sizes drifted")
    for path in tree:
        if "lumat" in path.lower():
            sys.exit(f"generate.py: {path} does not belong to this SDK")
    if os.path.exists(os.path.join(out_dir, "sdk")) or os.path.exists(os.path.join(out_dir, "dll")):
        sys.exit(f"generate.py: {out_dir} already holds a tree; remove it first")
    write_tree(out_dir, tree)
    with open(os.path.join(out_dir, "manifest.txt"), "wb") as f:
        f.write(manifest(tree))


if __name__ == "__main__":
    main()
