// Walking a source folder for the builder: every regular file below it, in
// byte order of names, with the exclusions applied, the build's own output
// left out, empty folders named, and files too large for the format refused.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mkdist {

struct WalkedFile {
  std::string name;    // relative path, parts joined with '\' (as found: UTF-8 bytes)
  std::string source;  // path to read
  uint64_t size = 0;
};

struct WalkRules {
  // GLOBs: without a '/', matched against every file or folder name; with
  // one, against the path relative to the source folder ('/' between parts).
  // A trailing '/' matches folders only.
  std::vector<std::string> excludes;
  // Files never packed: the output, its temporary file and its volumes, as
  // (folder device, folder inode, name).
  struct Skip {
    dev_t dev;
    ino_t ino;
    std::string name;
  };
  std::vector<Skip> skips;
  // Also never packed: any file with this (device, inode) pair.
  std::vector<std::pair<dev_t, ino_t>> skipFiles;
};

struct WalkResult {
  std::vector<WalkedFile> files;
  std::vector<std::string> warnings;  // empty folders
  std::vector<std::string> faults;    // names and sizes the format cannot carry
};

// Walks folder `dir` (number `index`, for messages). A folder that cannot be
// read fails at once; the faults of single files are collected.
void WalkSource(const std::string& dir, int index, const WalkRules& rules, WalkResult* out);

// The rules that keep the output at `output` (and the volume files and
// temporary files beside it) out of the walk.
void AddOutputSkips(const std::string& output, WalkRules* rules);

}  // namespace mkdist
