// The purge on real folders: the index against a plain recursive walk of the
// same rules, on a table of trees; links; what one installation lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/path_text.h"
#include "engine/purge.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The purge as a walk per call, the way it was first written: what the index
// must agree with wherever no link and no written file is involved.
void WalkAndDelete(const char* folder, const char* name) {
  const int32_t attributes = inst::Sys().QueryAttributes(folder);
  if (attributes == -1) return;
  const uint32_t word = static_cast<uint32_t>(attributes);
  if ((word & (inst::kAttrSystem | inst::kAttrHidden)) == (inst::kAttrSystem | inst::kAttrHidden)) return;
  if ((word & inst::kAttrDirectory) == 0) return;
  char pattern[inst::kPathBufferSize];
  if (!inst::JoinPath(folder, "*.*", pattern)) return;
  inst::FoundFile found;
  inst::PlatformFind* listing = inst::Sys().ListFirst(pattern, &found);
  if (listing == nullptr) return;
  do {
    if (std::strcmp(found.longName, ".") == 0 || std::strcmp(found.longName, "..") == 0) continue;
    char child[inst::kPathBufferSize];
    if (!inst::JoinPath(folder, found.longName, child)) continue;
    if (inst::EqualIgnoringCase(found.longName, name)) {
      inst::Sys().RemoveFile(child);
    } else {
      WalkAndDelete(child, name);
    }
  } while (inst::Sys().ListNext(listing, &found));
  inst::Sys().ListClose(listing);
}

// Folders whose name begins with "hs" are marked system and hidden, both when
// asked for and when listed.
bool MarkedSystemHidden(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return std::strncmp(name, "hs", 2) == 0;
}
int32_t QueryMarked(const char* path) {
  const int32_t word = inst::PosixPlatform()->QueryAttributes(path);
  if (word != -1 && (word & inst::kAttrDirectory) && MarkedSystemHidden(path)) {
    return word | inst::kAttrSystem | inst::kAttrHidden;
  }
  return word;
}
void MarkFound(inst::FoundFile* found) {
  if ((found->attributes & inst::kAttrDirectory) && MarkedSystemHidden(found->longName)) {
    found->attributes |= inst::kAttrSystem | inst::kAttrHidden;
  }
}
inst::PlatformFind* ListFirstMarked(const char* pattern, inst::FoundFile* found) {
  inst::PlatformFind* find = inst::PosixPlatform()->ListFirst(pattern, found);
  if (find != nullptr) MarkFound(found);
  return find;
}
bool ListNextMarked(inst::PlatformFind* find, inst::FoundFile* found) {
  if (!inst::PosixPlatform()->ListNext(find, found)) return false;
  MarkFound(found);
  return true;
}

class Purge : public ::testing::Test {
 public:
  void SetUp() override {
    fake.table.QueryAttributes = QueryMarked;
    fake.table.ListFirst = ListFirstMarked;
    fake.table.ListNext = ListNextMarked;
    inst::SetPlatform(&fake.table);
  }
  void TearDown() override { inst::ForgetPurge(); }

  // Every file and folder under the temp folder, relative, sorted; folders end in '/'.
  std::vector<std::string> Tree() const {
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
      std::string name = it->path().lexically_relative(dir.path()).generic_string();
      if (it->is_directory() && !it->is_symlink()) name += "/";
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void Make(const std::vector<std::string>& paths) const {
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    for (const std::string& path : paths) {
      if (path.back() == '/') {
        fs::create_directories(dir.path() / path);
      } else {
        dir.Write(path, "x");
      }
    }
  }
  // A name that makes the path of folder + "/" + it exactly length characters long.
  std::string NameFor(const std::string& folder, size_t length) const {
    const size_t used = (folder.empty() ? dir.path() : dir.path() / folder).string().size() + 1;
    return std::string(length - used, 'n');
  }

  FakePlatform fake;
  TempDir dir;
};

TEST_F(Purge, TheIndexDeletesWhatTheWalkDeletes) {
  // A reachable path has at most 259 characters, and a folder is listed only
  // while its "\*.*" pattern fits too: at most 255.
  const std::string listed = NameFor("", 255);
  const std::string unlisted = NameFor("", 256);
  struct Row {
    const char* what;
    std::vector<std::string> tree;
    std::string name;
    size_t deleted;  // files the purge must remove
  } rows[] = {
      {"letter case, at any depth", {"x.dll", "a/X.DLL", "a/b/c/X.Dll", "a/b/other.dll"}, "x.dll", 3},
      {"a folder of that name is neither deleted nor searched",
       {"x.dll/", "a/x.dll/inner/x.dll", "a/x.dll/x.dll", "b/x.dll"}, "X.DLL", 1},
      {"system and hidden folders are not searched", {"hs/x.dll", "hsa/b/x.dll", "a/hs/x.dll", "a/x.dll"}, "x.dll", 1},
      {"a read-only file stays", {"ro/x.dll", "x.dll"}, "x.dll", 1},
      {"nothing of that name", {"a/y.dll", "b/"}, "x.dll", 0},
      {"a file of 259 characters in the deepest listed folder", {listed + "/x.d", unlisted + "/x.d", "b/x.d"}, "x.d", 2},
      {"a file of 260 characters", {listed + "/x.dl", "b/x.dl"}, "x.dl", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Make(row.tree);
    if (fs::exists(dir.path() / "ro/x.dll")) fs::permissions(dir.path() / "ro/x.dll", fs::perms::owner_read);
    const std::vector<std::string> before = Tree();
    WalkAndDelete(dir.path().c_str(), row.name.c_str());
    const std::vector<std::string> walked = Tree();

    Make(row.tree);
    if (fs::exists(dir.path() / "ro/x.dll")) fs::permissions(dir.path() / "ro/x.dll", fs::perms::owner_read);
    inst::DeleteNamedFiles(dir.path().c_str(), row.name.c_str());
    EXPECT_EQ(Tree(), walked);
    EXPECT_EQ(before.size() - walked.size(), row.deleted);
  }
}

TEST_F(Purge, LinksAreNeitherFollowedNorDeleted) {
  TempDir outside;
  outside.Write("x.dll", "outside");
  outside.Write("deeper/x.dll", "outside, deeper");
  Make({"a/x.dll", "b/"});
  ASSERT_EQ(symlink(outside.path().c_str(), (dir.path() / "b/folder-link").c_str()), 0);
  ASSERT_EQ(symlink((outside.path() / "x.dll").c_str(), (dir.path() / "b/x.dll").c_str()), 0);

  inst::DeleteNamedFiles(dir.path().c_str(), "x.dll");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"a/", "b/", "b/folder-link", "b/x.dll"}));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "b/x.dll"));
  EXPECT_TRUE(fs::exists(outside.path() / "x.dll"));
  EXPECT_TRUE(fs::exists(outside.path() / "deeper/x.dll"));
}

TEST_F(Purge, OneListingPerFolderAndWrittenFilesStay) {
  static int listings;
  listings = 0;
  fake.table.ListFirst = [](const char* pattern, inst::FoundFile* found) {
    ++listings;
    return ListFirstMarked(pattern, found);
  };
  inst::SetPlatform(&fake.table);
  Make({"old/x.dll", "old/y.dll", "new/", "deep/er/"});
  const std::string top = dir.path().string();
  inst::NotePurgeWritten((top + "\\NEW\\X.DLL").c_str());  // another spelling of the same path
  dir.Write("new/x.dll", "written by this run");
  for (const char* name : {"x.dll", "y.dll", "z.dll"}) inst::PurgeNamedFiles(0, top.c_str(), name);
  // Purged files wait in saved copies for the end of the run (engine/rollback.h).
  EXPECT_EQ(Tree(), (std::vector<std::string>{"deep/", "deep/er/", "new/", "new/x.dll", "old/", "old/x.dll.~sv",
                                              "old/y.dll.~sv"}));
  EXPECT_EQ(listings, 5);  // the top, old, new, deep and deep/er, once each
}

}  // namespace
