/*
 * Tests the path helpers: splitting a path into drive, folder, name and extension, root checks,
 * attribute queries, creating and removing folder chains, separator rewriting, numbered names,
 * normalization, search patterns, directory listing and its listing lines, the current folder, and
 * free disk space. Some tests run against real temporary folders. Others install
 * SteeredFileSystem, which replaces platform calls in the FakePlatform's table with lambdas over
 * static state, so each test dictates the answers and records every creation, removal and
 * free-space query. A SteeredFileSystem must be built from a live FakePlatform, and building one
 * resets the recorded state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "winsvc/paths.h"

namespace {

namespace fs = std::filesystem;

// A null text becomes "<null>", so a mismatch shows up in the failure message instead of crashing;
// a non-null text is freed after copying.
std::string Take(char* text) {
  if (text == nullptr) return "<null>";
  std::string copy(text);
  std::free(text);
  return copy;
}

// A file system whose answers a test dictates: attributes by path, folder
// creation and removal recorded (and refused on request), free space.
struct SteeredFileSystem {
  // The lambdas installed below capture nothing, so all the state they read or record lives in
  // these static members. Keys are exact texts: "C:\\dir" and "C:\\dir\\" are separate entries.
  static std::map<std::string, int32_t> attributes;  // missing paths answer -1
  static std::vector<std::string> made;
  static std::vector<std::string> removed;
  static bool makeSucceeds;
  static std::string freeSpaceRoot;
  static bool freeSpaceKnown;
  static uint32_t sectors, bytes, clusters;

  // Clears the recorded lists, lets creation succeed and makes free space unknown, then replaces
  // four platform calls on the given fake. sectors, bytes and clusters are not reset; they count
  // only once freeSpaceKnown is set.
  explicit SteeredFileSystem(FakePlatform& fake) {
    attributes.clear();
    made.clear();
    removed.clear();
    makeSucceeds = true;
    freeSpaceRoot.clear();
    freeSpaceKnown = false;
    fake.table.QueryAttributes = [](const char* path) -> int32_t {
      auto found = attributes.find(path);
      return found == attributes.end() ? -1 : found->second;
    };
    fake.table.MakeFolder = [](const char* path) {
      made.push_back(path);
      // A successful creation also records the new path as a folder, so later attribute queries in
      // the same MakeDirectoryPath call find it already present.
      if (makeSucceeds) attributes[path] = inst::kAttrDirectory;
      return makeSucceeds;
    };
    fake.table.RemoveFolder = [](const char* path) {
      removed.push_back(path);
      // Removal always succeeds here; only the order of the paths asked for is recorded.
      return true;
    };
    fake.table.QueryDiskFreeSpace = [](const char* root, uint32_t* s, uint32_t* b, uint32_t* c) {
      // The root is recorded before any refusal, so tests can check which drive letter was asked
      // for even when the answer is refused.
      freeSpaceRoot = root;
      if (!freeSpaceKnown) return false;
      *s = sectors;
      *b = bytes;
      *c = clusters;
      return true;
    };
  }
};
// The out-of-class definitions that the static members need.
std::map<std::string, int32_t> SteeredFileSystem::attributes;
std::vector<std::string> SteeredFileSystem::made;
std::vector<std::string> SteeredFileSystem::removed;
bool SteeredFileSystem::makeSucceeds;
std::string SteeredFileSystem::freeSpaceRoot;
bool SteeredFileSystem::freeSpaceKnown;
uint32_t SteeredFileSystem::sectors, SteeredFileSystem::bytes, SteeredFileSystem::clusters;

// Only the last dot in the name starts the extension, and dots in folders are ignored. For
// example, "C:/dir/sub/file.tar.gz" gives drive "C:", folder "/dir/sub", base "file.tar" and
// extension ".gz", while "C:\\dir.x\\name" has no extension.
TEST(SplitPath, PartsOfPaths) {
  struct Case {
    const char* path;
    const char* drive;   // start..afterDrive
    const char* folder;  // afterDrive..dirEnd
    const char* base;    // nameStart..extStart
    const char* ext;     // extStart..end
  };
  // A leading dot makes the whole name an extension with an empty base (".profile"). A final
  // separator leaves the name empty and the folder without that separator. "\\\\server\\share"
  // puts "\\\\server" in the folder. A lone "\\" gives four empty pieces, because its one
  // character is the separator gap.
  const Case cases[] = {
      {"", "", "", "", ""},
      {"C:", "C:", "", "", ""},
      {"C:\\dir.x\\name", "C:", "\\dir.x", "name", ""},
      {"name.", "", "", "name", "."},
      {".profile", "", "", "", ".profile"},
      {"x:.profile", "x:", "", "", ".profile"},
      {"C:\\a.txt", "C:", "", "a", ".txt"},
      {"C:/dir/sub/file.tar.gz", "C:", "/dir/sub", "file.tar", ".gz"},
      {"dir/sub/", "", "dir/sub", "", ""},
      {"C:\\dir\\", "C:", "\\dir", "", ""},
      {"\\", "", "", "", ""},
      {"C:name.txt", "C:", "", "name", ".txt"},
      {"a.b/c", "", "a.b", "c", ""},
      {"readme", "", "", "readme", ""},
      {"\\\\server\\share", "", "\\\\server", "share", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    inst::PathParts parts;
    inst::SplitPath(c.path, &parts);
    ASSERT_EQ(parts.start, c.path);
    ASSERT_EQ(parts.end, c.path + std::strlen(c.path));
    // The six pointers run in order through the text. The pieces are the ranges between
    // neighbours, and the dirEnd..nameStart gap holds the separator, which belongs to no piece.
    ASSERT_TRUE(parts.start <= parts.afterDrive && parts.afterDrive <= parts.dirEnd &&
                parts.dirEnd <= parts.nameStart && parts.nameStart <= parts.extStart &&
                parts.extStart <= parts.end);
    EXPECT_EQ(std::string(parts.start, parts.afterDrive), c.drive);
    EXPECT_EQ(std::string(parts.afterDrive, parts.dirEnd), c.folder);
    EXPECT_EQ(std::string(parts.nameStart, parts.extStart), c.base);
    EXPECT_EQ(std::string(parts.extStart, parts.end), c.ext);
    // Between the folder and the name lies at most the one separator.
    ASSERT_LE(parts.nameStart - parts.dirEnd, 1);
    if (parts.nameStart != parts.dirEnd) {
      EXPECT_TRUE(inst::IsPathSeparator(*parts.dirEnd));
    }
  }

  // A null path leaves the parts as they were (zeroed here), and a null parts pointer is accepted
  // without writing.
  inst::PathParts untouched{};
  inst::SplitPath(nullptr, &untouched);
  EXPECT_EQ(untouched.start, nullptr);
  inst::SplitPath("C:\\x", nullptr);  // nothing to fill: no crash
}

TEST(SplitPath, RootTests) {
  struct Case {
    const char* path;
    bool root;
    bool startsAtRoot;
  };
  // Only a lone separator, with or without a drive, is a root. A doubled separator after the drive
  // ("C:\\\\") is not a root but still starts at one. A drive-relative text ("C:a\\") starts at
  // none.
  const Case cases[] = {
      {"\\", true, true},      {"/", true, true},        {"C:\\", true, true},     {"C:/", true, true},
      {"C:", false, false},    {"C:\\\\", false, true},  {"\\a", false, true},     {"C:\\a", false, true},
      {"a", false, false},     {"", false, false},       {"C:a\\", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    inst::PathParts parts;
    inst::SplitPath(c.path, &parts);
    EXPECT_EQ(inst::IsRootPath(parts), c.root);
    EXPECT_EQ(inst::StartsAtRoot(parts), c.startsAtRoot);
  }
  EXPECT_TRUE(inst::IsPathSeparator('\\'));
  EXPECT_TRUE(inst::IsPathSeparator('/'));
  EXPECT_FALSE(inst::IsPathSeparator(':'));
  EXPECT_FALSE(inst::IsPathSeparator('\0'));
}

// An existing root reports only the folder bit 0x10, whatever else the system answered (0x16 or
// 0x1), while an unknown root stays -1. For other paths the temporary and compressed bits are
// cleared, so 0x921 comes back as 0x21.
TEST(PathAttributes, RootsAreFoldersAndTemporaryOrCompressedBitsGo) {
  FakePlatform fake;
  SteeredFileSystem steered(fake);
  steered.attributes["C:\\"] = 0x16;  // hidden, system, folder
  steered.attributes["D:/"] = 0x1;
  steered.attributes["C:\\t.tmp"] = 0x921;  // temporary, compressed, archive, read-only
  EXPECT_EQ(inst::GetPathAttributes("C:\\"), 0x10);
  EXPECT_EQ(inst::GetPathAttributes("D:/"), 0x10);
  EXPECT_EQ(inst::GetPathAttributes("E:\\"), -1);  // a missing root stays missing
  EXPECT_EQ(inst::GetPathAttributes("C:\\t.tmp"), 0x21);
  EXPECT_EQ(inst::GetPathAttributes("C:\\missing"), -1);
  EXPECT_EQ(inst::GetPathAttributes(nullptr), -1);
}

TEST(PathAttributes, PlainFilesHaveOnlyReadOnlyHiddenOrArchive) {
  FakePlatform fake;
  SteeredFileSystem steered(fake);
  struct Case {
    int32_t attributes;
    bool plain;
  };
  // Only the read-only, hidden and archive bits, together with the temporary and compressed bits
  // that are cleared anyway, keep a file plain. Any other bit, alone (0x80, 0x4, 0x10) or mixed
  // with allowed ones (0x2020, 0xA1), makes it not plain.
  const Case cases[] = {
      {0x0, true},    {0x1, true},     {0x2, true},     {0x20, true},     {0x23, true},
      {0x100, true},  {0x800, true},   {0x921, true},   {0x80, false},    {0x4, false},
      {0x8, false},   {0x10, false},   {0x40, false},   {0x200, false},   {0x400, false},
      {0x1000, false}, {0x2020, false}, {0xA1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.attributes);
    steered.attributes["C:\\f"] = c.attributes;
    EXPECT_EQ(inst::IsPlainFile("C:\\f"), c.plain);
  }
  // A missing path (answering -1) and a null path are not plain files.
  EXPECT_FALSE(inst::IsPlainFile("C:\\missing"));
  EXPECT_FALSE(inst::IsPlainFile(nullptr));
}

// On the real file system a trailing '/' or '\\' on a folder still counts as a folder. The same
// suffix on a file or on a missing path does not.
TEST(PathAttributes, DirectoryAndPlainFileOnRealFolders) {
  TempDir temp;
  temp.Write("file.txt", "x");
  const std::string dir = temp.path().string();
  EXPECT_TRUE(inst::IsDirectory(dir.c_str()));
  EXPECT_TRUE(inst::IsDirectory((dir + "/").c_str()));
  EXPECT_TRUE(inst::IsDirectory((dir + "\\").c_str()));
  EXPECT_FALSE(inst::IsDirectory((temp / "file.txt").c_str()));
  EXPECT_FALSE(inst::IsDirectory((temp / "file.txt/").c_str()));
  EXPECT_FALSE(inst::IsDirectory((temp / "missing").c_str()));
  EXPECT_FALSE(inst::IsDirectory((temp / "missing\\").c_str()));
  EXPECT_FALSE(inst::IsDirectory(nullptr));
  EXPECT_TRUE(inst::IsPlainFile((temp / "file.txt").c_str()));
  EXPECT_FALSE(inst::IsPlainFile(dir.c_str()));

  fs::permissions(temp / "file.txt", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_TRUE(inst::IsPlainFile((temp / "file.txt").c_str()));  // read-only is still plain
}

// "C:\\dir\\" answers 0x20, so IsDirectory asks again for "C:\\dir" and accepts its 0x10.
// "C:\\file\\" is asked again as "C:\\file", which still answers no folder.
TEST(PathAttributes, DirectoryAskedAgainWithoutTheFinalSeparator) {
  // A system that reports a folder named with a final separator as no folder.
  FakePlatform fake;
  SteeredFileSystem steered(fake);
  steered.attributes["C:\\dir\\"] = 0x20;
  steered.attributes["C:\\dir"] = 0x10;
  steered.attributes["C:\\file\\"] = 0x20;
  steered.attributes["C:\\file"] = 0x20;
  EXPECT_TRUE(inst::IsDirectory("C:\\dir\\"));
  EXPECT_FALSE(inst::IsDirectory("C:\\file\\"));
  EXPECT_FALSE(inst::IsDirectory("C:\\file"));
}

// An empty text, a bare drive and an existing root each give true without any MakeFolder call and
// leave the text as it was; null also gives true.
TEST(MakeDirectoryPath, EmptyPathsAndDrivesSucceedWithoutCreating) {
  FakePlatform fake;
  SteeredFileSystem steered(fake);
  steered.attributes["C:\\"] = 0x16;
  for (const char* path : {"", "C:", "C:\\"}) {
    SCOPED_TRACE(path);
    std::string text = path;
    EXPECT_TRUE(inst::MakeDirectoryPath(text.data()));
    EXPECT_EQ(text, path);
  }
  EXPECT_TRUE(inst::MakeDirectoryPath(nullptr));
  EXPECT_TRUE(steered.made.empty());
}

// Existing "C:\\" and "C:\\a" are passed over. Missing folders are made from the shallowest to the
// deepest, the final separator adds no extra folder, and the text is handed back unchanged.
TEST(MakeDirectoryPath, CreatesShallowestFirstAndStopsAtTheFirstFailure) {
  FakePlatform fake;
  SteeredFileSystem steered(fake);
  steered.attributes["C:\\"] = 0x10;
  steered.attributes["C:\\a"] = 0x10;

  std::string path = "C:\\a\\b\\c\\";
  EXPECT_TRUE(inst::MakeDirectoryPath(path.data()));
  EXPECT_EQ(path, "C:\\a\\b\\c\\");
  EXPECT_EQ(steered.made, (std::vector<std::string>{"C:\\a\\b", "C:\\a\\b\\c"}));

  // Creation refused: the first failure ends it with the text restored.
  steered.made.clear();
  // With creation refused, "C:\\new" is the only attempt: nothing deeper is tried after the first
  // failure.
  steered.makeSucceeds = false;
  path = "C:\\new\\deeper";
  EXPECT_FALSE(inst::MakeDirectoryPath(path.data()));
  EXPECT_EQ(path, "C:\\new\\deeper");
  EXPECT_EQ(steered.made, std::vector<std::string>{"C:\\new"});

  // A network path: the server part is taken for a folder to create.
  steered.made.clear();
  // "\\" is marked as present, so "\\\\server" is the first prefix tried. makeSucceeds is still
  // false, so that attempt fails and ends the call.
  steered.attributes["\\"] = 0x10;
  path = "\\\\server\\share\\dir";
  EXPECT_FALSE(inst::MakeDirectoryPath(path.data()));
  EXPECT_EQ(steered.made, std::vector<std::string>{"\\\\server"});
}

// '/' and '\\' both separate, a doubled "//" makes no empty folder, and the final separator stays
// in the text.
TEST(MakeDirectoryPath, RealNestedFoldersWithFinalSeparatorAndDoubledSeparators) {
  TempDir temp;
  std::string path = temp / "a/b\\c/";
  EXPECT_TRUE(inst::MakeDirectoryPath(path.data()));
  EXPECT_EQ(path, temp / "a/b\\c/");
  EXPECT_TRUE(fs::is_directory(temp.path() / "a" / "b" / "c"));

  path = temp / "p//q";
  EXPECT_TRUE(inst::MakeDirectoryPath(path.data()));
  EXPECT_TRUE(fs::is_directory(temp.path() / "p" / "q"));

  // Existing folders are passed over.
  path = temp / "a/b/c/d";
  EXPECT_TRUE(inst::MakeDirectoryPath(path.data()));
  EXPECT_TRUE(fs::is_directory(temp.path() / "a" / "b" / "c" / "d"));
}

// The call fails on the file at "a/file". Nothing under it is created, the file survives, and the
// fake's last-error value set beforehand is still 1234 afterwards.
TEST(MakeDirectoryPath, AFileInTheWayFailsAndCreatesNothingFurther) {
  FakePlatform fake;
  TempDir temp;
  temp.Write("a/file", "x");
  fake.lastError = 1234;
  std::string path = temp / "a/file/sub/deeper";
  EXPECT_FALSE(inst::MakeDirectoryPath(path.data()));
  EXPECT_EQ(path, temp / "a/file/sub/deeper");
  EXPECT_FALSE(fs::exists(temp.path() / "a" / "file" / "sub"));
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "a" / "file"));
  EXPECT_EQ(fake.lastError, 1234u);  // the last-error value is left as it was
}

// Each '\\' and '/' is replaced one for one, so doubled separators stay doubled; a null text is
// accepted.
TEST(ReplaceSeparators, EverySeparatorBecomesTheCharacter) {
  std::string text = "C:\\a/b\\\\c";
  inst::ReplaceSeparators(text.data(), '/');
  EXPECT_EQ(text, "C:/a/b//c");
  inst::ReplaceSeparators(text.data(), '\\');
  EXPECT_EQ(text, "C:\\a\\b\\\\c");
  inst::ReplaceSeparators(nullptr, '/');
}

// Each call returns a new heap text and leaves the input unchanged. The number goes in parentheses
// before the extension, and an existing trailing group holding only digits, or nothing ("()"), is
// replaced along with a space before it. A negative number, INT_MIN included, removes the group.
// Without spacing, a space already before the old group stays: "Notes (12).lnk" with -5 gives
// "Notes .lnk".
TEST(MakeNumberedName, NumbersBeforeTheExtension) {
  struct Case {
    const char* name;
    int number;
    bool spaced;
    const char* expected;
  };
  // A group holding anything besides digits, or a ')' without its '(', is left as part of the
  // name, and the new group follows it: "x(1a).txt" gives "x(1a) (2).txt", and "5).txt" gives "5)
  // (2).txt". Only the last dot starts the extension, so "a.b.c" gives "a.b (1).c".
  const Case cases[] = {
      {"Notes.lnk", 2, true, "Notes (2).lnk"},
      {"Notes (2).lnk", 3, true, "Notes (3).lnk"},
      {"Notes(7).lnk", 3, true, "Notes (3).lnk"},
      {"Notes (4).lnk", -1, true, "Notes.lnk"},
      {"Notes (2)", -1, true, "Notes"},
      {"Notes", 2, false, "Notes(2)"},
      {"Notes (4).lnk", 5, false, "Notes (5).lnk"},  // unspaced keeps the space
      {"Notes (12).lnk", -5, false, "Notes .lnk"},
      {"C:\\a.b\\Notes", 2, true, "C:\\a.b\\Notes (2)"},
      {"C:\\dir.x\\file(3)", 4, true, "C:\\dir.x\\file (4)"},
      {"(5).lnk", 2, true, " (2).lnk"},
      {"Notes ().lnk", 4, true, "Notes (4).lnk"},
      {"Notes.lnk", 0, true, "Notes (0).lnk"},
      {"Notes.lnk", INT_MAX, false, "Notes(2147483647).lnk"},
      {"Notes.lnk", INT_MIN, true, "Notes.lnk"},
      {"name.", 2, true, "name (2)."},
      {".lnk", 2, true, " (2).lnk"},
      {"a.b.c", 1, true, "a.b (1).c"},
      {"a)", 1, true, "a) (1)"},
      {")", 1, true, ") (1)"},
      {"x(1a).txt", 2, true, "x(1a) (2).txt"},
      {"5).txt", 2, true, "5) (2).txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.number << (c.spaced ? " spaced" : ""));
    std::string name = c.name;
    EXPECT_EQ(Take(inst::MakeNumberedName(name.c_str(), c.number, c.spaced)), c.expected);
    EXPECT_EQ(name, c.name);
  }
  // A null or empty name gives null, and so does an allocation failure, which also shows nothing
  // to the user.
  EXPECT_EQ(inst::MakeNumberedName(nullptr, 1, true), nullptr);
  EXPECT_EQ(inst::MakeNumberedName("", 1, true), nullptr);

  FakePlatform fake;
  fake.allocationsLeft = 0;
  EXPECT_EQ(inst::MakeNumberedName("Notes.lnk", 2, true), nullptr);
  EXPECT_TRUE(fake.shown.empty());
}

TEST(NormalizePath, RewritesInPlace) {
  struct Case {
    const char* path;
    bool upper;
    const char* expected;
  };
  // Repeated ':' and repeated separators collapse, '/' becomes '\\', and a final separator goes
  // except in a root. "." components vanish and ".." removes the component before it. A leading
  // ".." with nothing before it stays, as does "\\..\\a" at the root. "C:\\a\\.." falls back to
  // the root "C:\\". A leading "\\\\" becomes one separator, and dots inside names are left alone.
  const Case cases[] = {
      {"c:\\a\\b", false, "c:\\a\\b"},
      {"c:\\a\\b", true, "C:\\A\\B"},
      {"x/y/z/", true, "X\\Y\\Z"},
      {"C:::\\a", false, "C:\\a"},
      {"C:\\\\a//b\\\\\\", false, "C:\\a\\b"},
      {"\\\\\\", false, "\\"},
      {"/", false, "\\"},
      {"C:\\", false, "C:\\"},  // a root stays a root
      {"C:\\\\//", false, "C:\\"},
      {"C:", false, "C:"},
      {"", false, ""},
      {"a\\.\\b", false, "a\\b"},
      {".\\a", false, "a"},
      {"a\\.", false, "a"},
      {".", false, ""},
      {"a\\b\\..\\c", false, "a\\c"},
      {"a\\b\\..", false, "a"},
      {"a\\..\\..\\b", false, "..\\b"},
      {"..\\..\\a", false, "..\\..\\a"},
      {"\\..\\a", false, "\\..\\a"},
      {"C:\\a\\..", false, "C:\\"},
      {"C:a\\..\\b", false, "C:b"},
      {"\\\\server\\share\\.\\x\\..\\y", false, "\\server\\share\\y"},
      {"a\\b\\c\\..\\..\\d\\.\\e", true, "A\\D\\E"},
      {"a.b\\..c\\d..", false, "a.b\\..c\\d.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = c.path;
    text.push_back('\0');  // NormalizePath only shortens; keep the terminator inside the buffer
    inst::NormalizePath(text.data(), c.upper);
    EXPECT_STREQ(text.c_str(), c.expected);
  }
  inst::NormalizePath(nullptr, true);
}

TEST(MakeSearchPattern, PatternsForPaths) {
  TempDir temp;
  temp.Write("file.txt", "x");
  const std::string dir = temp.path().string();
  const std::string file = temp / "file.txt";
  const std::string dirWithSeparator = temp / "";
  struct Case {
    const char* label;
    const char* path;
    std::string expected;
  };
  // Null and empty give "*.*", and "?:" passes through as it is. For a missing path, a missing
  // base becomes "*" and a missing extension ".*". An existing folder named without a separator
  // gains "\\*.*", while an existing file stays as it is, so whether the path exists decides how
  // its last part is read.
  const Case cases[] = {
      {"null", nullptr, "*.*"},
      {"empty", "", "*.*"},
      {"drives", "?:", "?:"},
      {"bare drive", "C:", "C:\\*.*"},
      {"missing base", "C:\\dir\\foo", "C:\\dir\\foo.*"},
      {"missing extension only", "C:\\dir\\.txt", "C:\\dir\\*.txt"},
      {"missing with both", "C:\\dir\\foo.c", "C:\\dir\\foo.c"},
      {"missing folder", "C:\\dir\\", "C:\\dir\\*.*"},
      {"relative", "foo", "foo.*"},
      {"real file", file.c_str(), file},
      {"real folder", dir.c_str(), dir + "\\*.*"},
      {"real folder with separator", dirWithSeparator.c_str(), dirWithSeparator + "*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Take(inst::MakeSearchPattern(c.path)), c.expected);
  }
  FakePlatform fake;
  fake.allocationsLeft = 0;
  EXPECT_EQ(inst::MakeSearchPattern("C:\\dir\\foo"), nullptr);
}

// Sets both access and modification times from local calendar fields. tm_isdst -1 lets mktime
// choose daylight saving, so the stored clock time matches the fields.
void SetLocalTime(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  utimbuf times{std::mktime(&local), std::mktime(&local)};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// The first call with a pattern opens a listing and later calls with null continue it.
// entry.listing is non-null while a listing is open and null once it ends.
TEST(FindDirEntry, ListsARealFolder) {
  TempDir temp;
  temp.Write("b.txt", "hello");
  temp.Write("averyverylongname.text", "");
  fs::create_directory(temp.path() / "sub");
  SetLocalTime(temp / "b.txt", 2001, 2, 3, 4, 5, 6);

  inst::DirEntry entry{};
  std::map<std::string, inst::DirEntry> seen;
  std::string pattern = temp / "*.*";
  for (int result = inst::FindDirEntry(pattern.c_str(), &entry); result == inst::kDirEntryFound;
       result = inst::FindDirEntry(nullptr, &entry)) {
    EXPECT_NE(entry.listing, nullptr);
    seen[entry.name] = entry;
  }
  EXPECT_EQ(entry.listing, nullptr);
  ASSERT_EQ(seen.size(), 3u);  // "." and ".." are passed over
  ASSERT_EQ(seen.count("b.txt"), 1u);
  ASSERT_EQ(seen.count("sub"), 1u);
  ASSERT_EQ(seen.count("averyverylong"), 1u);  // a long name without 8.3 form, cut to 13

  const inst::DirEntry& file = seen["b.txt"];
  EXPECT_EQ(file.attributes, 0x20);
  EXPECT_EQ(file.size, 5u);
  // The date and time use the FAT layout: years since 1980 shifted left 9, the month left 5, then
  // the day; and hours left 11, minutes left 5, then seconds halved. So 2001 stores 21, and 6
  // seconds stores 3.
  EXPECT_EQ(file.date, (21 << 9) | (2 << 5) | 3);
  EXPECT_EQ(file.time, (4 << 11) | (5 << 5) | 3);
  EXPECT_EQ(file.mode, 0u);
  // The name is padded to 13 characters and the size right-aligned in 7, followed by two spaces,
  // then month-day-year and hours:minutes. The year is counted from 1900: stored 21 plus 80 gives
  // 101.
  EXPECT_EQ(Take(inst::FormatDirEntry(file)), "b.txt              5  02-03-101 04:05");
  EXPECT_EQ(seen["sub"].attributes, 0x10);
  // A folder lists as its name and a backslash only, with no size or date.
  EXPECT_EQ(Take(inst::FormatDirEntry(seen["sub"])), "sub\\");

  // Past the end, and a pattern that matches nothing.
  EXPECT_EQ(inst::FindDirEntry(nullptr, &entry), inst::kDirEntryEnd);
  EXPECT_EQ(inst::FindDirEntry((temp / "*.none").c_str(), &entry), inst::kDirEntryEnd);
  EXPECT_EQ(inst::FindDirEntry((temp / "missing\\*.*").c_str(), &entry), inst::kDirEntryEnd);

  // As on Windows, names match in any letter case.
  ASSERT_EQ(inst::FindDirEntry((temp / "B.TXT").c_str(), &entry), inst::kDirEntryFound);
  EXPECT_STREQ(entry.name, "b.txt");
  // A pattern without wildcards matches the one entry, and the next call reports the end.
  EXPECT_EQ(inst::FindDirEntry(nullptr, &entry), inst::kDirEntryEnd);

  // A new pattern while a listing is open closes the old one first.
  ASSERT_EQ(inst::FindDirEntry(pattern.c_str(), &entry), inst::kDirEntryFound);
  ASSERT_EQ(inst::FindDirEntry((temp / "sub").c_str(), &entry), inst::kDirEntryFound);
  EXPECT_STREQ(entry.name, "sub");
  EXPECT_EQ(inst::FindDirEntry(nullptr, &entry), inst::kDirEntryEnd);
}

// Here the drive enumeration finds no drive: mode holds ':', the next call repeats the same
// answer, and no listing is left open.
TEST(FindDirEntry, DriveEnumerationFindsNoDrive) {
  inst::DirEntry entry{};
  EXPECT_EQ(inst::FindDirEntry("?:", &entry), inst::kDirEntryNoDrive);
  EXPECT_EQ(entry.mode, static_cast<uint32_t>(':'));
  EXPECT_EQ(inst::FindDirEntry(nullptr, &entry), inst::kDirEntryNoDrive);
  EXPECT_EQ(Take(inst::FormatDirEntry(entry)), entry.name);  // the drive name as it is
  EXPECT_EQ(entry.listing, nullptr);
}

// The steered listing gives both names. The short one is taken when present, the attributes keep
// only their low byte (0x121 gives 0x21), and only the low 32 bits of the size remain (0x100000005
// gives 5). Reaching the end closes the platform listing exactly once and clears entry.listing.
TEST(FindDirEntry, ShortNamesWinOverLongOnes) {
  FakePlatform fake;
  fake.table.ListFirst = [](const char*, inst::FoundFile* found) {
    *found = inst::FoundFile{};
    found->attributes = 0x121;  // the high bits stay out of the attribute byte
    found->size = 0x100000005ull;
    std::strcpy(found->shortName, "AVERYV~1.TEX");
    std::strcpy(found->longName, "averyverylongname.text");
    // A static gives a lasting non-null address to return as the listing handle.
    static int token;
    return reinterpret_cast<inst::PlatformFind*>(&token);
  };
  fake.table.ListNext = [](inst::PlatformFind*, inst::FoundFile*) { return false; };
  // Static so the captureless close lambda can count calls.
  static int closed;
  closed = 0;
  fake.table.ListClose = [](inst::PlatformFind*) { ++closed; };
  inst::DirEntry entry{};
  ASSERT_EQ(inst::FindDirEntry("C:\\*.*", &entry), inst::kDirEntryFound);
  EXPECT_STREQ(entry.name, "AVERYV~1.TEX");
  EXPECT_EQ(entry.attributes, 0x21);
  EXPECT_EQ(entry.size, 5u);
  EXPECT_EQ(inst::FindDirEntry(nullptr, &entry), inst::kDirEntryEnd);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(entry.listing, nullptr);
}

// 1999 stores 19 and prints 99, and 2000 prints 100, since the printed year is the stored value
// plus 80. A size of ten digits overflows the 7-wide field and pushes the date right instead of
// cutting digits.
TEST(FormatDirEntry, ListingLines) {
  inst::DirEntry entry{};
  std::strcpy(entry.name, "SETUP.EXE");
  entry.size = 123456;
  entry.date = (19 << 9) | (12 << 5) | 31;  // 1999-12-31
  entry.time = (23 << 11) | (59 << 5) | 29;
  EXPECT_EQ(Take(inst::FormatDirEntry(entry)), "SETUP.EXE     123456  12-31-99 23:59");
  entry.date = (20 << 9) | (1 << 5) | 1;  // 2000-01-01
  entry.time = 0;
  EXPECT_EQ(Take(inst::FormatDirEntry(entry)), "SETUP.EXE     123456  01-01-100 00:00");
  entry.size = 3000000000u;  // sizes of 2 GiB and more stay positive
  EXPECT_EQ(Take(inst::FormatDirEntry(entry)), "SETUP.EXE    3000000000  01-01-100 00:00");
  // Any attributes that include the folder bit 0x10 print as the name and a backslash, whatever
  // the size and date.
  entry.attributes = 0x11;
  EXPECT_EQ(Take(inst::FormatDirEntry(entry)), "SETUP.EXE\\");
}

// Changes the current folder for one scope.
class CurrentFolder {
 public:
  // The destructor restores the previous folder even when an assertion inside the scope ends the
  // test early.
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// GetCurrentFolder returns a 259-character folder in full and null for a 260-character one.
TEST(GetCurrentFolder, TextsOf259CharactersFitAnd260DoNot) {
  TempDir temp;
  fs::path folder = fs::canonical(temp.path());
  // Grow the folder chain to exactly 259 characters.
  while (folder.string().size() < 259) {
    // Each step appends a separator and up to 100 'd' characters, so "missing" is the room left
    // after that separator.
    size_t missing = 259 - folder.string().size() - 1;  // one for the separator
    if (missing == 0) missing = 1;                     // cannot happen with a '/' per step, kept safe
    folder /= std::string(std::min<size_t>(missing, 100), 'd');
  }
  ASSERT_EQ(folder.string().size(), 259u);
  fs::create_directories(folder);
  {
    CurrentFolder inside(folder);
    EXPECT_EQ(Take(inst::GetCurrentFolder()), folder.string());
  }
  // A sibling with the same parent and one more character in its name gives exactly 260
  // characters.
  fs::path longer = folder.parent_path() / (folder.filename().string() + "e");
  ASSERT_EQ(longer.string().size(), 260u);
  fs::create_directories(longer);
  {
    CurrentFolder inside(longer);
    EXPECT_EQ(inst::GetCurrentFolder(), nullptr);
  }
}

// Removal runs from the deepest folder up, after the final separator is dropped. It never removes
// the root or the drive, and it stops at the first component, leaving the text ending there.
TEST(RemoveDirectoryPath, RemovesUpToTheFirstComponentButNeverTheRoot) {
  FakePlatform fake;
  SteeredFileSystem steered(fake);
  struct Case {
    const char* path;
    std::vector<std::string> removed;
    const char* left;
  };
  const Case cases[] = {
      {"C:\\a\\b\\c\\", {"C:\\a\\b\\c", "C:\\a\\b", "C:\\a"}, "C:\\a"},
      {"C:/a", {"C:/a"}, "C:/a"},
      {"\\a\\b", {"\\a\\b", "\\a"}, "\\a"},
      {"a/b", {"a/b", "a"}, "a"},
      {"C:a\\b", {"C:a\\b", "C:a"}, "C:a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    steered.removed.clear();
    std::string text = c.path;
    EXPECT_TRUE(inst::RemoveDirectoryPath(text.data()));
    EXPECT_EQ(steered.removed, c.removed);
    EXPECT_STREQ(text.c_str(), c.left);
  }
  // A null path gives false.
  EXPECT_FALSE(inst::RemoveDirectoryPath(nullptr));
}

// Here "a" still holds keep.txt, so removing it fails: "c" and "b" are gone, the call returns
// false, and the text is left ending at "a".
TEST(RemoveDirectoryPath, AParentWithOtherEntriesEndsItWithFalse) {
  TempDir temp;
  fs::create_directories(temp.path() / "a" / "b" / "c");
  temp.Write("a/keep.txt", "x");
  std::string text = temp / "a/b/c/";
  EXPECT_FALSE(inst::RemoveDirectoryPath(text.data()));
  EXPECT_FALSE(fs::exists(temp.path() / "a" / "b"));
  EXPECT_TRUE(fs::exists(temp.path() / "a" / "keep.txt"));
  EXPECT_STREQ(text.c_str(), (temp / "a").c_str());
}

// The drive number picks the letter (3 gives "C:\\", 1 gives "A:\\"). The result is sectors times
// bytes times clusters, capped at 0xFFFFFFFF: 8*512*1000 gives 4096000, 2*1*2147483647 gives
// 4294967294, which just fits, and 64*512*131072 is 2^32, so it is capped. A refused query gives
// 0.
TEST(GetDiskFreeBytes, ProductCappedAt32Bits) {
  FakePlatform fake;
  SteeredFileSystem steered(fake);
  struct Case {
    uint32_t sectors, bytes, clusters;
    uint32_t expected;
  };
  const Case cases[] = {
      {8, 512, 1000, 4096000u},
      {2, 1, 2147483647u, 4294967294u},
      {64, 512, 131072, 0xFFFFFFFFu},  // exactly 4 GiB
      {64, 4096, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {8, 512, 0, 0u},
  };
  steered.freeSpaceKnown = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sectors << "*" << c.bytes << "*" << c.clusters);
    steered.sectors = c.sectors;
    steered.bytes = c.bytes;
    steered.clusters = c.clusters;
    EXPECT_EQ(inst::GetDiskFreeBytes(3), c.expected);
    EXPECT_EQ(steered.freeSpaceRoot, "C:\\");
  }
  steered.freeSpaceKnown = false;
  EXPECT_EQ(inst::GetDiskFreeBytes(1), 0u);
  EXPECT_EQ(steered.freeSpaceRoot, "A:\\");
}

TEST(GetDiskFreeBytes, AMissingDriveAnswersZero) {
  // No FakePlatform is built here, so the query goes to the real platform calls.
  EXPECT_EQ(inst::GetDiskFreeBytes(26), 0u);  // no "Z:\" on this system
}

}  // namespace
