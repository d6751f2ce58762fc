/*
 * Turns the installer's arguments into a CommandLine record checked against the product
 * description. ParseCommandLine walks argv once. A product folder option makes the next argument
 * its folder, which is skipped. Every other argument goes through ReadSwitch, which matches the
 * upper-case name table, and then TakeSwitch, which stores the value and uses bit masks to refuse
 * repeats. Only the first fault is kept, together with its argument, and DescribeCommandFault
 * turns it into a message.
 */
#include "core/command_line.h"

#include <cstring>

#include "core/text_or_end.h"

namespace inst {

const char kCommandLineHelp[] =
    "setup [switches], each with / or - in any letter case:\n\n"
    "/SILENT  unattended, only the progress shows\n"
    "/VERYSILENT  unattended, no window\n"
    "/ACCEPTLICENSE  accept the licence agreement (needed unattended)\n"
    "/DIR=folder  the installation folder; /DIRn=folder folder n\n"
    "/COMPONENTS=n,m  install only the components of these folders\n"
    "/LOG[=file]  write a log (unattended always; default in %TEMP%)\n"
    "/NORESTART  never restart Windows\n"
    "/UNINSTALL  remove the installation (uninstall.exe /UNINSTALL)\n"
    "/?  this text";

namespace {

// The values double as bit positions in TakeSwitch's `seen` mask, so there must stay fewer than 32
// of them; kNotASwitch is zero and marks an argument that is not one of ours.
enum SwitchId : int {
  kNotASwitch,
  kHelp,
  kSilent,
  kVerySilent,
  kAccept,
  kNoRestart,
  kLog,
  kDir,
  kComponents,
  kUninstall,
};

enum ValueRule : uint8_t { kNoValue, kMayHaveValue, kNeedsValue };

struct SwitchName {
  const char* name;  // upper case
  SwitchId id;
  ValueRule rule;
};

// A name matches when it starts with the entry, compared in upper case up to any '='. Extra
// characters after the entry are allowed only for DIR, and only as a folder number. For example,
// "/dir2=C:\x" gives DIR with folder 2, while "/SILENTX" matches nothing.
constexpr SwitchName kSwitches[] = {
    {"?", kHelp, kNoValue},
    {"HELP", kHelp, kNoValue},
    {"SILENT", kSilent, kNoValue},
    {"VERYSILENT", kVerySilent, kNoValue},
    {"ACCEPTLICENSE", kAccept, kNoValue},
    {"NORESTART", kNoRestart, kNoValue},
    {"LOG", kLog, kMayHaveValue},
    {"DIR", kDir, kNeedsValue},  // followed by an optional folder number
    {"COMPONENTS", kComponents, kNeedsValue},
    {"UNINSTALL", kUninstall, kNoValue},
};

struct Switch {
  SwitchId id;
  bool wellFormed;    // the value is there exactly when the switch takes one
  int folder;         // kDir: the folder number
  const char* value;  // after '='; null without
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The number in text[0..length), at most two digits; -1 when there is none.
int SmallNumber(const char* text, size_t length) {
  // At most two digits, so "/DIR123" finds no entry and ends as an unknown switch.
  if (length == 0 || length > 2) return -1;
  int number = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

Switch ReadSwitch(const char* argument) {
  Switch result = {kNotASwitch, false, 0, nullptr};
  if (argument[0] != '/' && argument[0] != '-') return result;
  const char* name = argument + 1;
  const char* equals = std::strchr(name, '=');
  // Only the text before the first '=' is the name; "/LOG=a=b" has the name LOG and the value
  // "a=b".
  const size_t nameLength = equals ? static_cast<size_t>(equals - name) : std::strlen(name);
  for (const SwitchName& known : kSwitches) {
    const size_t knownLength = std::strlen(known.name);
    if (nameLength < knownLength) continue;
    bool same = true;
    for (size_t i = 0; i < knownLength && same; ++i) same = Upper(name[i]) == known.name[i];
    if (!same) continue;
    // A longer name that is not DIR, or DIR followed by something other than a number, moves on to
    // the next entry instead of failing at once.
    if (nameLength > knownLength) {
      if (known.id != kDir) continue;
      result.folder = SmallNumber(name + knownLength, nameLength - knownLength);
      if (result.folder < 0) continue;
    }
    result.id = known.id;
    result.value = equals ? equals + 1 : nullptr;
    // "/DIR=C:\x" is well formed, while "/SILENT=1" and a bare "/DIR" are not. LOG accepts both
    // forms.
    result.wellFormed = known.rule == kMayHaveValue || (known.rule == kNeedsValue) == (equals != nullptr);
    return result;
  }
  return result;
}

bool IsProductOption(const ProductDescription& product, const char* argument) {
  for (int i = 0; i < product.folderCount; ++i) {
    if (product.folders[i].option && std::strcmp(product.folders[i].option, argument) == 0) return true;
  }
  return false;
}

bool HasFolder(const ProductDescription& product, int folder) {
  for (int i = 0; i < product.folderCount; ++i) {
    if (product.folders[i].folder == folder) return true;
  }
  return false;
}

bool HasComponent(const ProductDescription& product, int folder) {
  for (int i = 0; i < product.componentCount; ++i) {
    if (product.components[i].folder == folder) return true;
  }
  return false;
}

bool HasLicencePage(const ProductDescription& product) {
  for (int i = 0; i < product.stepCount; ++i) {
    if (product.steps[i].kind == kKindLicence) return true;
  }
  return false;
}

// Non-empty, and short enough to fit a path buffer with its terminator.
bool FitsPath(const char* value) { return value[0] != '\0' && std::strlen(value) < kPathBufferSize; }

// A folder on a drive, whole: "X:\..." (the pages would complete a partial
// one from the drive in use, which an unattended run must not guess).
bool IsDriveFolder(const char* value) {
  // Only called for DIR, where a well-formed switch always has a value. Reading value[1] is safe
  // because FitsPath has already ensured at least one character.
  const char letter = Upper(value[0]);
  return FitsPath(value) && letter >= 'A' && letter <= 'Z' && value[1] == ':' &&
         (value[2] == '\\' || value[2] == '/');
}

// "n,m,...": each a component's folder number. False on any other form.
bool ReadComponents(const char* list, const ProductDescription& product, CommandLine* line, bool* unknown) {
  *unknown = false;
  // "1,3" marks folders 1 and 3. "1,,3" has an empty part and fails, which is reported as
  // malformed. In "1,7", where 7 is no component, folder 1 is still marked and `unknown` is set.
  for (const char* part = list;;) {
    const char* end = std::strchr(part, ',');
    const size_t length = end ? static_cast<size_t>(end - part) : std::strlen(part);
    const int folder = SmallNumber(part, length);
    if (folder < 0) return false;
    if (folder >= kFolderCount || !HasComponent(product, folder)) {
      *unknown = true;
    } else {
      line->components[folder] = 1;
    }
    if (!end) return true;
    part = end + 1;
  }
}

// Only the first fault survives, so the message names the earliest bad argument.
void Fault(CommandLine* line, CommandFault fault, const char* argument) {
  if (line->fault != CommandFault::kNone) return;
  line->fault = fault;
  line->faultArgument = argument;
}

// Takes one of our switches into line; `seen` holds a bit per SwitchId (and
// one per folder number for /DIRn) so that a repeat is refused.
void TakeSwitch(const Switch& s, const char* argument, const ProductDescription& product, CommandLine* line,
                uint32_t* seen, uint32_t* foldersSeen) {
  if (!s.wellFormed) return Fault(line, CommandFault::kMalformed, argument);
  // DIR is left out here because its repeats are counted per folder number in foldersSeen.
  const uint32_t bit = 1u << s.id;
  if (s.id != kDir && (*seen & bit) != 0) return Fault(line, CommandFault::kRepeated, argument);
  *seen |= bit;
  switch (s.id) {
    case kHelp:
      line->help = true;
      break;
    case kSilent:
    case kVerySilent:
      // SILENT and VERYSILENT have separate bits, so giving both is refused here as a conflict.
      if (line->mode != kRunInteractive) return Fault(line, CommandFault::kRepeated, argument);
      line->mode = s.id == kSilent ? kRunProgressOnly : kRunNoWindow;
      break;
    case kAccept:
      line->acceptLicence = true;
      break;
    case kNoRestart:
      line->noRestart = true;
      break;
    case kLog:
      line->log = true;
      // "/LOG" without '=' leaves logPath null.
      if (s.value && !FitsPath(s.value)) return Fault(line, CommandFault::kMalformed, argument);
      line->logPath = s.value;
      break;
    case kDir:
      // The form is checked before the folder, so a relative path is reported as malformed even
      // for a folder the product lacks.
      if (!IsDriveFolder(s.value)) return Fault(line, CommandFault::kMalformed, argument);
      if (s.folder >= kFolderCount || !HasFolder(product, s.folder)) {
        return Fault(line, CommandFault::kNoFolder, argument);
      }
      if (*foldersSeen & (1u << s.folder)) return Fault(line, CommandFault::kRepeated, argument);
      *foldersSeen |= 1u << s.folder;
      line->folders[s.folder] = s.value;
      break;
    case kComponents: {
      bool unknown = false;
      if (!ReadComponents(s.value, product, line, &unknown)) return Fault(line, CommandFault::kMalformed, argument);
      if (unknown) return Fault(line, CommandFault::kNoFolder, argument);
      line->componentsGiven = true;
      break;
    }
    case kUninstall:
      line->uninstall = true;
      break;
    case kNotASwitch:
      break;
  }
}

// The switches that say how to install; an uninstall refuses each.
bool InstallsOnly(SwitchId id) { return id == kAccept || id == kDir || id == kComponents; }

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, const ProductDescription& product) {
  CommandLine line{};
  uint32_t seen = 0;
  uint32_t foldersSeen = 0;
  // Zero never equals a loop index, which starts at 1, so nothing is skipped until a product
  // option sets this.
  int folderValue = 0;  // the index of the last product option's folder argument
  const char* installSwitch = nullptr;  // the first switch that only an installation takes
  for (int i = 1; i < argc; ++i) {
    // A null entry reads as an empty string, which ReadSwitch rejects, so it is reported as
    // unknown.
    const char* argument = argv[i] ? argv[i] : "";
    if (IsProductOption(product, argument)) {
      if (!installSwitch) installSwitch = argument;
      // As ever: the next argument is its folder, whatever it says; but one
      // of our switches there is a forgotten folder, not a folder's name.
      if (i + 1 < argc) {
        folderValue = i + 1;
        // The switch is still consumed as the folder; for example, "opt /SILENT" faults, and
        // /SILENT does not take effect.
        if (argv[i + 1] && ReadSwitch(argv[i + 1]).id != kNotASwitch) Fault(&line, CommandFault::kMalformed, argument);
      }
      continue;
    }
    if (i == folderValue) continue;
    const Switch s = ReadSwitch(argument);
    if (s.id == kNotASwitch) {
      Fault(&line, CommandFault::kUnknown, argument);
      continue;
    }
    if (InstallsOnly(s.id) && !installSwitch) installSwitch = argument;
    TakeSwitch(s, argument, product, &line, &seen, &foldersSeen);
  }
  // An uninstall returns before the licence check below, and any install-only switch, including a
  // product option, counts as a conflict.
  if (line.uninstall) {
    if (installSwitch) Fault(&line, CommandFault::kRepeated, installSwitch);
    return line;
  }
  // Only a product with a licence page needs the acceptance, and only when the run is unattended.
  if (line.mode != kRunInteractive && !line.acceptLicence && HasLicencePage(product)) {
    Fault(&line, CommandFault::kNoAcceptance, nullptr);
  }
  return line;
}

char* DescribeCommandFault(const CommandLine& line) {
  // In CommandFault's order.
  static const char* const kTexts[] = {
      nullptr,
      "Unknown switch on the command line: ",
      "Malformed switch on the command line: ",
      "Switch given twice or in conflict on the command line: ",
      "The product has no such folder or component: ",
      "An unattended installation needs /ACCEPTLICENSE to accept the licence agreement.",
  };
  // The index relies on the table following CommandFault's order; kNone maps to null, so a line
  // without a fault yields no message.
  const char* what = kTexts[static_cast<int>(line.fault)];
  if (!what) return nullptr;
  return JoinTexts({what, line.faultArgument, "\n\nsetup /? lists the switches."});
}

}  // namespace inst
