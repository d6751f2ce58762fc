// Reading an installer's entry records in payload order without unpacking
// anything (list, and the name checks of verify).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/entry.h"
#include "format/header.h"
#include "tool_platform.h"

namespace mkdist {

// The product description's entry, when the header announces one.
struct Description {
  bool present = false;
  inst::EntryRecord entry{};
  std::vector<uint8_t> form;
};

// Reads the description entry through the payload reader, which must stand
// at the first entry, when header.DescriptionEntry says there is one; checks
// its checksums and decodes it. Fails naming path when it is damaged or of a
// kind this tool does not know.
Description ReadDescription(const std::string& path, const inst::DistributionHeader& header);

// Calls visit for every record of the distribution opened from path (via
// OpenDistribution), skipping each entry's contents; closes it at the end.
// The description entry (if any) goes to onDescription instead, read whole
// and checked. A record that cannot be read fails naming path and the entry.
void ForEachEntry(const std::string& path, const std::function<void(const OpenedDistribution&)>& onHeader,
                  const std::function<void(uint32_t, const inst::EntryRecord&)>& visit,
                  const std::function<void(const Description&)>& onDescription = nullptr);

class CodePage;

// The faults the builder would refuse in an installer's names and header
// texts, read in codePage: names Windows cannot create, names colliding
// ignoring case or as file and folder, installed paths over the limit (under
// the folders its description proposes, or the built-in ones), bytes
// with no character. Empty when none. Record-level damage ends the pass
// quietly (the engine's checks report it in the installer's own words).
// With warnings: what the builder warns of (PurgedNameRepeats) is added there.
std::vector<std::string> InstallerNameFaults(const std::string& path, const CodePage& codePage,
                                             std::vector<std::string>* warnings = nullptr);

}  // namespace mkdist
