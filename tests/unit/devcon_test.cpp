/*
 * Tests the driver steps that run devcon through the fake platform. RunDevcon builds a command
 * line of quoted pieces and runs it in a folder, sending its output to a file when it is given
 * one. CountMatchingDevices and UpdateMatchingDevices capture find output, parse it, update each
 * matching board and add to DeviceCounters. AddDriverPackage and RemoveDriverPackages run the
 * package commands, MatchDriverText compares listing fields with patterns, and VerifyDevcon checks
 * devcon's length and CRC against a list of entries. The fake records each run and answers with
 * scripted exit codes and output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "steps/devcon.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

// The arguments of a command line made of double-quoted pieces.
std::vector<std::string> Arguments(const std::string& line) {
  // Each pair of quotes gives one argument: at is an opening quote, end the next quote, and the
  // search goes on after end. For "a" "b" the result is {a, b}.
  std::vector<std::string> args;
  for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
    size_t end = line.find('"', at + 1);
    args.push_back(line.substr(at + 1, end - at - 1));
    at = end;
  }
  return args;
}

// devcon's find output for two boards of the family and one other board.
const char kFindOutput[] =
    "PCI\\VEN_1234&DEV_0001&SUBSYS_00000000&REV_01\\4&1A2B3C&0&00E0: SORVI(R) Frame Grabber\r\n"
    "PCI\\VEN_1234&DEV_0001&SUBSYS_00000000&REV_02\\4&1A2B3C&0&00E8: SORVI(R) Frame Grabber\r\n"
    "PCI\\VEN_1234&DEV_0001&SUBSYS_11110000&REV_01\\4&99&0&0010: Other Capture Card\r\n"
    "ACPI\\PNP0A03\\0: not a PCI line\r\n"
    "3 matching device(s) found.\r\n";

// The fixture's TearDown fails the test if any .tmp capture file is left in the temp folder.
class DevconTest : public ::testing::Test {
 protected:
  // Captures go to the temp folder so TearDown can find leftovers, and C:\Work is the folder a run
  // starts in when the call names no other.
  void SetUp() override {
    fake.tempFolder = temp.path().string();
    fake.currentFolder = "C:\\Work";
  }
  void TearDown() override {
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
      EXPECT_NE(entry.path().extension(), ".tmp") << "temporary output left: " << entry.path();
    }
  }
  // Answers find with kFindOutput and update with updateCode.
  void ScriptBoards(uint32_t updateCode) {
    // Index 1 is the devcon command after the program path, so find gets the board listing and
    // every other command gets updateCode.
    fake.run = [updateCode](const FakePlatform::ProcessRun& run) {
      std::vector<std::string> args = Arguments(run.commandLine);
      if (args.at(1) == "find") return FakePlatform::ProcessAnswer{0, kFindOutput};
      return FakePlatform::ProcessAnswer{updateCode, ""};
    };
  }
  FakePlatform fake;
  TempDir temp;
};

TEST_F(DevconTest, TheCommandLineIsQuotedPieces) {
  uint32_t code = 99;
  fake.run = [](const FakePlatform::ProcessRun&) { return FakePlatform::ProcessAnswer{2, ""}; };
  // RunDevcon returns 1 when the process ran, whatever its exit code, and stores that code.
  // Arguments stop at the first null, so "ignored" never reaches the command line.
  EXPECT_EQ(inst::RunDevcon("C:\\D\\devcon.exe", nullptr, nullptr, "find", nullptr, "ignored", &code), 1);
  EXPECT_EQ(code, 2u);
  EXPECT_EQ(inst::RunDevcon("C:\\D\\devcon.exe", nullptr, nullptr, "find", "PCI\\VEN_1", nullptr, nullptr), 1);
  EXPECT_EQ(inst::RunDevcon("C:\\D\\devcon.exe", "C:\\Drv", nullptr, "update", "a.inf", "PCI\\X", nullptr), 1);
  ASSERT_EQ(fake.runs.size(), 3u);
  EXPECT_EQ(fake.runs[0].commandLine, "\"C:\\D\\devcon.exe\" \"find\" ");
  EXPECT_EQ(fake.runs[1].commandLine, "\"C:\\D\\devcon.exe\" \"find\" \"PCI\\VEN_1\" ");
  EXPECT_EQ(fake.runs[2].commandLine, "\"C:\\D\\devcon.exe\" \"update\" \"a.inf\" \"PCI\\X\" ");
  // With no folder the run uses the current folder. With a folder the run happens there, and the
  // current folder is set back to C:\Work afterwards.
  EXPECT_EQ(fake.runs[1].folder, "C:\\Work");
  EXPECT_EQ(fake.runs[2].folder, "C:\\Drv");
  EXPECT_EQ(fake.currentFolder, "C:\\Work") << "the folder is changed back";
  // A run given no output path is not captured.
  EXPECT_FALSE(fake.runs[2].captured);
}

TEST_F(DevconTest, FailuresOfOneRun) {
  uint32_t code = 77;
  // An argument holding a quote is refused with kDriverNoCommandLine, because its pieces would
  // read as more arguments.
  EXPECT_EQ(inst::RunDevcon("devcon.exe", nullptr, nullptr, "find", "PCI\\\" \"/r", nullptr, &code),
            inst::kDriverNoCommandLine)
      << "a quote in an argument could add arguments";
  // The third field set to false makes the process fail to start.
  fake.run = [](const FakePlatform::ProcessRun&) { return FakePlatform::ProcessAnswer{0, "", false}; };
  EXPECT_EQ(inst::RunDevcon("devcon.exe", "C:\\Drv", nullptr, "find", nullptr, nullptr, &code),
            inst::kDriverNotStarted);
  // The current folder is set back even when the process fails to start.
  EXPECT_EQ(fake.currentFolder, "C:\\Work");
  fake.outputOpens = false;
  EXPECT_EQ(inst::RunDevcon("devcon.exe", nullptr, (temp / "out").c_str(), "find", nullptr, nullptr, &code),
            inst::kDriverNoOutputFile);
  // code keeps 77 through the failures, because no exit code was read.
  EXPECT_EQ(code, 77u) << "no exit code without a run";
  fake.outputOpens = true;
  // Output that cannot be read back: -15, and the temporary file still goes.
  fake.run = [](const FakePlatform::ProcessRun&) { return FakePlatform::ProcessAnswer{0, "PCI\\VEN_1234&REV_01\\x\n"}; };
  // The fake's captured output cannot be read back, so both calls must return
  // kDriverOutputUnreadable.
  fake.capturedOutputReadable = false;
  int32_t unread = 5;
  // count keeps its 5 when the output cannot be read.
  EXPECT_EQ(inst::CountMatchingDevices("devcon.exe", "PCI\\VEN_1234", &unread, nullptr), inst::kDriverOutputUnreadable);
  EXPECT_EQ(unread, 5);
  inst::DeviceCounters untouched{1, 1, 1, 1};
  // The counters keep their values when the output cannot be read.
  EXPECT_EQ(inst::UpdateMatchingDevices(1, "devcon.exe", "PCI\\VEN_1234", "C:\\D\\a.inf", true, true, &untouched),
            inst::kDriverOutputUnreadable);
  EXPECT_EQ(untouched.updated, 1);
  EXPECT_TRUE(std::filesystem::is_empty(fake.tempFolder)) << "the captured output is removed";
  fake.capturedOutputReadable = true;
  // With no temp folder there is no name for the capture file, so both calls return
  // kDriverNoTempName.
  fake.tempFolder.clear();
  int32_t count = 5;
  EXPECT_EQ(inst::CountMatchingDevices("devcon.exe", "PCI\\VEN_1234", &count, nullptr), inst::kDriverNoTempName);
  inst::DeviceCounters counters{1, 1, 1, 1};
  EXPECT_EQ(inst::UpdateMatchingDevices(1, "devcon.exe", "PCI\\VEN_1234", "C:\\D\\a.inf", true, true, &counters),
            inst::kDriverNoTempName);
  // After an error the counters keep their starting values.
  EXPECT_EQ(counters.found, 1) << "counters are not stored after an error";
}

TEST_F(DevconTest, RunningInTheFilesFolder) {
  // The INF path is split at its last separator, / or \, into the folder the run uses and the file
  // name passed to devcon.
  EXPECT_EQ(inst::RunDevconInFolder("devcon.exe", "C:\\P\\Drivers\\Win10/zamodrv2.inf", "dp_add", nullptr, nullptr),
            1);
  ASSERT_EQ(fake.runs.size(), 1u);
  EXPECT_EQ(fake.runs[0].folder, "C:\\P\\Drivers\\Win10");
  EXPECT_EQ(Arguments(fake.runs[0].commandLine), (std::vector<std::string>{"devcon.exe", "dp_add", "zamodrv2.inf"}));
}

// The count comes from the first "N matching device(s) found." line, so the last case gives 12 and
// not 7. Output without such a line counts 0.
TEST_F(DevconTest, CountingMatchingDevices) {
  struct Case {
    const char* output;
    int32_t count;
  } cases[] = {
      {kFindOutput, 3},
      {"No matching devices found.\r\n", 0},
      {"", 0},
      {"12 matching device(s) found.\n7 matching device(s) found.\n", 12},
  };
  // Every find run here must be captured, since the count is parsed from its output.
  for (const Case& c : cases) {
    std::string output = c.output;
    fake.run = [output](const FakePlatform::ProcessRun& run) {
      EXPECT_TRUE(run.captured);
      return FakePlatform::ProcessAnswer{0, output};
    };
    int32_t count = -1;
    uint32_t code = 9;
    EXPECT_EQ(inst::CountMatchingDevices("devcon.exe", "PCI\\VEN_1234", &count, &code), 1) << c.output;
    EXPECT_EQ(count, c.count) << c.output;
    EXPECT_EQ(code, 0u);
  }
}

// Each of kFindOutput's three PCI lines is found. onlyFamily handles two of them and onlyOthers
// one, and both flags or neither handle all three. Update exit code 0 counts as updated, 1 as
// updated with a restart, and 2 as handled but not updated. Code 3 stops with kDriverBadCommand
// and stores no counters.
TEST_F(DevconTest, BoardFiltersAndExitCodes) {
  struct Case {
    const char* label;
    bool onlyFamily, onlyOthers;
    uint32_t updateCode;
    int result;
    inst::DeviceCounters counters;  // found, handled, updated, restart
  } cases[] = {
      {"every board", true, true, 0, 1, {3, 3, 3, 0}},
      {"no filter is every board", false, false, 0, 1, {3, 3, 3, 0}},
      {"the family only", true, false, 0, 1, {3, 2, 2, 0}},
      {"the others only", false, true, 1, 1, {3, 1, 1, 1}},
      {"restart", true, true, 1, 1, {3, 3, 3, 3}},
      {"failure counts nothing", true, true, 2, 1, {3, 3, 0, 0}},
      {"bad command line stops", true, true, 3, inst::kDriverBadCommand, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ScriptBoards(c.updateCode);
    fake.runs.clear();
    // Counters start at zero for each case, because each call adds to what it is given.
    inst::DeviceCounters counters{};
    int result = inst::UpdateMatchingDevices(1, "devcon.exe", "PCI\\VEN_1234&DEV_0001", "C:\\P\\D\\zamodrv2.inf",
                                             c.onlyFamily, c.onlyOthers, &counters);
    EXPECT_EQ(result, c.result) << c.label;
    EXPECT_EQ(counters.found, c.counters.found) << c.label;
    EXPECT_EQ(counters.handled, c.counters.handled) << c.label;
    EXPECT_EQ(counters.updated, c.counters.updated) << c.label;
    EXPECT_EQ(counters.restart, c.counters.restart) << c.label;
  }
  // The update gets the hardware id cut after its revision, in the INF's folder.
  ScriptBoards(0);
  fake.runs.clear();
  inst::DeviceCounters counters{};
  // With the family only there are three runs: find and two updates. Each update runs in the INF's
  // folder with the file name and the hardware id cut after REV_xx, dropping the part after the
  // next backslash.
  inst::UpdateMatchingDevices(1, "devcon.exe", "PCI\\VEN_1234", "C:\\P\\D\\zamodrv2.inf", true, false, &counters);
  ASSERT_EQ(fake.runs.size(), 3u);
  EXPECT_EQ(Arguments(fake.runs[1].commandLine),
            (std::vector<std::string>{"devcon.exe", "update", "zamodrv2.inf", "PCI\\VEN_1234&DEV_0001&SUBSYS_00000000&REV_01"}));
  EXPECT_EQ(fake.runs[1].folder, "C:\\P\\D");
  EXPECT_EQ(Arguments(fake.runs[2].commandLine).at(3), "PCI\\VEN_1234&DEV_0001&SUBSYS_00000000&REV_02");
}

// The first argument carries the result so far. A call with a null hardware id zeroes the counters
// and adds nothing, so A and B give 3 + 3 = 6. C fails to start and adds nothing, D brings the
// total to 9, and the final null call sets found back to 0. That call returns the carried
// kDriverNotStarted.
TEST_F(DevconTest, CountersAddUpAndTheWorstResultSurvives) {
  ScriptBoards(0);
  inst::DeviceCounters counters{};
  int result = inst::UpdateMatchingDevices(1, "devcon.exe", nullptr, "C:\\a.inf", true, true, &counters);
  result = inst::UpdateMatchingDevices(result, "devcon.exe", "PCI\\A", "C:\\a.inf", true, true, &counters);
  result = inst::UpdateMatchingDevices(result, "devcon.exe", "PCI\\B", "C:\\a.inf", true, true, &counters);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(counters.found, 6);
  EXPECT_EQ(counters.updated, 6);
  fake.run = [](const FakePlatform::ProcessRun&) { return FakePlatform::ProcessAnswer{0, "", false}; };
  result = inst::UpdateMatchingDevices(result, "devcon.exe", "PCI\\C", "C:\\a.inf", true, true, &counters);
  EXPECT_EQ(result, inst::kDriverNotStarted);
  ScriptBoards(0);
  result = inst::UpdateMatchingDevices(result, "devcon.exe", "PCI\\D", "C:\\a.inf", true, true, &counters);
  EXPECT_EQ(result, inst::kDriverNotStarted) << "a later success does not hide an earlier failure";
  EXPECT_EQ(counters.found, 9);
  EXPECT_EQ(inst::UpdateMatchingDevices(result, "devcon.exe", nullptr, "C:\\a.inf", true, true, &counters),
            inst::kDriverNotStarted);
  EXPECT_EQ(counters.found, 0);
}

// A find line whose id has no REV_ part is found and handled, but no update runs for it.
TEST_F(DevconTest, ALineWithoutARevisionIsNotUpdated) {
  fake.run = [](const FakePlatform::ProcessRun& run) {
    if (Arguments(run.commandLine).at(1) == "find") {
      return FakePlatform::ProcessAnswer{0, "PCI\\VEN_1234&DEV_0001\\4&1A: SORVI(R) board\n"};
    }
    return FakePlatform::ProcessAnswer{0, ""};
  };
  inst::DeviceCounters counters{};
  EXPECT_EQ(inst::UpdateMatchingDevices(1, "devcon.exe", "PCI\\VEN_1234", "C:\\a.inf", true, true, &counters), 1);
  EXPECT_EQ(counters.found, 1);
  EXPECT_EQ(counters.handled, 1);
  EXPECT_EQ(counters.updated, 0);
  EXPECT_EQ(fake.runs.size(), 1u) << "only find ran";
}

// The exit codes mean what they mean for updates: 0 adds the package, 1 adds it and asks for a
// restart, 2 does neither, and 3 is kDriverBadCommand. A start failure returns 0, and the out
// pointers may be null.
TEST_F(DevconTest, AddingThePackage) {
  struct Case {
    uint32_t code;
    int result;
    bool added, restart;
  } cases[] = {{0, 1, true, false}, {1, 1, true, true}, {2, 1, false, false}, {3, inst::kDriverBadCommand, false, false}};
  for (const Case& c : cases) {
    // The lambda holds a reference to the current case, which stays valid through that loop pass.
    fake.run = [&c](const FakePlatform::ProcessRun&) { return FakePlatform::ProcessAnswer{c.code, ""}; };
    bool added = false;
    bool restart = false;
    EXPECT_EQ(inst::AddDriverPackage("devcon.exe", "C:\\D\\x.inf", &added, &restart), c.result) << c.code;
    EXPECT_EQ(added, c.added) << c.code;
    EXPECT_EQ(restart, c.restart) << c.code;
  }
  fake.run = [](const FakePlatform::ProcessRun&) { return FakePlatform::ProcessAnswer{0, "", false}; };
  EXPECT_EQ(inst::AddDriverPackage("devcon.exe", "C:\\D\\x.inf", nullptr, nullptr), 0);
}

TEST_F(DevconTest, RemovingPackagesByProviderAndClass) {
  const char* listing =
      "oem3.inf\r\n"
      "    Provider: ZAMO, Corp.\r\n"
      "    Class: Imaging devices\r\n"
      "oem4.inf\r\n"
      "    Provider: Someone Else\r\n"
      "    Class: Imaging devices\r\n"
      "oem12.inf\r\n"
      "    Class: Imaging devices\r\n"
      "    Provider: Zamo Corp\r\n"
      "oem13.inf\r\n"
      "    Provider: ZAMO Corp\r\n";
  // dp_enum lists each package name followed by indented fields, in either order. A package is
  // removed when both Provider and Class match through MatchDriverText. The matching is done in
  // upper case, since oem12's mixed-case provider matches and the names come back upper-case. oem4
  // fails on its provider and oem13 has no Class, which leaves two.
  fake.run = [listing](const FakePlatform::ProcessRun& run) {
    if (Arguments(run.commandLine).at(1) == "dp_enum") return FakePlatform::ProcessAnswer{0, listing};
    return FakePlatform::ProcessAnswer{1, ""};
  };
  char* names[4] = {};
  uint32_t codes = 0;
  // codes gathers exit codes as bits: dp_enum's 0 sets bit 0 and dp_delete's 1 sets bit 1, giving
  // 0x3. The true argument asks for deletion, which adds one dp_delete run per match.
  EXPECT_EQ(inst::RemoveDriverPackages("devcon.exe", "ZAMO#CORP", "IMAGINGDEVICES", names, 4, true, &codes), 2);
  EXPECT_STREQ(names[0], "OEM3.INF");
  EXPECT_STREQ(names[1], "OEM12.INF");
  // Names past the matches stay null, and each returned name must be freed by the caller.
  EXPECT_EQ(names[2], nullptr);
  EXPECT_EQ(codes, 0x3u) << "dp_enum's 0 and dp_delete's 1";
  ASSERT_EQ(fake.runs.size(), 3u);
  EXPECT_EQ(Arguments(fake.runs[1].commandLine), (std::vector<std::string>{"devcon.exe", "dp_delete", "OEM3.INF"}));
  EXPECT_FALSE(fake.runs[1].captured);
  for (char* name : names) std::free(name);

  fake.runs.clear();
  // With deletion off and no name array, the call still returns the count of matching packages but
  // runs only the listing.
  EXPECT_EQ(inst::RemoveDriverPackages("devcon.exe", "ZAMO#CORP", "IMAGINGDEVICES", nullptr, 0, false, nullptr), 2);
  EXPECT_EQ(fake.runs.size(), 1u) << "listing only";
}

// MatchDriverText returns 0 on a match. Spaces and punctuation in the text are skipped, and # in
// the pattern needs at least one skipped character at that spot. Letters compare case-sensitively,
// and both strings must be used up. A mismatch such as ABD against ABC returns 1.
TEST(MatchDriverText, Cases) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {" ABC, CORP\n", "ABC#CORP", true},
      {"ABCCORP", "ABC#CORP", false},
      {"ABC CORP", "ABCCORP", true},
      {"ABC CORP", "ABC", false},
      {"ABC", "ABC CORP", false},
      {"ABC", "ABC#", false},
      {"ABC.", "ABC#", true},
      {"", "", true},
      {"- -", "", true},
      {"abc", "ABC", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inst::MatchDriverText(c.text, c.pattern) == 0, c.match) << '"' << c.text << "\" / " << c.pattern;
  }
  EXPECT_EQ(inst::MatchDriverText("ABD", "ABC"), 1);
}

// The table is filled when MakeDevconCrcTable returns true. DevconCrc takes a running value, so
// pieces chain into the same result, and zero bytes give back the start value.
TEST(DevconCrc, KnownValues) {
  uint32_t table[256];
  ASSERT_TRUE(inst::MakeDevconCrcTable(table));
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(inst::DevconCrc(0, abc, 3, table), 0x2C17398Cu);
  EXPECT_EQ(inst::DevconCrc(0, nullptr, 0, table), 0u);
  // In pieces as in one run.
  EXPECT_EQ(inst::DevconCrc(inst::DevconCrc(0, abc, 1, table), abc + 1, 2, table), 0x2C17398Cu);
}

class VerifyDevconTest : public ::testing::Test {
 protected:
  // Writes the three bytes abc as devcon.exe under the temp folder, and makes that folder
  // DestFolders[0]. The CRC test above gives 0x2C17398C for those bytes.
  void SetUp() override {
    std::filesystem::create_directories(temp.path() / "Program" / "Drivers" / "Utility" / "i386");
    temp.Write("Program/Drivers/Utility/i386/devcon.exe", "abc");
    std::snprintf(inst::g_install.DestFolders[0], sizeof inst::g_install.DestFolders[0], "%s",
                  temp.path().string().c_str());
    // The fake takes paths as full and long already, so the devcon path is
    // written the way the step joins an entry's path.
    devcon = temp.path().string() + "\\Program\\" + kKey;
  }
  void TearDown() override { inst::g_install.DestFolders[0][0] = '\0'; }
  static constexpr const char* kKey = "Drivers\\Utility\\i386\\devcon.exe";
  FakePlatform fake;
  TempDir temp;
  std::string devcon;
};

// An entry vouches when its key matches the tail of the devcon path, in any case, and its value
// reads "length,CRC" with the CRC in hex of either case. A full match gives 1 and a wrong length
// or CRC gives -3. A value without a comma, or a key naming another file, vouches for nothing and
// gives 0.
TEST_F(VerifyDevconTest, Results) {
  struct Case {
    const char* label;
    const char* key;
    const char* value;
    int result;
  } cases[] = {
      {"vouched", kKey, "3,2c17398c", 1},
      {"upper-case CRC", kKey, "3,2C17398C", 1},
      {"key in another case", "DRIVERS\\UTILITY\\I386\\DEVCON.EXE", "3,2C17398C", 1},
      {"wrong CRC", kKey, "3,2C17398D", -3},
      {"wrong length", kKey, "4,2C17398C", -3},
      {"no comma", kKey, "3 2C17398C", 0},
      {"another file", "Drivers\\Utility\\i386\\devcon2.exe", "3,2C17398C", 0},
      {"devcon elsewhere", "Drivers\\Utility\\x86_64\\devcon.exe", "3,2C17398C", 0},
  };
  for (const Case& c : cases) {
    // The fields are the next entry, the key and the value.
    inst::DriverEntry entry = {nullptr, c.key, c.value};
    EXPECT_EQ(inst::VerifyDevcon(&entry, devcon.c_str()), c.result) << c.label;
  }
  EXPECT_EQ(inst::VerifyDevcon(nullptr, devcon.c_str()), 0) << "an empty list vouches for nothing";
  EXPECT_EQ(inst::VerifyDevcon(nullptr, ""), 0);

  // Entries link through their first field. VerifyDevcon walks from the given entry, passes over
  // entries that do not vouch, and lets the first entry that vouches decide.
  inst::DriverEntry pci = {nullptr, "pci.device", "VEN_1234&DEV_0001"};
  inst::DriverEntry good = {&pci, kKey, "3,2C17398C"};
  inst::DriverEntry elsewhere = {&good, "Drivers\\Utility\\x86_64\\devcon.exe", "3,0"};
  EXPECT_EQ(inst::VerifyDevcon(&elsewhere, devcon.c_str()), 1) << "entries that do not vouch are passed over";
  inst::DriverEntry bad = {&good, kKey, "3,0"};
  EXPECT_EQ(inst::VerifyDevcon(&bad, devcon.c_str()), -3) << "the first entry that vouches decides";

  // With allocations exhausted the check returns -2. -1 lifts the limit again, so the next call
  // fails only for the missing file and returns -1.
  fake.allocationsLeft = 0;
  EXPECT_EQ(inst::VerifyDevcon(&good, devcon.c_str()), -2);
  fake.allocationsLeft = -1;
  std::filesystem::remove(temp.path() / "Program" / "Drivers" / "Utility" / "i386" / "devcon.exe");
  EXPECT_EQ(inst::VerifyDevcon(&good, devcon.c_str()), -1);
}

}  // namespace
