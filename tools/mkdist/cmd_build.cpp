#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <thread>

#include "commands.h"
#include "dist_build.h"
#include "tool_common.h"
#include "tool_platform.h"

#ifndef MKDIST_SOURCE_DIR
#define MKDIST_SOURCE_DIR "."
#endif

namespace mkdist {

namespace {

const char kBuildHelp[] =
    "usage: mkdist build -o OUT --product NAME --version TEXT --platform TEXT --board TEXT\n"
    "                    [--java TEXT] [--build-time EPOCH] --folder 0=DIR [--folder N=DIR ...]\n"
    "                    [--manifest FILE] [--stub EXE] [--volume-size BYTES] [--jobs N]\n"
    "\n"
    "Packs the folders into a distribution and attaches it to the installer stub.\n"
    "\n"
    "  -o, --output OUT     the installer to write (replaced only when the build succeeds)\n"
    "  --product NAME       product name, shown on the banner (at most 63 characters)\n"
    "  --version TEXT       product version, e.g. V3.8 (at most 63 characters)\n"
    "  --platform TEXT      platform line, e.g. 'for Windows (32-Bit)' (at most 63 characters)\n"
    "  --board TEXT         hardware family the product serves (at most 63 characters)\n"
    "  --java TEXT          Java runtime the distribution carries (default: empty)\n"
    "  --build-time EPOCH   build stamp, seconds since 1970 UTC; default: $SOURCE_DATE_EPOCH\n"
    "                       when set, else now; 0 hides the stamp\n"
    "  --folder N=DIR       the files of DIR install into destination folder N (0..15);\n"
    "                       folder 0 is the installation folder, 1 the DLL folder\n"
    "  --manifest FILE      entry order, stored files and delete entries (see below)\n"
    "  --stub EXE           the installer stub; default: setup.exe beside mkdist if present,\n"
    "                       else build/win32/bin/setup.exe of the source tree mkdist was built from\n"
    "  --volume-size BYTES  make a diskette set: OUT carries the header alone, and the payload\n"
    "                       goes to setup.001, setup.002, ... beside OUT, each at most BYTES long\n"
    "                       (its 1028-byte header copy included)\n"
    "  -j, --jobs N         threads that read and pack files (default: the processors, at\n"
    "                       most 8); the output is the same for any N\n"
    "\n"
    "Each folder is walked recursively in byte order of names; every regular file becomes an\n"
    "entry named by its path relative to the folder, with backslashes. A file is packed\n"
    "(-lh5-) when that makes it smaller and stored otherwise. Its modification time and its\n"
    "owner-write bit (clear: installed read-only) are kept. The same inputs and build time give\n"
    "a byte-identical installer.\n"
    "\n"
    "Manifest: a text file, one line per entry; blank lines and lines starting with # are\n"
    "ignored. N is a folder number 0..15, NAME the rest of the line, a relative path with / or \\:\n"
    "  file   N NAME    the file NAME of folder N, packed when that makes it smaller\n"
    "  store  N NAME    the file NAME of folder N, always stored\n"
    "  delete N NAME    the installer deletes NAME (a file or an empty folder) in folder N\n"
    "Listed entries come first, in the manifest's order; the folders' other files follow in the\n"
    "sorted walk. Full description: docs/manifest.md.\n";

// setup.exe beside this program, else the win32 build of the source tree.
std::string DefaultStub() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string dir(self, static_cast<size_t>(length));
    dir.erase(dir.rfind('/') + 1);
    const std::string beside = dir + "setup.exe";
    if (access(beside.c_str(), R_OK) == 0) return beside;
  }
  return MKDIST_SOURCE_DIR "/build/win32/bin/setup.exe";
}

uint32_t DefaultBuildTime() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    if (*epoch) return static_cast<uint32_t>(ParseNumber(epoch, 0xFFFFFFFFu, "SOURCE_DATE_EPOCH"));
  }
  const std::time_t now = std::time(nullptr);
  return now > 0 ? static_cast<uint32_t>(now) : 0;
}

}  // namespace

int RunBuild(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kBuildHelp, stdout);
    return 0;
  }
  UseToolPlatform("build");
  return RunGuarded("build", [&] {
    BuildOptions options;
    bool haveTime = false;
    bool haveJobs = false;
    bool have[4] = {};
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "-o" || arg == "--output") {
        options.output = OptionValue(argc, argv, &i);
      } else if (arg == "--product") {
        options.productName = OptionValue(argc, argv, &i), have[0] = true;
      } else if (arg == "--version") {
        options.productVersion = OptionValue(argc, argv, &i), have[1] = true;
      } else if (arg == "--platform") {
        options.productPlatform = OptionValue(argc, argv, &i), have[2] = true;
      } else if (arg == "--board") {
        options.boardFamily = OptionValue(argc, argv, &i), have[3] = true;
      } else if (arg == "--java") {
        options.javaRuntimeText = OptionValue(argc, argv, &i);
      } else if (arg == "--build-time") {
        options.buildTime = static_cast<uint32_t>(ParseNumber(OptionValue(argc, argv, &i), 0xFFFFFFFFu, "--build-time"));
        haveTime = true;
      } else if (arg == "--folder") {
        options.folders.push_back(ParseFolderArg(OptionValue(argc, argv, &i)));
      } else if (arg == "--manifest") {
        options.manifest = OptionValue(argc, argv, &i);
      } else if (arg == "--stub") {
        options.stub = OptionValue(argc, argv, &i);
      } else if (arg == "--jobs" || arg == "-j") {
        options.jobs = static_cast<unsigned>(ParseNumber(OptionValue(argc, argv, &i), 256, "--jobs"));
        if (options.jobs == 0) Fail("--jobs: at least 1");
        haveJobs = true;
      } else if (arg == "--volume-size") {
        options.volumeSize = ParseNumber(OptionValue(argc, argv, &i), UINT64_MAX / 2, "--volume-size");
        if (options.volumeSize == 0) Fail("--volume-size: 0 is not a size");
      } else {
        Fail("unknown argument '" + arg + "' (see mkdist build --help)");
      }
    }
    if (options.output.empty()) Fail("-o OUT is required");
    static const char* const kRequired[4] = {"--product", "--version", "--platform", "--board"};
    for (int k = 0; k < 4; ++k) {
      if (!have[k]) Fail(std::string(kRequired[k]) + " is required");
    }
    if (options.folders.empty()) Fail("at least one --folder N=DIR is required");
    if (!haveTime) options.buildTime = DefaultBuildTime();
    if (options.stub.empty()) {
      options.stub = DefaultStub();
      if (access(options.stub.c_str(), R_OK) != 0) {
        FailFile(options.stub, "no default stub here (build the win32 preset, or give --stub EXE)");
      }
    }
    if (!haveJobs) options.jobs = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));

    const BuildSummary summary = BuildDistribution(options);
    std::printf("%s: %u entries (%u packed), %llu bytes unpacked, payload %llu bytes, header at %llu",
                options.output.c_str(), summary.files, summary.packedEntries,
                static_cast<unsigned long long>(summary.unpackedBytes),
                static_cast<unsigned long long>(summary.payloadBytes),
                static_cast<unsigned long long>(summary.headerOffset));
    if (summary.volumes) std::printf(", %d volume file(s)", summary.volumes);
    std::printf("\n");
    return 0;
  });
}

}  // namespace mkdist
