/*
 * Runs the build command. Options are parsed into BuildOptions, and a product file, if given,
 * fills only the fields the command line left unset. The code then checks the required fields,
 * fills in defaults for build time, stub and job count, and passes everything to BuildDistribution
 * before printing a one-line summary. The whole run goes through RunGuarded under the name
 * "build". The order matters: the code page must exist before the product file is read, and the
 * product file is merged before the required-field check.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "args.h"
#include "commands.h"
#include "dist_build.h"
#include "name_rules.h"
#include "product_file.h"
#include "tool_common.h"
#include "tool_platform.h"

#ifndef MKDIST_SOURCE_DIR
#define MKDIST_SOURCE_DIR "."
#endif

namespace mkdist {

namespace {

const char kBuildHelp[] =
    "usage: mkdist build -o OUT --product NAME --version TEXT --platform TEXT [--board TEXT]\n"
    "                    --folder 0=DIR [--folder N=DIR ...] [OPTIONS]\n"
    "       mkdist build -o OUT --product-file FILE [OPTIONS]\n"
    "\n"
    "Packs the folders into a distribution and attaches it to the installer stub.\n"
    "\n"
    "  -o, --output OUT     the installer to write (replaced only when the build succeeds)\n"
    "  --product-file FILE  the product described in a TOML file (mkdist init writes a starter;\n"
    "                       docs/product-file.md lists every key): its texts, pages, folders,\n"
    "                       program group; checked whole, every fault named by file:line.\n"
    "                       The options below override what it says\n"
    "  --product NAME       product name, shown on the banner (at most 63 characters)\n"
    "  --version TEXT       product version, e.g. V3.8 (at most 63 characters); also\n"
    "                       --product-version. (mkdist --version shows the tool's version.)\n"
    "  --platform TEXT      platform line, e.g. 'for Windows (32-Bit)' (at most 63 characters)\n"
    "  --board TEXT         hardware family the product serves (at most 63 characters;\n"
    "                       default: empty)\n"
    "  --java TEXT          Java runtime the distribution carries (default: empty)\n"
    "  --build-time EPOCH   build stamp, seconds since 1970 UTC; default: $SOURCE_DATE_EPOCH\n"
    "                       when set, else now; 0 hides the stamp\n"
    "  --folder N=DIR       the files of DIR install into destination folder N (0..15);\n"
    "                       folder 0 is the installation folder, 1 the DLL folder\n"
    "  --exclude GLOB       leave out every file or folder whose name (or, for a GLOB with\n"
    "                       a '/', whose path relative to its --folder) matches; repeatable.\n"
    "                       E.g. --exclude .git --exclude '*~' --exclude 'doc/draft/*'\n"
    "  --manifest FILE      entry order, stored files and delete entries (see below)\n"
    "  --codepage CP        the Windows code page the installer reads names and texts in\n"
    "                       (default 1252; any one-byte page: 1250, 1251, 437, ...)\n"
    "  --stub EXE           the installer stub; 'win32' (the default) and 'win64' name the\n"
    "                       stubs installed with mkdist (../share/mkdist/setup-win32.exe and\n"
    "                       setup-win64.exe beside its bin folder, or setup.exe beside mkdist)\n"
    "  --volume-size BYTES  make a diskette set: OUT carries the header alone, and the payload\n"
    "                       goes to setup.001, setup.002, ... beside OUT, each at most BYTES long\n"
    "                       (its 1028-byte header copy included); older higher-numbered\n"
    "                       volumes of a previous build are removed\n"
    "  --pack-limit BYTES   store files larger than this without packing (default: no limit;\n"
    "                       files of any size are packed in pieces, in bounded memory)\n"
    "  -j, --jobs N         threads that read and pack files (default: the processors, at\n"
    "                       most 8); the output is the same for any N\n"
    "  -q, --quiet          no summary, no progress, no warnings\n"
    "  -v, --verbose        one line per entry as it is written\n"
    "  --no-progress        no progress bar (it is drawn only when stderr is a terminal)\n"
    "  -h, --help           this text\n"
    "\n"
    "Each folder is walked recursively in byte order of names; every regular file becomes an\n"
    "entry named by its path relative to the folder, with backslashes. A file is packed\n"
    "(-lh5-) when that makes it smaller and stored otherwise. Its modification time (not later\n"
    "than $SOURCE_DATE_EPOCH when that is set) and its owner-write bit (clear: installed\n"
    "read-only) are kept. Empty folders cannot be carried and are named in a warning. So is a\n"
    "file name that a purged folder carries twice (letter case ignored; folder 0 unless the\n"
    "product file names others): the installer clears older copies of each name from that\n"
    "folder's tree before writing it, and keeps both. The\n"
    "output and its volume files are never packed into themselves. The same inputs and build\n"
    "time give a byte-identical installer.\n"
    "\n"
    "Refused before anything is packed, each fault naming its file: names Windows cannot\n"
    "create (< > : \" / \\ | ? *, control characters, a trailing dot or blank, device names\n"
    "such as CON or NUL), names equal ignoring case, a file where another entry needs a\n"
    "folder, names or texts with no form in the code page, installed paths longer than 259\n"
    "characters under the longest folder the installer can propose, files of 4 GiB or more,\n"
    "and trees of 4 GiB or more. With a product file each folder is reckoned from its root\n"
    "as a 32-bit program sees it on 64-bit Windows (C:\\Program Files (x86),\n"
    "C:\\Windows\\system32, C:\\Windows, C:\\ProgramData, C:\\Users\\ + a user name of 20\n"
    "characters + \\Documents or \\AppData\\Roaming), then its path, or from its base folder's,\n"
    "or is its legacy folder where that is longer; a folder without a default is held to\n"
    "folder 0's. Without a product file: C:\\Program Files (x86)\\ZAMO\\KESTO for every\n"
    "folder but folder 1, C:\\Windows\\system32 for folder 1.\n"
    "\n"
    "Manifest: a text file, one line per entry; blank lines and lines starting with # are\n"
    "ignored. N is a folder number 0..15, NAME the rest of the line, a relative path with / or \\\n"
    "(in double quotes when it has leading blanks or a '#'; ' #' starts a comment otherwise):\n"
    "  file   N NAME    the file NAME of folder N, packed when that makes it smaller\n"
    "  store  N NAME    the file NAME of folder N, always stored\n"
    "  delete N NAME    the installer deletes NAME (a file or an empty folder) in folder N\n"
    "Listed entries come first, in the manifest's order; the folders' other files follow in the\n"
    "sorted walk. Full description: docs/manifest.md; examples: docs/mkdist.md.\n"
    "\n";

// The folder this program lies in, with a trailing slash; empty if unknown.
std::string SelfDir() {
  // readlink does not NUL-terminate, so the returned length bounds the string; one byte of the
  // buffer is kept spare.
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  std::string dir(self, static_cast<size_t>(length));
  // Everything after the last slash is dropped, so "/usr/bin/mkdist" becomes "/usr/bin/"; a path
  // with no slash gives npos + 1, which is 0, and so leaves an empty string.
  dir.erase(dir.rfind('/') + 1);
  return dir;
}

bool Readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The stub of a kind ("win32", "win64") found relative to this program:
// installed beside it (../share/mkdist/setup-KIND.exe), copied beside it
// (setup.exe, the win32 kind only), or, for a program still in its build
// tree, the stub preset's build of the same source tree.
std::string FindStub(const std::string& kind) {
  // The first readable candidate wins, so an installed stub takes precedence over a setup.exe
  // copied beside the program.
  const std::string self = SelfDir();
  std::vector<std::string> places;
  if (!self.empty()) {
    places.push_back(self + "../share/mkdist/setup-" + kind + ".exe");
    if (kind == "win32") places.push_back(self + "setup.exe");
#ifdef MKDIST_BUILD_BIN_DIR
    // The build-tree stub is tried only when this program runs from the configured build bin
    // folder itself.
    if (self == std::string(MKDIST_BUILD_BIN_DIR) + "/") {
      places.push_back(std::string(MKDIST_SOURCE_DIR) + "/build/" + kind + "/bin/setup.exe");
    }
#endif
  }
  for (const std::string& place : places) {
    if (Readable(place)) return place;
  }
  // The candidates are joined with commas so the error names every path that was tried.
  std::string tried;
  for (const std::string& place : places) tried += (tried.empty() ? "" : ", ") + place;
  Fail("no " + kind + " stub found (looked for " + (tried.empty() ? std::string("nothing") : tried) +
       "); give --stub EXE, or install mkdist with its stubs");
}

// An unset or empty variable counts as absent; otherwise the value is parsed with 0xFFFFFFFF as
// its limit, so the cast to uint32_t keeps it whole.
std::optional<uint32_t> SourceDateEpoch() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!epoch || !*epoch) return std::nullopt;
  return static_cast<uint32_t>(ParseNumber(epoch, 0xFFFFFFFFu, "SOURCE_DATE_EPOCH"));
}

// Each enumerator must stay at the same position as its entry in kBuildOptions, because ParseArgs
// reports the index into that table; for example, kJobs is 11, and entry 11 is {"jobs", 'j'}.
enum Option {
  kOutput, kProduct, kVersion, kProductVersion, kPlatform, kBoard, kJava, kBuildTime, kFolder, kManifest,
  kStub, kJobs, kVolumeSize, kExclude, kCodePage, kQuiet, kVerbose, kNoProgress, kHelp, kPackLimit, kProductFile,
};

// "version" here sets the product version, which is why RunBuild passes false for the version flag
// to AnswerHelpOrVersion.
const std::vector<OptionSpec> kBuildOptions = {
    {"output", 'o', true}, {"product", 0, true}, {"version", 0, true}, {"product-version", 0, true},
    {"platform", 0, true}, {"board", 0, true}, {"java", 0, true}, {"build-time", 0, true},
    {"folder", 0, true}, {"manifest", 0, true}, {"stub", 0, true}, {"jobs", 'j', true},
    {"volume-size", 0, true}, {"exclude", 0, true}, {"codepage", 0, true}, {"quiet", 'q', false},
    {"verbose", 'v', false}, {"no-progress", 0, false}, {"help", 'h', false}, {"pack-limit", 0, true},
    {"product-file", 0, true},
};

// What the product file gives, where the command line does not: header
// texts, and the sources of folders no --folder names.
void TakeProductFile(const ProductFile& file, const bool (&have)[5], BuildOptions* options) {
  // have[0..4] flags name, version, platform, board and Java text as given on the command line; a
  // given field is never overwritten.
  if (!have[0] && file.name) options->productName = *file.name;
  if (!have[1] && file.version) options->productVersion = *file.version;
  if (!have[2] && file.platform) options->productPlatform = *file.platform;
  if (!have[3] && file.board) options->boardFamily = *file.board;
  if (!have[4] && file.javaRuntime) options->javaRuntimeText = *file.javaRuntime;
  // A source is added only for a folder index no --folder named; with --folder 0=a and file
  // sources 0 and 1, folder 0 stays a and the file's folder 1 is appended.
  for (const FolderArg& source : file.sources) {
    bool given = false;
    for (const FolderArg& folder : options->folders) given = given || folder.index == source.index;
    if (!given) options->folders.push_back(source);
  }
  // Unlike the texts, descriptionForm has no command-line counterpart and is always taken from the
  // file.
  options->descriptionForm = file.form;
}

}  // namespace

int RunBuild(int argc, char** argv) {
  UseToolPlatform("build");
  return RunGuarded("build", [&] {
    BuildOptions options;
    bool help = false;
    bool haveTime = false;
    bool haveJobs = false;
    // Indexed as in TakeProductFile; it is later reused to check the three required texts.
    bool have[5] = {};
    std::string productFile;
    bool hasProductId = false;
    // Used as the default unless --codepage replaces it.
    std::string codePage = "1252";
    // The progress bar defaults to on only when stderr is a terminal; --no-progress and --quiet
    // turn it off.
    options.progress = isatty(STDERR_FILENO) != 0;
    const std::vector<std::string> operands = ParseArgs(argc, argv, kBuildOptions, [&](size_t option, const char* value) {
      // Options without a value arrive with a null value, which becomes an empty text.
      const std::string text = value ? value : "";
      switch (option) {
        case kOutput: options.output = text; break;
        case kProduct: options.productName = text, have[0] = true; break;
        case kVersion:
        // Both spellings set the same field.
        case kProductVersion: options.productVersion = text, have[1] = true; break;
        case kPlatform: options.productPlatform = text, have[2] = true; break;
        case kBoard: options.boardFamily = text, have[3] = true; break;
        case kJava: options.javaRuntimeText = text, have[4] = true; break;
        case kProductFile: productFile = text; break;
        case kBuildTime:
          // A number that fails to parse is reported as misuse rather than as a fault in the data.
          try {
            options.buildTime = static_cast<uint32_t>(ParseNumber(text, 0xFFFFFFFFu, "--build-time"));
          } catch (const ToolError& error) {
            Misuse(error.message);
          }
          haveTime = true;
          break;
        case kFolder: options.folders.push_back(ParseFolderArg(text)); break;
        case kManifest: options.manifest = text; break;
        case kStub: options.stub = text; break;
        case kJobs:
          try {
            // The parser caps the value at 256, and the check below rejects 0, so the job count
            // ends up in the range 1 to 256.
            options.jobs = static_cast<unsigned>(ParseNumber(text, 256, "--jobs"));
          } catch (const ToolError& error) {
            Misuse(error.message);
          }
          if (options.jobs == 0) Misuse("--jobs: at least 1");
          haveJobs = true;
          break;
        case kVolumeSize:
          try {
            // The limit is half of UINT64_MAX.
            options.volumeSize = ParseNumber(text, UINT64_MAX / 2, "--volume-size");
          } catch (const ToolError& error) {
            Misuse(error.message);
          }
          if (options.volumeSize == 0) Misuse("--volume-size: 0 is not a size");
          break;
        case kExclude:
          if (text.empty()) Misuse("--exclude: an empty pattern");
          options.excludes.push_back(text);
          break;
        case kCodePage: codePage = text; break;
        case kQuiet: options.quiet = true; break;
        case kVerbose: options.verbose = true; break;
        case kNoProgress: options.progress = false; break;
        case kHelp: help = true; break;
        case kPackLimit:
          try {
            options.packLimit = ParseNumber(text, 0xFFFFFFFFu, "--pack-limit");
          } catch (const ToolError& error) {
            Misuse(error.message);
          }
          break;
      }
    });
    // Help is answered before any other check, so --help succeeds even when required options are
    // missing.
    if (AnswerHelpOrVersion(help, false, kBuildHelp)) return kExitOk;
    if (!operands.empty()) Misuse("unexpected operand '" + operands[0] + "' (options only; sources go in --folder N=DIR)");
    // The code page must exist before the product file is read, because ReadProductFile is given
    // it.
    options.codePage = std::make_shared<CodePage>(codePage);
    if (!productFile.empty()) {
      ProductFile file = ReadProductFile(productFile, *options.codePage);
      TakeProductFile(file, have, &options);
      // The source of folder 0 may come from --folder or from the product file, so it is looked up
      // only after TakeProductFile has merged the folders.
      if (!file.vouchers.empty()) {
        std::string folder0;
        for (const FolderArg& folder : options.folders) {
          if (folder.index == 0) folder0 = folder.dir;
        }
        if (folder0.empty()) Fail(file.vouchers[0].where + ": vouch_for names a file of folder 0, which has no source");
        VouchDriverFiles(&file, folder0);
        // The form is copied again after VouchDriverFiles, which receives the file by pointer.
        options.descriptionForm = file.form;
      }
      hasProductId = file.hasProductId;
      // Texts the product file supplies count as given for the required check below; the board and
      // Java texts are optional, so have[3] and have[4] are not updated.
      have[0] |= file.name.has_value();
      have[1] |= file.version.has_value();
      have[2] |= file.platform.has_value();
    }
    std::vector<std::string> missing;
    if (options.output.empty()) missing.push_back("-o OUT");
    static const char* const kRequired[3] = {"--product NAME", "--version TEXT", "--platform TEXT"};
    for (int k = 0; k < 3; ++k) {
      if (!have[k]) missing.push_back(kRequired[k]);
    }
    if (options.folders.empty()) missing.push_back("at least one --folder N=DIR");
    if (!missing.empty()) {
      std::string list;
      for (size_t i = 0; i < missing.size(); ++i) list += (i ? ", " : "") + missing[i];
      Misuse("missing " + list);
    }
    // The product name must pass the uninstall-key check only when the product file has no
    // product_id.
    if (!hasProductId) {
      const std::string fault = UninstallKeyNameFault(options.productName);
      if (!fault.empty()) {
        Misuse("--product '" + Printable(options.productName) + "': " + fault +
               " (a product file's product_id can name it instead)");
      }
    }
    // This is read even when --build-time is given, since BuildOptions carries it separately from
    // buildTime.
    options.sourceDateEpoch = SourceDateEpoch();
    // The build time is taken from --build-time, else from SOURCE_DATE_EPOCH, else from the clock;
    // with SOURCE_DATE_EPOCH=1700000000 it is 1700000000, and a clock reading of 0 or less gives
    // 0.
    if (!haveTime) {
      const std::time_t now = std::time(nullptr);
      options.buildTime = options.sourceDateEpoch ? *options.sourceDateEpoch : now > 0 ? static_cast<uint32_t>(now) : 0;
    }
    // The name is searched for only when no readable file carries it; --stub win64 with no file
    // named win64 in the working directory calls FindStub("win64"), and an empty stub searches for
    // "win32".
    if (options.stub.empty() || options.stub == "win32" || options.stub == "win64") {
      if (!Readable(options.stub)) options.stub = FindStub(options.stub.empty() ? "win32" : options.stub);
    }
    // hardware_concurrency can return 0, which max raises to 1; 16 processors give 8 jobs.
    if (!haveJobs) options.jobs = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    // --quiet overrides --verbose and the progress bar, whatever order they were given in.
    if (options.quiet) options.progress = false, options.verbose = false;

    const BuildSummary summary = BuildDistribution(options);
    if (!options.quiet) {
      std::printf("%s: %u entries (%u packed), %llu bytes unpacked, payload %llu bytes, header at %llu",
                  Printable(options.output).c_str(), summary.files, summary.packedEntries,
                  static_cast<unsigned long long>(summary.unpackedBytes),
                  static_cast<unsigned long long>(summary.payloadBytes),
                  static_cast<unsigned long long>(summary.headerOffset));
      // The volume counts are added only when they are nonzero, so a single-file build keeps the
      // shorter line.
      if (summary.volumes) std::printf(", %d volume file(s)", summary.volumes);
      if (summary.staleVolumesRemoved) std::printf(", %d stale volume file(s) removed", summary.staleVolumesRemoved);
      std::printf("\n");
    }
    return kExitOk;
  });
}

}  // namespace mkdist
