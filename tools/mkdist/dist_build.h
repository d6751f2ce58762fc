// Building a distribution: walk the source folders (or follow a manifest),
// pack every file, and write an installer (stub + zero padding to a multiple
// of 1024 + header + payload) or a diskette set (the installer with the header
// alone, plus setup.001, setup.002, ... beside it).
//
// Reproducible: the same inputs and build time give byte-identical output.
// The walk is sorted by byte value, every byte written is defined, and file
// times come from the files, never from the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "name_rules.h"
#include "tool_common.h"

namespace mkdist {

struct BuildOptions {
  std::string output;
  std::string productName;
  std::string productVersion;
  std::string productPlatform;
  std::string boardFamily;
  std::string javaRuntimeText;
  uint32_t buildTime = 0;
  std::vector<FolderArg> folders;
  std::string manifest;    // empty: none
  std::vector<uint8_t> descriptionForm;  // the product description's form; empty: none
  std::string stub;        // path of the installer stub (a PE file)
  uint64_t volumeSize = 0;  // bytes per volume file, its header copy included; 0: single file
  unsigned jobs = 1;        // threads that read and pack; the output is the same for any number
  std::vector<std::string> excludes;         // GLOBs (see WalkRules)
  std::shared_ptr<const CodePage> codePage;  // names and texts are converted to it; null: 1252
  std::optional<uint32_t> sourceDateEpoch;   // file times are clamped to it
  uint64_t packLimit = UINT64_MAX;  // larger files are stored (an opt-out: every size packs in bounded memory)
  uint64_t streamAbove = 16u << 20;  // larger files are packed by the writer in pieces, not read whole
  uint64_t memoryBudget = 96u << 20;  // contents held by prepared entries ahead of the writer
  bool quiet = false;     // no warnings
  bool verbose = false;   // a line per entry on stdout
  bool progress = false;  // a bar on stderr
};

struct BuildSummary {
  uint32_t files = 0;
  uint32_t packedEntries = 0;
  uint64_t unpackedBytes = 0;
  uint64_t payloadBytes = 0;  // records + contents
  uint64_t headerOffset = 0;
  int volumes = 0;  // 0 for a single-file installer
  int staleVolumesRemoved = 0;
};

// Every fault fails with a ToolError naming the file concerned.
BuildSummary BuildDistribution(const BuildOptions& options);

// One entry planned for the payload, before its contents are read.
struct PlannedEntry {
  int folder = 0;
  std::string name;    // record form, with backslashes: UTF-8 as planned, the code page's once checked
  std::string shown;   // for messages: the UTF-8 name
  std::string source;  // file to read; empty for a delete entry
  uint64_t sourceSize = 0;  // as walked; only paces the work
  bool forceStore = false;
  bool isDelete = false;
};

// The entry order: the manifest's lines first, then every other file of the
// folders in the sorted walk, folder by folder in increasing number. Names
// are checked and converted to the code page; every fault is collected and
// the build fails with all of them. Warnings go to *warnings.
std::vector<PlannedEntry> PlanEntries(const BuildOptions& options, std::vector<std::string>* warnings);

// The volume file name for number n beside the installer at installerPath:
// setup.001 ... setup.999, setup.1000, ...
std::string VolumePath(const std::string& installerPath, int number);

}  // namespace mkdist
