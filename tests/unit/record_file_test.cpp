// The record of what was installed, as the extraction writes it on real
// files (drive C: mapped to a temporary folder): after a finished run, after
// a failed one, after a reinstall; the shared-DLL counts, the uninstaller
// copy, and the Uninstall key at completion.
#include "engine/record_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "core/log.h"
#include "engine/extract.h"
#include "engine/payload_reader.h"
#include "engine/registration.h"
#include "engine/uninstall_record.h"
#include "platform/file_time.h"
#include "platform/platform.h"
#include "support/distribution_fixture.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

// Root handles for FakePlatform::KeyName; RegisterInstallation writes under the machine one for
// the all-users shortcut scope and under the current-user one for the user scope, as
// CompletionWritesTheUninstallKeyForTheScope checks.
constexpr uint32_t kHklm = 0x80000002;
constexpr uint32_t kHkcu = 0x80000001;
// Each value under this key is named by a DLL path in capitals and holds the 4-byte count that
// Count reads.
constexpr char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The Uninstall subkey RegisterInstallation writes for the fixture's product;
// ANameThatCannotNameAnUninstallKeyIsNotRegistered shows that it depends on Header.ProductName.
constexpr char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KESTO";
// Install stamps every entry with this time, and FileLine formats the same value, so the expected
// F lines match the record byte for byte.
constexpr uint32_t kTime = 1700000000;  // the entries' time

// No terminator is added, so the size in a file's F line is just the string length.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The fake registry keeps value names in capitals.
std::string Upper(std::string text) {
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Each test starts from a fresh g_install with drive C: mapped to a temporary folder. Folder 0
// (C:\Kesto\sdk) takes install.rec and uninstall.exe. An entry whose fourth field is 1 goes to
// folder 1 (system32), which is where the shared DLLs go.
class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the global install state so that folders, flags or an open payload cannot carry over
    // from an earlier test.
    inst::g_install = inst::InstallState{};
    inst::MapPosixDrive('C', drive.path().c_str());
    std::strcpy(inst::g_install.DestFolders[0], "C:\\Kesto\\sdk");
    std::strcpy(inst::g_install.DestFolders[1], "C:\\Windows\\system32");
    std::strcpy(inst::g_install.SystemFolder, "C:\\Windows\\System32");
    // Both components are selected; WithoutFolder0NothingIsRecordedNorRegistered clears index 0 to
    // show that the record depends on it.
    inst::g_install.ComponentSelected[0] = inst::g_install.ComponentSelected[1] = 1;
    inst::g_install.ExpressMode = 1;
    fs::create_directories(drive.path() / "Windows/system32");
    source.Write("setup.exe", "MZ-stub-image|distribution follows");
    stubPath = source / "setup.exe";
    // The uninstaller is the first 13 bytes of setup.exe, that is "MZ-stub-image", which is what
    // uninstall.exe holds after a run.
    inst::SetUninstallerSource(stubPath.c_str(), 13);
  }
  void TearDown() override {
    // The payload handle is closed before the drive is unmapped. The uninstaller source and the
    // mapping are cleared so that the next test starts without them.
    Close();
    inst::SetUninstallerSource(nullptr, 0);
    inst::MapPosixDrive('C', nullptr);
  }
  void Close() {
    // Nulling the handle lets Close run twice, from Install and from TearDown, without closing the
    // same file again.
    if (inst::g_install.ProgramFile != nullptr) inst::Sys().Close(inst::g_install.ProgramFile);
    inst::g_install.ProgramFile = nullptr;
  }
  // Runs an extraction of entries with the installer's options; "" when it
  // finished, else the text of the box that ended it.
  std::string Install(std::vector<fixture::Entry> entries, int damaged = -1) {
    // Builds and runs one distribution. For damaged >= 0, it flips the low bit of that entry's
    // stored content CRC and reseals its record, so the run writes the earlier entries and then
    // ends at that one.
    for (fixture::Entry& entry : entries) entry.fileTime = kTime;
    fixture::Distribution d = fixture::Build(entries);
    if (damaged >= 0) {
      d.payload[d.recordAt[damaged] + inst::entry_offset::kContentCrc] ^= 1;
      fixture::Reseal(d.payload, d.recordAt[damaged]);
    }
    Close();
    // The previous payload is closed and the reader reset so that a second Install in one test
    // reads its new payload from the start.
    inst::ResetPayloadReader();
    inst::g_install.Header = d.header;
    source.Write("payload.bin", d.payload);
    inst::g_install.ProgramFile = inst::Sys().OpenRead((source / "payload.bin").c_str());
    inst::ExtractOptions options{};
    // KeepRecord is what makes the extraction write install.rec into folder 0.
    options.KeepRecord = true;
    try {
      inst::ExtractFiles(options);
      return "";
    } catch (const ProcessEnded&) {
      // The fake ends the process by throwing. The last box shown gives the reason, and "(no box)"
      // keeps an ending without a box apart from "", which means success.
      return fake.shown.empty() ? "(no box)" : fake.shown.back().text;
    }
  }
  std::string Read(const std::string& relative) const {
    Bytes bytes = drive.Read(relative);
    return std::string(bytes.begin(), bytes.end());
  }
  std::string RecordText() const { return Read("Kesto/sdk/install.rec"); }
  // The record's F line for a file written by these tests.
  static std::string FileLine(const std::string& path, const std::string& contents) {
    char line[400];
    inst::FormatRecordLine({inst::RecordKind::kFile, contents.size(), inst::FileTimeOfSeconds(kTime),
                            fixture::Crc(Text(contents)), path.c_str()},
                           line, sizeof line);
    std::string text = line;
    return text.substr(0, text.size() - 1) + "\r\n";
  }
  uint32_t Count(const std::string& path) {
    // operator[] creates empty entries in the fake registry when they are missing; a missing
    // value, or one that is not 4 bytes long, counts as 0.
    const auto& value = fake.registry[FakePlatform::KeyName(kHklm, kSharedDlls)][Upper(path)];
    uint32_t count = 0;
    if (value.data.size() == 4) std::memcpy(&count, value.data.data(), 4);
    return count;
  }

  FakePlatform fake;
  TempDir drive;
  TempDir source;
  std::string stubPath;
};

// The lines every record opens with, taken from the fixture's header: a V line, then the P
// properties.
const std::string kHead =
    "V 1\r\nP id KESTO\r\nP name KESTO V3.8\r\nP caption ZAMO(R) Software Installation\r\nP version V3.8\r\n";

TEST_F(RecordFile, AFinishedRunRecordsWhatItMadeAsItWentAndCountsSharedDlls) {
  // old.dll is already there without a count, so the run counts it twice, once for the earlier
  // copy and once for its own; new.dll gets 1.
  drive.Write("Windows/system32/old.dll", "older");  // stood there with no count
  // Makes the SharedDLLs key exist in the fake registry before the run.
  fake.registry[FakePlatform::KeyName(kHklm, kSharedDlls)];
  ASSERT_EQ(Install({{"a.txt", Text("alpha")},
                     {"doc\\b.htm", Text("<b>")},
                     {"new.dll", Text("new"), inst::kMethodStored, 1},
                     {"old.dll", Text("newer"), inst::kMethodStored, 1}}),
            "");
  // Order: the folders the run created, then the uninstaller (X), then the F lines in entry order
  // with the D line for doc just before b.htm, and finally the L lines of the counted DLLs.
  // system32 already existed, so it gets no D line.
  EXPECT_EQ(RecordText(), kHead +
                              "D C:\\Kesto\r\nD C:\\Kesto\\sdk\r\nX C:\\Kesto\\sdk\\uninstall.exe\r\n" +
                              FileLine("C:\\Kesto\\sdk\\a.txt", "alpha") + "D C:\\Kesto\\sdk\\doc\r\n" +
                              FileLine("C:\\Kesto\\sdk\\doc\\b.htm", "<b>") +
                              FileLine("C:\\Windows\\system32\\new.dll", "new") +
                              FileLine("C:\\Windows\\system32\\old.dll", "newer") +
                              "L C:\\Windows\\system32\\old.dll\r\nL C:\\Windows\\system32\\new.dll\r\n");
  EXPECT_EQ(Count("C:\\Windows\\system32\\new.dll"), 1u);
  EXPECT_EQ(Count("C:\\Windows\\system32\\old.dll"), 2u);
  EXPECT_EQ(Read("Kesto/sdk/uninstall.exe"), "MZ-stub-image");
  // A reinstall keeps one record, which the uninstall releases once: the
  // counts stay as they are, for a DLL written again and one carried over.
  ASSERT_EQ(Install({{"new.dll", Text("new"), inst::kMethodStored, 1}}), "");
  EXPECT_EQ(Count("C:\\Windows\\system32\\new.dll"), 1u);
  EXPECT_EQ(Count("C:\\Windows\\system32\\old.dll"), 2u);
  // Another installation (another record) of the same DLL counts it again.
  std::strcpy(inst::g_install.DestFolders[0], "C:\\Other");
  ASSERT_EQ(Install({{"new.dll", Text("new"), inst::kMethodStored, 1}}), "");
  EXPECT_EQ(Count("C:\\Windows\\system32\\new.dll"), 2u);
}

TEST_F(RecordFile, AFailedRunLeavesTheRecordAndTheUninstallerAsTheyWere) {
  ASSERT_EQ(Install({{"a.txt", Text("alpha")}}), "");
  const std::string before = RecordText();
  drive.Write("Kesto/sdk/uninstall.exe", "earlier uninstaller");
  // The log captures each rollback step for the check below.
  ASSERT_TRUE(inst::OpenLog((source / "run.log").c_str()));
  // Entry 2 (e.txt) fails after c.txt and x\d.dll have been written, and the whole run is undone.
  EXPECT_NE(Install({{"c.txt", Text("gamma")}, {"x\\d.dll", Text("delta"), inst::kMethodStored, 1},
                     {"e.txt", Text("epsilon")}},
                    2),
            "");
  inst::CloseLog();
  EXPECT_EQ(RecordText(), before);
  EXPECT_EQ(Read("Kesto/sdk/uninstall.exe"), "earlier uninstaller");
  // Each rollback action is logged, newest first.
  std::string log;
  for (const unsigned char c : source.Read("run.log")) log += static_cast<char>(c);
  std::string actions;
  // 14 is the length of " rolled back: "; each action is the text from there to the line's '\r'.
  for (size_t at = log.find(" rolled back: "); at != std::string::npos; at = log.find(" rolled back: ", at + 1)) {
    actions += log.substr(at + 14, log.find('\r', at) - at - 14) + "|";
  }
  // Newest first: the DLL and the folder x it needed, c.txt, the new uninstaller removed and the
  // earlier one restored, then the same for the record.
  EXPECT_EQ(actions,
            "removed C:\\Windows\\system32\\x\\d.dll|removed folder C:\\Windows\\system32\\x|"
            "removed C:\\Kesto\\sdk\\c.txt|removed C:\\Kesto\\sdk\\uninstall.exe|"
            "restored C:\\Kesto\\sdk\\uninstall.exe|removed C:\\Kesto\\sdk\\install.rec|"
            "restored C:\\Kesto\\sdk\\install.rec|");
  EXPECT_FALSE(fs::exists(drive.path() / "Kesto/sdk/c.txt"));
  // The first run had no DLL, so after the rollback no count is left.
  EXPECT_TRUE(fake.registry[FakePlatform::KeyName(kHklm, kSharedDlls)].empty());
}

// The box text that ends a run when a write comes up short.
const std::string kCantWrite = "Can't write file (err=6).\n\nInstallation terminated.";

TEST_F(RecordFile, ADiskFullAtAnyByteFailsTheRunWithoutTraceOrLeavesAWholeRecord) {
  // A record that misses a file would leave it behind on uninstall: the run
  // either lists every file it put in place or is undone.
  const std::vector<fixture::Entry> entries = {{"a.txt", Text("alpha")}, {"doc\\b.htm", Text("<b>")}};
  ASSERT_EQ(Install(entries), "");
  // The first run measures the bytes a whole install writes; each limit from 0 to that total then
  // cuts the disk off at a different byte.
  const int64_t total = fake.bytesWritten;
  for (int64_t limit = 0; limit <= total; ++limit) {
    SCOPED_TRACE(limit);
    // Removing Kesto makes every run a first run, so a failure must leave nothing behind.
    fs::remove_all(drive.path() / "Kesto");
    fake.writeLimit = limit;
    fake.bytesWritten = 0;
    const std::string ended = Install(entries);
    // The limit is lifted at once so that nothing after this run is cut short.
    fake.writeLimit = -1;
    if (ended.empty()) {
      const std::string record = RecordText();
      EXPECT_NE(record.find(FileLine("C:\\Kesto\\sdk\\a.txt", "alpha")), std::string::npos);
      EXPECT_NE(record.find(FileLine("C:\\Kesto\\sdk\\doc\\b.htm", "<b>")), std::string::npos);
    } else {
      EXPECT_EQ(ended, kCantWrite);
      EXPECT_FALSE(fs::exists(drive.path() / "Kesto"));
    }
  }
}

// A disk that takes every file but the uninstaller (on a real disk the
// space it gave back lets the smaller files in).
inst::PlatformFile* g_uninstallerFile = nullptr;

TEST_F(RecordFile, AnUninstallerThatCannotBeWrittenFailsTheRunWithoutTrace) {
  // The replacement functions are captureless lambdas, so they reach the fake's original functions
  // through statics and remember the uninstaller's handle in a global.
  const auto fakeCreateNew = fake.table.CreateNew;
  const auto fakeWrite = fake.table.Write;
  static decltype(fake.table.CreateNew) s_createNew;
  static decltype(fake.table.Write) s_write;
  s_createNew = fakeCreateNew;
  s_write = fakeWrite;
  fake.table.CreateNew = [](const char* path) {
    inst::PlatformFile* file = s_createNew(path);
    if (std::string(path).ends_with("uninstall.exe")) g_uninstallerFile = file;
    return file;
  };
  fake.table.Write = [](inst::PlatformFile* file, const void* buffer, size_t bytes) {
    // Writes to uninstall.exe report 0 bytes while every other file is written normally.
    return file == g_uninstallerFile ? size_t{0} : s_write(file, buffer, bytes);
  };
  // Installs the altered table; the originals are put back at the end so later tests get the plain
  // fake.
  inst::SetPlatform(&fake.table);
  EXPECT_EQ(Install({{"a.txt", Text("alpha")}}), kCantWrite);
  EXPECT_FALSE(fs::exists(drive.path() / "Kesto"));
  fake.table.CreateNew = fakeCreateNew;
  fake.table.Write = fakeWrite;
  inst::SetPlatform(&fake.table);
  g_uninstallerFile = nullptr;
}

TEST_F(RecordFile, AFirstRunThatFailsLeavesNoRecordNorFolder) {
  // The run ends at b.txt, and there was no earlier record to restore, so the rollback removes the
  // record and every folder the run made.
  EXPECT_NE(Install({{"a.txt", Text("alpha")}, {"b.txt", Text("beta")}}, 1), "");
  EXPECT_FALSE(fs::exists(drive.path() / "Kesto"));
}

TEST_F(RecordFile, WithoutFolder0NothingIsRecordedNorRegistered) {
  // With component 0 off, a.txt is not recorded; new.dll is still written but gets no count, and
  // no Uninstall key is written.
  inst::g_install.ComponentSelected[0] = 0;
  ASSERT_EQ(Install({{"a.txt", Text("alpha")}, {"new.dll", Text("new"), inst::kMethodStored, 1}}), "");
  inst::RegisterInstallation();
  EXPECT_FALSE(fs::exists(drive.path() / "Kesto"));
  EXPECT_TRUE(fs::exists(drive.path() / "Windows/system32/new.dll"));
  EXPECT_TRUE(fake.registry[FakePlatform::KeyName(kHklm, kSharedDlls)].empty());
  EXPECT_FALSE(fake.HasKey(kHklm, kUninstall));
}

TEST_F(RecordFile, WithoutItsUninstallerTheRunIsNotRegistered) {
  // Without a source there is no uninstall.exe, so RegisterInstallation writes no key.
  inst::SetUninstallerSource(nullptr, 0);
  ASSERT_EQ(Install({{"a.txt", Text("alpha")}}), "");
  inst::RegisterInstallation();
  EXPECT_FALSE(fs::exists(drive.path() / "Kesto/sdk/uninstall.exe"));
  EXPECT_FALSE(fake.HasKey(kHklm, kUninstall));
}

TEST_F(RecordFile, AReinstallKeepsOneRecordWithTheNewestLineOfEachItem) {
  ASSERT_EQ(Install({{"a.txt", Text("alpha")}, {"old\\b.txt", Text("beta")}}), "");
  ASSERT_EQ(Install({{"a.txt", Text("alpha, second edition")}, {"c.txt", Text("gamma")}}), "");
  // Items written again (X and a.txt) move to the end with their newest line, items only in the
  // earlier run (old, old\b.txt) stay where they were, and c.txt is added last.
  EXPECT_EQ(RecordText(), kHead + "D C:\\Kesto\r\nD C:\\Kesto\\sdk\r\n" +
                              "D C:\\Kesto\\sdk\\old\r\n" + FileLine("C:\\Kesto\\sdk\\old\\b.txt", "beta") +
                              "X C:\\Kesto\\sdk\\uninstall.exe\r\n" +
                              FileLine("C:\\Kesto\\sdk\\a.txt", "alpha, second edition") +
                              FileLine("C:\\Kesto\\sdk\\c.txt", "gamma"));
}

TEST_F(RecordFile, AReinstallLeavesOutTheEarlierRecordsDamagedLines) {
  ASSERT_EQ(Install({{"a.txt", Text("alpha")}}), "");
  // A killed run's zeros after a name cut short, and a line longer than any
  // record line: neither may come back as a line naming another item.
  std::string earlier = RecordText() + "D C:\\Kesto\\sd" + std::string(3, '\0') + "\r\n" + "D C:\\" +
                        std::string(1100, 'x') + "\r\n" + "D C:\\Kesto\\sdk\\kept\r\n";
  drive.Write("Kesto/sdk/install.rec", earlier);
  ASSERT_EQ(Install({{"b.txt", Text("beta")}}), "");
  const std::string record = RecordText();
  EXPECT_EQ(record.find("D C:\\Kesto\\sd\r\n"), std::string::npos) << record;
  EXPECT_EQ(record.find(std::string(1, '\0')), std::string::npos);
  EXPECT_EQ(record.find("xxx"), std::string::npos);
  EXPECT_NE(record.find("D C:\\Kesto\\sdk\\kept\r\n"), std::string::npos);
  EXPECT_NE(record.find(FileLine("C:\\Kesto\\sdk\\a.txt", "alpha")), std::string::npos);
}

// The uninstaller deletes only a key right below Uninstall: a name with a
// backslash would leave a nested key behind, an empty one would put the
// values on Uninstall itself.
TEST_F(RecordFile, ANameThatCannotNameAnUninstallKeyIsNotRegistered) {
  // A name with a backslash, and an empty name. The fake keeps key names in capitals, hence the
  // search for UNINSTALL. Each pass runs a fresh install before registering.
  for (const char* name : {"ACME\\KESTO", ""}) {
    ASSERT_EQ(Install({{"a.txt", Text("alpha")}}), "");
    std::snprintf(inst::g_install.Header.ProductName, sizeof inst::g_install.Header.ProductName, "%s", name);
    inst::RegisterInstallation();
    for (const auto& [key, values] : fake.registry) {
      EXPECT_EQ(key.find("UNINSTALL"), std::string::npos) << name << ": " << key;
    }
    EXPECT_EQ(RecordText().find("\r\nK "), std::string::npos) << name;
    EXPECT_TRUE(fs::exists(drive.path() / "Kesto/sdk/uninstall.exe")) << name;
  }
}

TEST_F(RecordFile, CompletionWritesTheUninstallKeyForTheScope) {
  // 3000 bytes of content give the ESTIMATEDSIZE of 3 checked below.
  ASSERT_EQ(Install({{"a.txt", Text(std::string(3000, 'a'))}}), "");
  for (const bool user : {false, true}) {
    inst::g_install.ShortcutScope = user ? inst::kShortcutsCurrentUser : inst::kShortcutsAllUsers;
    inst::RegisterInstallation();
    const auto& values = fake.registry[FakePlatform::KeyName(user ? kHkcu : kHklm, kUninstall)];
    const auto text = [&](const char* name) {
      const std::string& data = values.at(Upper(name)).data;
      // Text values are stored with their terminator, so each is cut at its first NUL.
      return data.substr(0, data.find('\0'));
    };
    EXPECT_EQ(text("DisplayName"), "KESTO V3.8");
    EXPECT_EQ(text("DisplayVersion"), "V3.8");
    EXPECT_EQ(text("InstallLocation"), "C:\\Kesto\\sdk");
    EXPECT_EQ(text("DisplayIcon"), "C:\\Kesto\\sdk\\uninstall.exe");
    EXPECT_EQ(text("UninstallString"), "\"C:\\Kesto\\sdk\\uninstall.exe\" /UNINSTALL");
    EXPECT_EQ(text("QuietUninstallString"), "\"C:\\Kesto\\sdk\\uninstall.exe\" /UNINSTALL /VERYSILENT");
    EXPECT_EQ(values.at("ESTIMATEDSIZE").data, std::string("\3\0\0\0", 4));
    EXPECT_EQ(values.at("NOMODIFY").data, std::string("\1\0\0\0", 4));
    EXPECT_EQ(values.at("NOREPAIR").data, std::string("\1\0\0\0", 4));
  }
  // Both keys made are recorded; of the scope, the newest line stays.
  const std::string record = RecordText();
  // Each pass adds its key's K line. The P scope line from the machine pass is replaced by the
  // user pass's, so only "P scope user" remains.
  const std::string tail = "K HKLM " + std::string(kUninstall) + "\r\nP scope user\r\nK HKCU " + kUninstall + "\r\n";
  EXPECT_EQ(record.substr(record.size() - tail.size()), tail);
  EXPECT_EQ(record.find("P scope machine"), std::string::npos);
}

TEST_F(RecordFile, AReinstallRecordsItsUninstallKeyOnce) {
  // Two install-and-register passes against the same record.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(Install({{"a.txt", Text("alpha")}}), "");
    inst::RegisterInstallation();
  }
  const std::string record = RecordText();
  const std::string key = "K HKLM " + std::string(kUninstall) + "\r\n";
  const size_t first = record.find(key);
  ASSERT_NE(first, std::string::npos) << record;
  EXPECT_EQ(record.find(key, first + 1), std::string::npos) << record;
}

}  // namespace

// Thousands of files: the record is written a block at a time, not opened
// for each file, and a reinstall of them all keeps one line per file.
int g_appends = 0;
// A copy of the fake's table whose OpenAppend counts the calls; it is a global because a plain
// function pointer cannot capture.
inst::Platform g_countingAppends;
inst::PlatformFile* CountedOpenAppend(const char* path) {
  ++g_appends;
  return FakePlatform::Current().table.OpenAppend(path);
}

TEST_F(RecordFile, ManyFilesAreRecordedInBlocksAndOncePerFileAfterAReinstall) {
  std::vector<fixture::Entry> entries;
  // 1500 files spread by i % 7 over seven folders, d0 to d6.
  for (int i = 0; i < 1500; ++i) entries.push_back({"d" + std::to_string(i % 7) + "\\f" + std::to_string(i), Text("x")});
  g_countingAppends = fake.table;
  g_countingAppends.OpenAppend = CountedOpenAppend;
  inst::SetPlatform(&g_countingAppends);
  g_appends = 0;
  ASSERT_EQ(Install(entries), "");
  // Each OpenAppend starts one block, so the record is opened at most 8 times, not once per file.
  EXPECT_LE(g_appends, 8);  // about 100 KB of lines in 32 KB blocks
  ASSERT_EQ(Install(entries), "");
  inst::SetPlatform(&fake.table);
  const std::string record = RecordText();
  for (int i : {0, 777, 1499}) {
    const std::string line =
        FileLine("C:\\Kesto\\sdk\\d" + std::to_string(i % 7) + "\\f" + std::to_string(i), "x");
    const size_t at = record.find(line);
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_EQ(record.find(line, at + 1), std::string::npos) << i;
  }
  // 5 head lines, 7 D lines for d0 to d6, 2 for Kesto and sdk, 1500 F lines and the X line make
  // 1515, even after the second run.
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 5 + 7 + 2 + 1500 + 1);  // head, folders, X
}
