// Files written under a temporary name beside their target and renamed into
// place once whole. The temporary name is new and unique, created
// exclusively: a link or a file planted under a name the tool might use is
// never written through. An interrupted run (SIGINT, SIGTERM, SIGHUP) removes
// the temporary files it holds before it ends.
#pragma once

#include <string>

namespace mkdist {

// Installs the interrupt handlers, and ignores SIGXFSZ so that a file-size
// limit makes a write fail (reported as such) instead of killing the process
// with its temporary files in place. Once, at start-up.
void InstallInterruptCleanup();

// Creates a new file beside target, named after it, open for reading and
// writing; its path goes to *workPath and it is tracked. Returns the
// descriptor, or -1 with errno set.
int CreateWorkFile(const std::string& target, std::string* workPath);

// Tracks a temporary file created elsewhere (the installer's engine), or
// stops tracking one that was renamed into place or removed.
void TrackWorkFile(const std::string& path);
void UntrackWorkFile(const std::string& path);

// Removes a temporary file and stops tracking it.
void DropWorkFile(const std::string& path);

}  // namespace mkdist
