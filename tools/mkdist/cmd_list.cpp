#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "archive/entry.h"
#include "archive/header.h"
#include "archive/payload_reader.h"
#include "commands.h"
#include "tool_common.h"
#include "tool_platform.h"

namespace mkdist {

namespace {

const char kListHelp[] =
    "usage: mkdist list FILE\n"
    "\n"
    "Shows the distribution header of the installer FILE (product texts, build time, totals,\n"
    "per-folder figures, where the payload lies) and every entry in payload order: its folder,\n"
    "method, unpacked and packed sizes, time and mode, and its name. A diskette set is read\n"
    "from the files setup.001, setup.002, ... beside FILE. Checksums are not checked here:\n"
    "use mkdist verify.\n";

std::string TimeText(uint32_t seconds) {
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
      return "packed*";  // any other value is read as packed
  }
}

// Reads exactly length payload bytes or fails naming the entry.
void ReadExactly(void* buffer, uint32_t length, const std::string& path, uint32_t index, const char* what) {
  if (inst::ReadPayload(buffer, length) != length) {
    FailFile(path, "entry " + std::to_string(index) + ": the payload ends inside its " + what);
  }
}

}  // namespace

int RunList(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kListHelp, stdout);
    return 0;
  }
  UseToolPlatform("list");
  return RunGuarded("list", [&] {
    if (argc != 2) Fail("expected one installer file (see mkdist list --help)");
    const std::string path = argv[1];
    const OpenedDistribution opened = OpenDistribution(path);
    const inst::DistributionHeader& h = opened.header;

    std::printf("file:            %s\n", path.c_str());
    std::printf("header offset:   %llu\n", static_cast<unsigned long long>(opened.headerOffset));
    std::printf("product:         %s\n", h.ProductName);
    std::printf("version:         %s\n", h.ProductVersion);
    std::printf("platform:        %s\n", h.ProductPlatform);
    std::printf("board family:    %s\n", h.BoardFamily);
    std::printf("java runtime:    %s\n", h.JavaRuntimeText);
    std::printf("build time:      %s UTC (%u)\n", TimeText(h.BuildTime).c_str(), h.BuildTime);
    if (opened.diskettes) {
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
      if (h.FolderFileCount[i] || h.FolderUnpackedSize[i]) {
        std::printf("%6d %7u %11u\n", i, h.FolderFileCount[i], h.FolderUnpackedSize[i]);
      }
    }
    std::printf("\n%6s %-7s %11s %11s  %-19s %-6s %s\n", "folder", "method", "unpacked", "packed", "time (UTC)", "mode",
                "name");

    std::vector<uint8_t> skip(1 << 16);
    for (uint32_t k = 0; k < h.FileCount; ++k) {
      uint8_t record[inst::kMaxRecordLength];
      ReadExactly(record, 4, path, k, "record");
      const uint32_t length = inst::PeekRecordLength(record);
      if (!inst::IsValidRecordLength(length)) {
        FailFile(path, "entry " + std::to_string(k) + ": record length " + std::to_string(length) + " outside 41..300");
      }
      ReadExactly(record + 4, length - 4, path, k, "record");
      inst::EntryRecord entry;
      if (inst::DecodeEntryRecord(record, length, &entry) != inst::EntryDecodeResult::kOk) {
        FailFile(path, "entry " + std::to_string(k) + ": the record's name has no terminator");
      }
      std::printf("%6u %-7s %11u %11u  %-19s 0x%04X %s\n", entry.FolderIndex, MethodText(entry.Method),
                  entry.UnpackedSize, entry.PackedSize, TimeText(entry.FileTime).c_str(), entry.FileMode,
                  entry.EntryName);
      for (uint32_t left = entry.PackedSize; left > 0;) {
        const uint32_t take = left < skip.size() ? left : static_cast<uint32_t>(skip.size());
        ReadExactly(skip.data(), take, path, k, "contents");
        left -= take;
      }
    }
    CloseDistribution();
    return 0;
  });
}

}  // namespace mkdist
