/*
 * Walks a source folder depth first in byte order of names and collects each regular file with its
 * installer entry name (parts joined by '\'), its path and its size. Exclude patterns and
 * identity-based skip rules drop entries. Faults that still let the walk go on are gathered in
 * out->faults, and anything else stops it through FailFile. Warnings are swapped aside around each
 * folder, so only the outermost empty folder is reported. AddOutputSkips builds the rules that
 * keep the build's own output, diskette volume files and leftover temporary files out of the walk.
 */
#include "source_walk.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "name_rules.h"
#include "tool_common.h"

namespace mkdist {

namespace {

constexpr uint64_t kMaxFormatSize = 0xFFFFFFFFu;  // every size field is a u32

bool Excluded(const WalkRules& rules, const std::string& name, const std::string& relative, bool isFolder) {
  for (std::string pattern : rules.excludes) {
    if (pattern.back() == '/') {
      if (!isFolder) continue;
      pattern.pop_back();
    }
    if (pattern.rfind("./", 0) == 0) pattern.erase(0, 2);
    const bool whole = pattern.find('/') != std::string::npos;
    if (fnmatch(pattern.c_str(), whole ? relative.c_str() : name.c_str(), whole ? FNM_PATHNAME : 0) == 0) return true;
  }
  return false;
}

// skips name one entry inside a particular folder, known by its device and inode; skipFiles name a
// file by its own device and inode, so the file is matched whatever path reaches it.
bool Skipped(const WalkRules& rules, const struct stat& folder, const struct stat& file, const std::string& name) {
  for (const auto& skip : rules.skips) {
    if (skip.dev == folder.st_dev && skip.ino == folder.st_ino && skip.name == name) return true;
  }
  for (const auto& [dev, ino] : rules.skipFiles) {
    if (dev == file.st_dev && ino == file.st_ino) return true;
  }
  return false;
}

// Returns the number of files found below dir.
size_t Walk(const std::string& dir, const std::string& prefix, const std::string& relative, const WalkRules& rules,
            WalkResult* out) {
  // The folder's own identity is what Skipped compares skips against.
  struct stat self;
  if (stat(dir.c_str(), &self) != 0) FailFile(Printable(dir), "cannot stat: " + ErrnoText());
  DIR* handle = opendir(dir.c_str());
  if (!handle) FailFile(Printable(dir), "cannot list folder: " + ErrnoText());
  std::vector<std::string> names;
  while (const dirent* item = readdir(handle)) {
    if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, "..")) continue;
    names.emplace_back(item->d_name);
  }
  closedir(handle);
  std::sort(names.begin(), names.end());  // byte order: the same on every machine
  size_t found = 0;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    const std::string shown = Printable(path);
    const std::string rel = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) FailFile(shown, "cannot stat: " + ErrnoText());
    if (S_ISLNK(info.st_mode)) {
      // A link to a file stands for the file; links to folders are not
      // followed, so a walk always ends.
      if (Excluded(rules, name, rel, false)) continue;
      // The first exclude check comes before this, so an excluded link may be broken; stat then
      // replaces info with the target's details.
      if (stat(path.c_str(), &info) != 0) FailFile(shown, "broken symbolic link");
      if (S_ISDIR(info.st_mode)) FailFile(shown, "symbolic link to a folder (not followed)");
    }
    const bool isFolder = S_ISDIR(info.st_mode);
    if (Excluded(rules, name, rel, isFolder)) continue;
    // For a link, info now describes the target, so a link to the output file is skipped as well.
    if (!isFolder && Skipped(rules, self, info, name)) continue;
    if (name.find('\\') != std::string::npos) {
      // The record separates parts with '\': such a name would split.
      out->faults.push_back(shown + ": the character '\\', which Windows does not allow in names");
      continue;
    }
    const std::string entryName = prefix.empty() ? name : prefix + "\\" + name;
    if (isFolder) {
      // The warnings gathered so far are kept in outer while the subfolder starts with none; if
      // nothing was found below, its nested warnings are replaced by one for this folder, and then
      // all are put back after outer. For example, with a/b both empty, only "a: empty folder"
      // remains.
      std::vector<std::string> outer;
      outer.swap(out->warnings);
      const size_t below = Walk(path, entryName, rel, rules, out);
      if (below == 0) {
        // Only the outermost empty folder is named.
        out->warnings.clear();
        out->warnings.push_back(shown + ": empty folder left out (an installer carries files only)");
      }
      outer.insert(outer.end(), out->warnings.begin(), out->warnings.end());
      out->warnings.swap(outer);
      found += below;
    } else if (S_ISREG(info.st_mode)) {
      const uint64_t size = static_cast<uint64_t>(info.st_size);
      // An oversized file is recorded as a fault but still listed, so the walk goes on and every
      // fault is reported together.
      if (size > kMaxFormatSize) {
        out->faults.push_back(shown + ": file larger than a distribution holds (" + std::to_string(size) +
                              " bytes, at most " + std::to_string(kMaxFormatSize) + ")");
      }
      out->files.push_back({entryName, path, size});
      ++found;
    } else {
      FailFile(shown, "neither a regular file nor a folder");
    }
  }
  return found;
}

}  // namespace

// The same collapsing as in Walk applies at the top: a source without files gives one warning in
// place of its empty-folder warnings; index is used only in messages.
void WalkSource(const std::string& dir, int index, const WalkRules& rules, WalkResult* out) {
  struct stat info;
  const std::string shown = Printable(dir);
  if (stat(dir.c_str(), &info) != 0) FailFile(shown, "source folder " + std::to_string(index) + " missing: " + ErrnoText());
  if (!S_ISDIR(info.st_mode)) FailFile(shown, "source folder " + std::to_string(index) + " is not a folder");
  std::vector<std::string> outer;
  outer.swap(out->warnings);
  if (Walk(dir, "", "", rules, out) == 0) {
    out->warnings.clear();
    out->warnings.push_back(shown + ": source folder " + std::to_string(index) + " holds no files");
  }
  outer.insert(outer.end(), out->warnings.begin(), out->warnings.end());
  out->warnings.swap(outer);
}

void AddOutputSkips(const std::string& output, WalkRules* rules) {
  const size_t slash = output.rfind('/');
  // Splits the output path into its folder and base name: "out/setup.exe" gives "out" and
  // "setup.exe", "setup.exe" gives "." and itself, and "/x" gives "/" and "x".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
  const std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
  struct stat info;
  // An output that already exists is also skipped by identity, whatever path reaches it.
  if (stat(output.c_str(), &info) == 0) rules->skipFiles.emplace_back(info.st_dev, info.st_ino);
  if (stat(dir.c_str(), &info) != 0) return;  // the build fails later, creating the output
  rules->skips.push_back({info.st_dev, info.st_ino, base});
  // Volume files of a diskette set (setup.001 ... beside the output), and
  // temporary files an interrupted build left ("OUT.xxxxxxxx.mkdist-tmp",
  // "setup.001.xxxxxxxx.mkdist-tmp", see work_file.h).
  DIR* handle = opendir(dir.c_str());
  if (!handle) return;
  const std::string tempEnd = ".mkdist-tmp";
  while (const dirent* item = readdir(handle)) {
    const std::string name = item->d_name;
    // A temporary file ends in ".mkdist-tmp", is longer than that ending, and starts with the
    // output's name plus "." or with "setup.".
    const bool temporary = name.size() > tempEnd.size() &&
                           name.compare(name.size() - tempEnd.size(), tempEnd.size(), tempEnd) == 0 &&
                           (name.compare(0, base.size() + 1, base + ".") == 0 || name.compare(0, 6, "setup.") == 0);
    // digits is read only for names that start with "setup.", so it never points past the end of a
    // shorter name.
    const char* digits = name.c_str() + 6;
    const size_t count = name.compare(0, 6, "setup.") == 0 ? std::strspn(digits, "0123456789") : 0;
    // A volume file is "setup." followed by three or more digits and nothing else: "setup.001"
    // matches, while "setup.01" and "setup.001a" do not.
    if (temporary || (count >= 3 && digits[count] == '\0')) rules->skips.push_back({info.st_dev, info.st_ino, name});
  }
  closedir(handle);
}

}  // namespace mkdist
