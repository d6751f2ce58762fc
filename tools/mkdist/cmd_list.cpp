/*
 * Prints an installer's distribution header and its entry table. RunList parses the options and
 * builds the CodePage, then hands ForEachEntry three callbacks. onHeader prints the header fields
 * and the column headings. onEntry prints one row per entry. onDescription keeps the product
 * description's form and prints its entry as a row. The kept form is printed by PrintProductForm
 * after the table. Shown turns each byte of a name or text into UTF-8 through the code page,
 * escaping what cannot be shown.
 */
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "format/entry.h"
#include "format/header.h"
#include "engine/payload_reader.h"
#include "args.h"
#include "format/product_form.h"
#include "commands.h"
#include "installer_entries.h"
#include "name_rules.h"
#include "product_show.h"
#include "tool_common.h"
#include "tool_platform.h"

namespace mkdist {

namespace {

const char kListHelp[] =
    "usage: mkdist list [--codepage CP] FILE\n"
    "\n"
    "Shows the distribution header of the installer FILE (product texts, build time, totals,\n"
    "per-folder figures, where the payload lies) and every entry in payload order: its folder,\n"
    "method, unpacked and packed sizes, time and mode, and its name; then the product\n"
    "description, when the installer carries one (its entry is the first, folder '-'). A diskette set is read\n"
    "from the files setup.001, setup.002, ... beside FILE. Checksums are not checked here:\n"
    "use mkdist verify.\n"
    "\n"
    "Names and texts are shown in UTF-8, read in the code page CP (default 1252); control\n"
    "characters show as \\n, \\e, \\xHH, and bytes with no character in CP as \\xHH.\n"
    "\n"
    "  --codepage CP   the Windows code page of the installer's names and texts\n"
    "  -h, --help      this text\n"
    "  --version       the tool's version\n"
    "\n";

std::string TimeText(uint32_t seconds) {
  // A zero time is shown as "-". Any other time is shown in UTC as year-month-day
  // hours:minutes:seconds, 19 characters, which fills the %-19s column.
  if (seconds == 0) return "-";
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

const char* MethodText(uint32_t method) {
  switch (method) {
    case inst::kMethodStored:
      return "stored";
    case inst::kMethodDelete:
      return "delete";
    case inst::kMethodPacked:
      return "packed";
    default:
      // Unknown method numbers are flagged with a star rather than refused.
      return "packed*";  // any other value is read as packed
  }
}

// A name or text from the installer, for the terminal.
std::string Shown(const CodePage& codePage, const char* bytes, size_t limit) {
  // strnlen stops at the field's size, so a field with no terminating zero is still read only
  // within its bounds.
  const std::string raw(bytes, strnlen(bytes, limit));
  std::string shown;
  for (char c : raw) {
    std::u32string one;
    std::string why;
    // Each byte is converted on its own. A byte with no character in the code page shows as \x
    // followed by two uppercase hex digits.
    if (codePage.ToUnicode(std::string(1, c), &one, &why)) {
      // Printable then escapes control characters in the converted text.
      shown += Printable(EncodeUtf8(one));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      shown += hex;
    }
  }
  return shown;
}

}  // namespace

int RunList(int argc, char** argv) {
  UseToolPlatform("list");
  return RunGuarded("list", [&] {
    bool help = false, version = false;
    std::string codePageName = "1252";
    const std::vector<std::string> operands =
        ParseArgs(argc, argv, {{"codepage", 0, true}, {"help", 'h', false}, {"version", 0, false}},
                  [&](size_t option, const char* value) {
                    if (option == 0) codePageName = value;
                    if (option == 1) help = true;
                    if (option == 2) version = true;
                  });
    if (AnswerHelpOrVersion(help, version, kListHelp)) return kExitOk;
    if (operands.size() != 1) Misuse("expected one installer file");
    const CodePage codePage(codePageName);
    const std::string path = operands[0];
    auto onHeader = [&](const OpenedDistribution& opened) {
      const inst::DistributionHeader& h = opened.header;
      // Header texts are read within kHeaderTextSize bytes.
      auto text = [&](const char* field) { return Shown(codePage, field, inst::kHeaderTextSize); };
      std::printf("file:            %s\n", Printable(path).c_str());
      std::printf("header offset:   %llu\n", static_cast<unsigned long long>(opened.headerOffset));
      std::printf("product:         %s\n", text(h.ProductName).c_str());
      std::printf("version:         %s\n", text(h.ProductVersion).c_str());
      std::printf("platform:        %s\n", text(h.ProductPlatform).c_str());
      std::printf("board family:    %s\n", text(h.BoardFamily).c_str());
      std::printf("java runtime:    %s\n", text(h.JavaRuntimeText).c_str());
      std::printf("build time:      %s UTC (%u)\n", TimeText(h.BuildTime).c_str(), h.BuildTime);
      // Any volume number other than kSingleFileVolume means the payload lies in the setup.NNN
      // files.
      if (h.VolumeNumber != inst::kSingleFileVolume) {
        std::printf("payload:         diskette set (volume number %d): setup.001, ... beside the file\n", h.VolumeNumber);
      } else {
        std::printf("payload:         follows the header\n");
      }
      std::printf("files:           %u\n", h.FileCount);
      std::printf("unpacked size:   %u\n", h.TotalUnpackedSize);
      std::printf("packed size:     %u\n", h.TotalPackedSize);
      std::printf("record size:     %u\n", h.TotalRecordSize);
      std::printf("header crc:      0x%04X\n", h.HeaderCrc);
      std::printf("folder   files    unpacked\n");
      for (int i = 0; i < inst::kHeaderFolderCount; ++i) {
        // Only folders with files or unpacked bytes are printed.
        if (h.FolderFileCount[i] || h.FolderUnpackedSize[i]) {
          std::printf("%6d %7u %11u\n", i, h.FolderFileCount[i], h.FolderUnpackedSize[i]);
        }
      }
      // The headings use the same field widths as the rows printed by onEntry.
      std::printf("\n%6s %-7s %11s %11s  %-19s %-6s %s\n", "folder", "method", "unpacked", "packed", "time (UTC)",
                  "mode", "name");
    };
    auto onEntry = [&](const inst::EntryRecord& entry) {
      // The description entry is in no folder, so its folder column shows "-".
      const std::string folder = entry.FolderIndex == inst::kDescriptionFolderIndex ? std::string("-")
                                                                                   : std::to_string(entry.FolderIndex);
      std::printf("%6s %-7s %11u %11u  %-19s 0x%04X %s\n", folder.c_str(), MethodText(entry.Method),
                  entry.UnpackedSize, entry.PackedSize, TimeText(entry.FileTime).c_str(), entry.FileMode,
                  Shown(codePage, entry.EntryName, sizeof entry.EntryName).c_str());
    };
    // The description is shown above the entries, its own entry first among them.
    std::vector<uint8_t> form;
    auto onDescription = [&](const Description& description) {
      // The form is only kept here and printed after the whole table.
      form = description.form;
      onEntry(description.entry);
    };
    // The entry's index passed by ForEachEntry is not used in the row.
    ForEachEntry(path, onHeader, [&](uint32_t, const inst::EntryRecord& entry) { onEntry(entry); }, onDescription);
    if (!form.empty()) {
      std::printf("\n");
      PrintProductForm(form, codePage);
    }
    return kExitOk;
  });
}

}  // namespace mkdist
