// The uninstall on real folders (drive C: mapped to a temporary folder): what
// each record line removes, keeps or passes over, shared DLL counts, hostile
// lines, and a failure that keeps the record for another run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/uninstall.h"
#include "engine/uninstall_record.h"
#include "format/crc16.h"
#include "platform/file_time.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kHklm = 0x80000002;
constexpr char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KESTO";
constexpr int64_t kInstalledAt = 1700000000;
constexpr char kSelf[] = "C:\\App\\uninstall.exe";
constexpr char kRecordPath[] = "C:\\App\\install.rec";

class Uninstall : public ::testing::Test {
 protected:
  Uninstall() {
    fs::create_directories(temp.path() / "c");
    inst::MapPosixDrive('C', (temp.path() / "c").c_str());
    lines = "V 1\nP id KESTO\nP name KESTO SDK\nP scope machine\n";
  }
  ~Uninstall() override {
    inst::FreeUninstallRecord(&record);
    inst::FreeUninstallResult(&result);
    inst::MapPosixDrive('C', nullptr);
  }

  // The host path of a path on C:.
  fs::path Host(const std::string& windowsPath) const {
    std::string rest = windowsPath.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return temp.path() / "c" / rest;
  }

  void MakeFile(const std::string& path, const std::string& bytes, int64_t time = kInstalledAt) {
    fs::create_directories(Host(path).parent_path());
    temp.Write(fs::relative(Host(path), temp.path()).string(), bytes);
    const utimbuf times{static_cast<time_t>(time), static_cast<time_t>(time)};
    utime(Host(path).c_str(), &times);
  }

  // Installs a file and records it as written.
  void Installed(const std::string& path, const std::string& bytes) {
    MakeFile(path, bytes);
    uint8_t* table = inst::MakeCrc16Table();
    const uint16_t crc = inst::Crc16Update(table, 0, bytes.data(), bytes.size());
    std::free(table);
    Line(inst::RecordKind::kFile, path, bytes.size(), inst::FileTimeOfSeconds(kInstalledAt), crc);
  }

  void Line(inst::RecordKind kind, const std::string& text, uint64_t size = 0, uint64_t time = 0,
            uint16_t crc = 0) {
    char line[600];
    ASSERT_GT(inst::FormatRecordLine({kind, size, time, crc, text.c_str()}, line, sizeof line), 0u) << text;
    lines += line;
  }

  // Writes the record (as the installer's text files are: CR LF) and runs the uninstall.
  void Run() {
    std::string onDisk;
    for (char c : lines) onDisk += c == '\n' ? std::string("\r\n") : std::string(1, c);
    MakeFile(kRecordPath, onDisk);
    inst::FreeUninstallRecord(&record);
    inst::FreeUninstallResult(&result);
    ASSERT_TRUE(inst::ReadUninstallRecord(kRecordPath, &record));
    inst::RemoveRecordedItems(record, kRecordPath, kSelf, &result);
  }

  // Until the next call: removing the file at path fails, as for a file in
  // use; null makes every removal work again.
  void Busy(const char* path) {
    busyPath = path ? path : "";
    busyTable = fake.table;
    busyTable.RemoveFile = [](const char* name) {
      return std::string(name) != busyPath && inst::PosixPlatform()->RemoveFile(name);
    };
    inst::SetPlatform(path ? &busyTable : &fake.table);
  }

  // A value's name as the fake registry keeps it.
  static std::string ValueName(const std::string& name) { return FakePlatform::KeyName(0, name).substr(9); }

  static std::vector<std::string> Texts(const inst::PathList& list) {
    return std::vector<std::string>(list.at, list.at + list.count);
  }

  TempDir temp;
  FakePlatform fake;
  inst::Platform busyTable{};
  static inline std::string busyPath;
  std::string lines;
  inst::UninstallRecord record{};
  inst::UninstallResult result{};
};

TEST_F(Uninstall, RemovesUnchangedFilesAndKeepsChangedOnesByName) {
  enum Change { kNone, kSize, kTime, kBytes, kGone, kReadOnly, kFolderInstead };
  struct Case {
    const char* path;
    Change change;
    bool removed;  // else it stays (kept when changed, passed over when gone)
    bool named;    // named as kept
  };
  const Case cases[] = {
      {"C:\\App\\same.txt", kNone, true, false},
      {"C:\\App\\Sub\\deep.txt", kNone, true, false},
      {"C:\\App\\readonly.txt", kReadOnly, true, false},
      {"C:\\App\\grown.txt", kSize, false, true},
      {"C:\\App\\touched.txt", kTime, false, true},
      {"C:\\App\\edited.txt", kBytes, false, true},  // same size and time: the CRC tells
      {"C:\\App\\gone.txt", kGone, false, false},
      {"C:\\App\\folder.txt", kFolderInstead, false, false},
  };
  Line(inst::RecordKind::kFolder, "C:\\App");
  Line(inst::RecordKind::kFolder, "C:\\App\\Sub");
  Line(inst::RecordKind::kFolder, "C:\\App\\Empty");
  fs::create_directories(Host("C:\\App\\Empty"));
  Line(inst::RecordKind::kUninstaller, kSelf);
  MakeFile(kSelf, "MZ");
  for (const Case& c : cases) Installed(c.path, std::string("contents of ") + c.path);
  Line(inst::RecordKind::kAppended, "C:\\App\\install.ini");
  MakeFile("C:\\App\\install.ini", "desktop.program.group=DRAV Imaging\r\n");
  Line(inst::RecordKind::kShortcut, "C:\\Menu\\KESTO Notes.lnk");
  MakeFile("C:\\Menu\\KESTO Notes.lnk", "L");
  Line(inst::RecordKind::kFolder, "C:\\Menu");
  Line(inst::RecordKind::kRegistryKey, std::string("HKLM ") + kUninstallKey);
  fake.AddKey(kHklm, kUninstallKey);
  for (const Case& c : cases) {
    const std::string original = std::string("contents of ") + c.path;
    switch (c.change) {
      case kSize: MakeFile(c.path, original + " and more"); break;
      case kTime: MakeFile(c.path, original, kInstalledAt + 2); break;
      case kBytes: MakeFile(c.path, "CONTENTS" + original.substr(8)); break;
      case kGone: fs::remove(Host(c.path)); break;
      case kReadOnly: chmod(Host(c.path).c_str(), 0444); break;
      case kFolderInstead: fs::remove(Host(c.path)); fs::create_directories(Host(c.path)); break;
      case kNone: break;
    }
  }
  // A file of the user's in a folder the installation made.
  MakeFile("C:\\App\\Sub\\mine.txt", "the user's own");

  Run();

  std::vector<std::string> named;
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(Host(c.path)), !c.removed && c.change != kGone) << c.path;
    if (c.named) named.insert(named.begin(), c.path);  // newest first
  }
  EXPECT_EQ(Texts(result.kept), named);
  EXPECT_EQ(result.failed.count, 0u);
  EXPECT_EQ(temp.Read("c/App/Sub/mine.txt"), std::vector<unsigned char>({'t', 'h', 'e', ' ', 'u', 's', 'e', 'r',
                                                                          '\'', 's', ' ', 'o', 'w', 'n'}));
  EXPECT_FALSE(fs::exists(Host("C:\\App\\install.ini")));
  EXPECT_FALSE(fs::exists(Host("C:\\Menu")));
  EXPECT_FALSE(fs::exists(Host("C:\\App\\Empty")));
  EXPECT_FALSE(fs::exists(Host(kRecordPath)));
  // The running uninstaller is left to the shell, with the folders it keeps.
  EXPECT_TRUE(result.selfLeft);
  EXPECT_TRUE(fs::exists(Host(kSelf)));
  EXPECT_EQ(Texts(result.foldersLeft), (std::vector<std::string>{"C:\\App\\Sub", "C:\\App"}));
  EXPECT_FALSE(fake.HasKey(kHklm, kUninstallKey));
}

TEST_F(Uninstall, ASharedDllGoesOnlyWhenItsCountReachesZero) {
  // Without its F line (a record compacted before file lines were kept
  // beside counts, or a tampered line naming any file) only the count
  // vouches for the file: it goes only when its last count is released.
  struct Case {
    const char* path;
    bool fileLine;
    int count;  // before; 0: no value
    bool fileStays;
    int countAfter;  // 0: the value is gone
  };
  const Case cases[] = {
      {"C:\\Windows\\System32\\twice.dll", true, 2, true, 1},
      {"C:\\Windows\\System32\\once.dll", true, 1, false, 0},
      {"C:\\Windows\\System32\\uncounted.dll", true, 0, false, 0},
      {"C:\\Windows\\System32\\twice-alone.dll", false, 2, true, 1},
      {"C:\\Windows\\System32\\once-alone.dll", false, 1, false, 0},
      {"C:\\Windows\\System32\\uncounted-alone.dll", false, 0, true, 0},
      {"C:\\Users\\Pat\\thesis.doc", false, 0, true, 0},
  };
  fake.AddKey(kHklm, kSharedDlls);
  for (const Case& c : cases) {
    if (c.fileLine) {
      Installed(c.path, "a library");
    } else {
      MakeFile(c.path, "not checked");
    }
    Line(inst::RecordKind::kSharedDll, c.path);
    if (c.count > 0) {
      const uint32_t count = static_cast<uint32_t>(c.count);
      fake.registry[FakePlatform::KeyName(kHklm, kSharedDlls)][ValueName(c.path)] = {
          inst::kRegistryDword, std::string(reinterpret_cast<const char*>(&count), sizeof count)};
    }
  }
  Run();
  const auto& values = fake.registry[FakePlatform::KeyName(kHklm, kSharedDlls)];
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(Host(c.path)), c.fileStays) << c.path;
    const auto value = values.find(ValueName(c.path));
    if (c.countAfter == 0) {
      EXPECT_EQ(value, values.end()) << c.path;
    } else {
      ASSERT_NE(value, values.end()) << c.path;
      uint32_t count = 0;
      std::memcpy(&count, value->second.data.data(), sizeof count);
      EXPECT_EQ(count, static_cast<uint32_t>(c.countAfter)) << c.path;
    }
  }
  EXPECT_EQ(result.kept.count, 0u);  // a DLL still counted is not the user's change
  EXPECT_EQ(result.failed.count, 0u);
}

TEST_F(Uninstall, ASharedDllCountIsReleasedWhateverTheScope) {
  // The installer counts a system-folder DLL in the machine's SharedDLLs
  // even when the rest went to the user's scope; the uninstall must release
  // that count rather than delete a DLL another program still counts.
  lines = "V 1\nP id KESTO\nP scope user\n";
  const std::string dll = "C:\\Windows\\System32\\twice.dll";
  Installed(dll, "a library");
  Line(inst::RecordKind::kSharedDll, dll);
  const uint32_t two = 2;
  fake.AddKey(kHklm, kSharedDlls);
  auto& values = fake.registry[FakePlatform::KeyName(kHklm, kSharedDlls)];
  values[ValueName(dll)] = {inst::kRegistryDword, std::string(reinterpret_cast<const char*>(&two), sizeof two)};
  Run();
  EXPECT_TRUE(fs::exists(Host(dll)));
  ASSERT_NE(values.find(ValueName(dll)), values.end());
  uint32_t count = 0;
  std::memcpy(&count, values[ValueName(dll)].data.data(), sizeof count);
  EXPECT_EQ(count, 1u);
}

TEST_F(Uninstall, ARunThatFailsLeavesTheSharedDllCountsForTheNextRun) {
  // Another program counts the DLL too (2). A run that cannot remove
  // everything keeps the record for another run; had it released the count,
  // that run would release it again and take the other program's DLL.
  const std::string dll = "C:\\Windows\\System32\\twice.dll";
  Installed(dll, "a library");
  Line(inst::RecordKind::kSharedDll, dll);
  Installed("C:\\App\\busy.txt", "in use");
  const uint32_t two = 2;
  fake.AddKey(kHklm, kSharedDlls);
  auto& values = fake.registry[FakePlatform::KeyName(kHklm, kSharedDlls)];
  values[ValueName(dll)] = {inst::kRegistryDword, std::string(reinterpret_cast<const char*>(&two), sizeof two)};
  const auto count = [&] {
    uint32_t n = 0;
    const auto value = values.find(ValueName(dll));
    if (value != values.end()) std::memcpy(&n, value->second.data.data(), sizeof n);
    return n;
  };
  Busy("C:\\App\\busy.txt");
  Run();
  EXPECT_EQ(Texts(result.failed), std::vector<std::string>{"C:\\App\\busy.txt"});
  EXPECT_EQ(count(), 2u);
  EXPECT_TRUE(fs::exists(Host(dll)));
  Busy(nullptr);

  Run();
  EXPECT_EQ(result.failed.count, 0u);
  EXPECT_EQ(count(), 1u);
  EXPECT_TRUE(fs::exists(Host(dll)));
  EXPECT_FALSE(fs::exists(Host("C:\\App\\busy.txt")));
}

TEST_F(Uninstall, HostileLinesActOnNothingBeyondWhatTheyName) {
  // Outside every recorded folder: a file the record names exactly (with its
  // check) goes, and nothing beside it.
  Installed("C:\\Data\\named.bin", "named");
  MakeFile("C:\\Data\\beside.bin", "beside");
  // Lines that would reach elsewhere are refused by the reader or by kind.
  lines += "F 5 0 0 ..\\Data\\beside.bin\n";
  lines += "D App\n";
  lines += "D C:\\App\\..\\Data\n";
  lines += "A C:\\Data\\NUL\n";
  lines += "Q some future kind\n";
  Line(inst::RecordKind::kAppended, "C:\\Data\\beside.bin");   // not install.ini
  Line(inst::RecordKind::kShortcut, "C:\\Data\\beside.bin");   // not a shortcut
  Line(inst::RecordKind::kUninstaller, "C:\\Data\\beside.bin");  // not the uninstaller
  Line(inst::RecordKind::kFolder, "C:\\Data");                 // not empty
  Line(inst::RecordKind::kRegistryKey, "HKLM Software\\Other");  // not an Uninstall key
  Line(inst::RecordKind::kRegistryKey, std::string("HKLM ") + kUninstallKey + "\\Deeper");
  fake.AddKey(kHklm, "Software\\Other");
  fake.AddKey(kHklm, std::string(kUninstallKey) + "\\Deeper");

  Run();

  EXPECT_EQ(record.passedOver, 4);
  EXPECT_FALSE(fs::exists(Host("C:\\Data\\named.bin")));
  EXPECT_TRUE(fs::exists(Host("C:\\Data\\beside.bin")));
  EXPECT_TRUE(fs::exists(Host("C:\\Data")));
  EXPECT_TRUE(fake.HasKey(kHklm, "Software\\Other"));
  EXPECT_TRUE(fake.HasKey(kHklm, std::string(kUninstallKey) + "\\Deeper"));
  EXPECT_FALSE(result.selfLeft);
}

TEST_F(Uninstall, AProductKeyWithASlashInItsNameIsRemoved) {
  // A product named "AC/DC Tools" without a product_id: '/' is part of the key's name.
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AC/DC Tools";
  Line(inst::RecordKind::kRegistryKey, "HKLM " + key);
  fake.AddKey(kHklm, key);

  Run();

  EXPECT_EQ(record.passedOver, 0);
  EXPECT_FALSE(fake.HasKey(kHklm, key));
}

TEST_F(Uninstall, WhatCouldNotBeRemovedKeepsTheRecordTheUninstallerAndTheKey) {
  Line(inst::RecordKind::kFolder, "C:\\App");
  Line(inst::RecordKind::kUninstaller, kSelf);
  MakeFile(kSelf, "MZ");
  Installed("C:\\App\\busy.dll", "in use");
  Installed("C:\\App\\free.txt", "free");
  Line(inst::RecordKind::kRegistryKey, std::string("HKLM ") + kUninstallKey);
  fake.AddKey(kHklm, kUninstallKey);
  Busy("C:\\App\\busy.dll");

  Run();

  EXPECT_EQ(Texts(result.failed), std::vector<std::string>{"C:\\App\\busy.dll"});
  EXPECT_FALSE(fs::exists(Host("C:\\App\\free.txt")));
  EXPECT_TRUE(fs::exists(Host(kRecordPath)));
  EXPECT_FALSE(result.selfLeft);
  EXPECT_TRUE(fake.HasKey(kHklm, kUninstallKey));
  Busy(nullptr);

  // Run again once the file is free: what went before is passed over.
  Run();
  EXPECT_EQ(result.failed.count, 0u);
  EXPECT_FALSE(fs::exists(Host("C:\\App\\busy.dll")));
  EXPECT_TRUE(result.selfLeft);
  EXPECT_FALSE(fake.HasKey(kHklm, kUninstallKey));
}

TEST_F(Uninstall, ReadsTheProductAndRefusesAFileThatIsNoRecord) {
  lines += "P caption KESTO Setup\nP version 5.1\n";
  Run();
  EXPECT_STREQ(record.id, "KESTO");
  EXPECT_STREQ(record.name, "KESTO SDK");
  EXPECT_STREQ(record.caption, "KESTO Setup");
  EXPECT_STREQ(record.version, "5.1");
  EXPECT_TRUE(record.machine);

  inst::FreeUninstallRecord(&record);
  // Refused, the record owns nothing (its text was read, and is freed).
  for (const char* bytes : {"", "desktop.program.group=DRAV Imaging\r\n", "V 2\r\n", "P id X\r\nV 1\r\n"}) {
    MakeFile(kRecordPath, bytes);
    EXPECT_FALSE(inst::ReadUninstallRecord(kRecordPath, &record)) << bytes;
    EXPECT_EQ(record.text, nullptr) << bytes;
    EXPECT_EQ(record.items, nullptr) << bytes;
    EXPECT_STREQ(record.name, "");
  }
  EXPECT_FALSE(inst::ReadUninstallRecord("C:\\App\\none.rec", &record));
}

TEST_F(Uninstall, ALineWithAZeroByteIsPassedOverAndTheLinesAfterItAreRead) {
  // What precedes the zeros names another shortcut than the one installed;
  // the file after the damaged line is still the installation's.
  MakeFile("C:\\Menu\\KESTO.lnk", "L");
  lines += std::string("S C:\\Menu\\KESTO.lnk") + std::string(4, '\0') + "\n";
  Installed("C:\\App\\after.txt", "after the zeros");
  Run();
  EXPECT_EQ(record.passedOver, 1);
  EXPECT_EQ(record.count, 1u);
  EXPECT_TRUE(fs::exists(Host("C:\\Menu\\KESTO.lnk")));
  EXPECT_FALSE(fs::exists(Host("C:\\App\\after.txt")));
  EXPECT_EQ(result.failed.count, 0u);
}

}  // namespace

namespace {

TEST(UninstallResultText, NamesKeptOrFailedFilesUpToTheLimit) {
  inst::UninstallResult result{};
  std::vector<const char*> kept;
  std::vector<const char*> failed;
  auto set = [&]() {
    result.kept = {kept.data(), kept.size()};
    result.failed = {failed.data(), failed.size()};
  };
  auto text = [&]() {
    char* made = inst::DescribeUninstallResult("KESTO SDK", result);
    std::string copy = made;
    std::free(made);
    return copy;
  };
  set();
  EXPECT_EQ(text(), "KESTO SDK was removed from this computer.");
  kept = {"C:\\App\\a.txt", "C:\\App\\b.txt"};
  set();
  EXPECT_EQ(text(),
            "KESTO SDK was removed from this computer.\n\nThese files were changed after the installation and were "
            "kept:\nC:\\App\\a.txt\nC:\\App\\b.txt");
  failed = {"C:\\App\\busy.dll"};
  set();
  EXPECT_EQ(text(),
            "KESTO SDK could not be removed completely. These could not be removed:\nC:\\App\\busy.dll\n\n"
            "Close the programs that use them and run the uninstall again.");
  failed.clear();
  std::vector<std::string> names;
  for (size_t i = 0; i < inst::kNamesShown + 2; ++i) names.push_back("C:\\App\\" + std::to_string(i) + ".txt");
  kept.clear();
  for (const std::string& name : names) kept.push_back(name.c_str());
  set();
  const std::string many = text();
  EXPECT_NE(many.find("\\9.txt\n... and 2 more (the log names them all)"), std::string::npos) << many;
  EXPECT_EQ(many.find("\\10.txt"), std::string::npos);
}

}  // namespace
