// The platform table the mkdist commands run the installer's own core with:
// the POSIX backend, except that
//  - a report (message box) becomes one line on stderr, "mkdist CMD: FILE: text",
//    with the closing "Installation terminated." left out;
//  - ending the process exits with 1: the core ends the process only on a
//    fault (the installer itself exits 0 in every outcome, a tool must not);
//  - the diskette volumes "A:\setup.NNN" the payload reader asks for are the
//    files setup.NNN beside the installer (the backend's drive mapping), and
//    the prompt for one is answered at once when it is there, and is a fault
//    naming it when it is not.
#pragma once

#include <string>

#include "format/header.h"

namespace mkdist {

// Installs the tool table; command names the command in messages.
void UseToolPlatform(const char* command);

// Called before a report is printed (the progress bar ends its line).
void SetBeforeReport(void (*hook)());

// The installer being read; its name starts every report.
void SetToolInstaller(const std::string& path);

// A distribution opened for reading through the core: the header found and
// checked, g_install's Header, ProgramFile and SourceDrive set as start-up
// sets them (ProgramFile null for a diskette set, whose volumes the payload
// reader opens itself). A file that is not an installer fails with the
// installer's own wording.
struct OpenedDistribution {
  inst::DistributionHeader header;
  uint64_t headerOffset;
  bool diskettes;
};
OpenedDistribution OpenDistribution(const std::string& path);

// Closes what OpenDistribution or the payload reader left open.
void CloseDistribution();

}  // namespace mkdist
