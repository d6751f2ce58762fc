// Running the installer's extraction engine from the tool: `extract` installs
// into real folders through the POSIX backend, `verify` runs the same engine
// against a table whose file writes go nowhere, so it checks every record and
// content checksum and decodes every packed entry with the installer's own
// code and reports faults in the installer's own words.
#pragma once

#include <string>
#include <vector>

#include "name_rules.h"
#include "tool_common.h"

namespace mkdist {

struct EngineRun {
  std::string installer;
  std::vector<FolderArg> folders;  // destinations; the others count as not selected
  bool dryRun = false;              // verify: every folder selected, nothing written
  bool progress = false;            // draw a progress bar on stdout
  const CodePage* codePage = nullptr;  // extract: names go to the host in UTF-8 from this code page
};

// Returns the number of entries handled. A fault of the engine ends the
// process with exit code 1 after one line on stderr; a fault of the tool's
// own input fails with a ToolError.
uint32_t RunEngine(const EngineRun& run);

}  // namespace mkdist
