/*
 * Runs CreateProgramGroup against a fake platform with real temporary folders, and checks the
 * shortcut files it writes, their targets, arguments, working folder and descriptions. It also
 * checks the lines appended to install.ini in the installation folder, the progress bar positions,
 * the pauses, and the final opening of the group. The fixture maps the all-users Programs menu to
 * a temp folder, reports Windows 10 on x64 and starts from a fresh install state. Single tests
 * then vary the platform, the scope, the notes files present, the refused writes or the
 * installation folder. Warnings are read from the fake's shown messages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "core/page_result.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/windows_facts.h"
#include "steps/program_group.h"
#include "winsvc/shell.h"

namespace {

namespace fs = std::filesystem;

// The sixteen example sources as the group links them.
const char* const kExamples[] = {
    "examples\\C\\kestoex1.c",     "examples\\C\\kestoel1.c",       "examples\\C\\kestoel3.c",
    "examples\\CPP\\kestoex2.cpp", "examples\\CPP\\kestoex2.rc",    "examples\\CPP\\kestoex2.h",
    "examples\\CPP\\kestoex4.cpp", "examples\\CPP\\kestoex4.rc",    "examples\\CPP\\kestoex5.cpp",
    "examples\\CPP\\kestoexd.cpp", "examples\\CPP\\kestoexd.rc",    "examples\\CPP\\kestoexp.cpp",
    "examples\\VB\\kestoex3.vb",   "examples\\VB.NET\\kestoex6.vb", "examples\\VB.NET\\kestoexd.vb",
    "examples\\C#.NET\\kestoex7.cs",
};

// Returns the text after the last backslash. With no backslash, rfind gives npos, and npos plus
// one wraps to 0, so the whole string comes back.
std::string ExampleName(const std::string& example) { return example.substr(example.rfind('\\') + 1); }

// One shortcut file name under the group, with the target and arguments it must carry.
struct ExpectedLink {
  std::string file;
  std::string target;
  std::string arguments;
};

// A fresh installation folder and all-users Programs menu on Windows 10 x64.
class ProgramGroup : public ::testing::Test {
 protected:
  // The group is spelled with a backslash, the way the code under test joins it, so it matches the
  // keys of fake.links.
  void SetUp() override {
    fs::create_directories(temp.path() / "KESTO");
    fs::create_directories(temp.path() / "Programs");
    install = (temp.path() / "KESTO").string();
    programs = (temp.path() / "Programs").string();
    group = programs + "\\DRAV Imaging";
    // Mapping the common Programs CSIDL through shell32 gives the run an all-users menu.
    fake.shell32Folders[inst::kCsidlCommonPrograms] = programs;
    fake.windowsFacts = Facts(inst::kPlatformNt, 10, 0, 19045, inst::kProcessorX64);
    inst::g_install = inst::InstallState{};
    // mainWindowTag serves only as an identity. Tests compare its address with the windows brought
    // to the top.
    inst::g_install.MainWindow = &mainWindowTag;
    SetInstallFolder(install);
  }

  // snprintf cuts the folder to kPathBufferSize and always terminates it.
  void SetInstallFolder(const std::string& folder) {
    std::snprintf(inst::g_install.DestFolders[0], inst::kPathBufferSize, "%s", folder.c_str());
  }

  // The list's order is the order of the record lines, because InstallRecord is compared whole.
  // Three fixed shortcuts, then the two optional notes, then 16 examples gives 19, or 21 with the
  // notes.
  std::vector<ExpectedLink> ExpectedLinks(bool lumat) const {
    std::vector<ExpectedLink> links = {
        {"KESTO Distribution Notes.lnk", "NotePad", "KESTODST.TXT"},
        {"KESTO Release Notes.lnk", "NotePad", "KESTORLS.TXT"},
        {"KESTO Reference Manual.lnk", install + "\\doc\\KESTO.HTM", ""},
    };
    if (lumat) {
      links.push_back({"LUMAT Release Notes.lnk", "NotePad", "LUMATRLS.TXT"});
      links.push_back({"LUMAT Distribution Notes.lnk", "NotePad", "LUMATDST.TXT"});
    }
    for (const char* example : kExamples) {
      links.push_back({"KESTO Example File - " + ExampleName(example) + ".lnk", "NotePad", example});
    }
    return links;
  }

  // The record lines one run appends for the written shortcuts.
  static std::string RecordOf(const std::vector<ExpectedLink>& links) {
    // The group line comes first. Each shortcut then adds a name line and a title line, and the
    // name is Start for the manual even when its link targets the file's full path.
    std::string record = "desktop.program.group=DRAV Imaging\r\n";
    for (const ExpectedLink& link : links) {
      const bool manual = link.file == "KESTO Reference Manual.lnk";
      record += std::string("desktop.program.group.name=") + (manual ? "Start" : "NotePad") + "\r\n";
      record += "desktop.program.group.title=" + link.file + "\r\n";
    }
    return record;
  }

  std::string InstallRecord() const {
    std::vector<unsigned char> bytes = temp.Read("KESTO/install.ini");
    return std::string(bytes.begin(), bytes.end());
  }

  FakePlatform fake;
  TempDir temp;
  int mainWindowTag = 0;
  std::string install, programs, group;
};

TEST_F(ProgramGroup, DefaultRunMakesNineteenShortcutsAndRecordsThem) {
  EXPECT_EQ(inst::CreateProgramGroup(), inst::kPageNext);

  const std::vector<ExpectedLink> expected = ExpectedLinks(false);
  // 3 fixed shortcuts plus 16 examples.
  ASSERT_EQ(expected.size(), 19u);
  EXPECT_EQ(fake.links.size(), 19u);
  for (const ExpectedLink& want : expected) {
    auto found = fake.links.find(group + "\\" + want.file);
    ASSERT_NE(found, fake.links.end()) << want.file;
    const FakeLink& link = found->second;
    EXPECT_EQ(link.target, want.target) << want.file;
    EXPECT_EQ(link.arguments, want.arguments) << want.file;
    EXPECT_EQ(link.workingFolder, install) << want.file;
    // The description is the file name without ".lnk", except for examples. For those it is the
    // prefix plus the example's whole relative path, as the next check shows.
    EXPECT_EQ(link.description + ".lnk",
              want.file.rfind("KESTO Example", 0) == 0 ? "KESTO Example File - " + want.arguments + ".lnk"
                                                       : want.file)
        << want.file;
    EXPECT_FALSE(link.iconFile.has_value()) << want.file;
  }
  EXPECT_EQ(fake.links.at(group + "\\KESTO Example File - kestoex1.c.lnk").description,
            "KESTO Example File - examples\\C\\kestoex1.c");

  EXPECT_EQ(InstallRecord(), RecordOf(expected));
  EXPECT_TRUE(fs::is_directory(temp.path() / "Programs" / "DRAV Imaging"));
  EXPECT_TRUE(fake.shown.empty());

  EXPECT_EQ(fake.progressCaptions, std::vector<std::string>{".. Creating Program Group .."});
  // The positions form two ramps of about 143 per step. The first has five positions, 16 to 587,
  // and the second restarts at 17. LumatNotes shows the first ramp growing by two.
  const std::vector<int> positions = {16,  158, 301,  444,  587,  17,   159,  302,  445,  588,  731,
                                      874, 1017, 1159, 1302, 1445, 1588, 1731, 1874, 2017, 2159, 2302};
  EXPECT_EQ(fake.bytesBar, positions);
  EXPECT_TRUE(fake.countBar.empty());
  EXPECT_TRUE(fake.progressFiles.empty());
  EXPECT_EQ(fake.progressEnds, 1);

  // The three pauses added after the per-position ones, 100, 1000 and 250, are dropped with all
  // the others in ExpressMode.
  std::vector<unsigned> sleeps(21, 100);  // one pause before each position up to 2159
  sleeps.insert(sleeps.end(), {100, 1000, 250});
  EXPECT_EQ(fake.sleeps, sleeps);
  // At the end the group folder is opened through the shell and the main window is brought back to
  // the top.
  EXPECT_EQ(fake.shellOpens, std::vector<std::string>{group});
  EXPECT_EQ(fake.broughtToTop, std::vector<inst::WindowHandle>{&mainWindowTag});
}

// A LUMATDST.TXT file in the installation folder is what adds the two notes shortcuts.
TEST_F(ProgramGroup, LumatNotesAddTwoShortcutsInTheirPlace) {
  temp.Write("KESTO/LUMATDST.TXT", "notes");
  inst::CreateProgramGroup();
  const std::vector<ExpectedLink> expected = ExpectedLinks(true);
  EXPECT_EQ(fake.links.size(), 21u);
  for (const ExpectedLink& want : expected) {
    ASSERT_EQ(fake.links.count(group + "\\" + want.file), 1u) << want.file;
    EXPECT_EQ(fake.links.at(group + "\\" + want.file).arguments, want.arguments);
  }
  EXPECT_EQ(InstallRecord(), RecordOf(expected));
  // The first ramp gains 730 and 873 before the second ramp restarts at 17.
  EXPECT_EQ(std::vector<int>(fake.bytesBar.begin(), fake.bytesBar.begin() + 8),
            (std::vector<int>{16, 158, 301, 444, 587, 730, 873, 17}));
}

// On the Windows 95 line the manual's shortcut runs Start with the bare file name, instead of
// targeting the file's full path.
TEST_F(ProgramGroup, ADocumentShortcutOnTheWindows95LineRunsStart) {
  fake.windowsFacts = Facts(inst::kPlatformWin9x, 4, 10, 2222, inst::kProcessorX86);
  inst::CreateProgramGroup();
  const FakeLink& manual = fake.links.at(group + "\\KESTO Reference Manual.lnk");
  EXPECT_EQ(manual.target, "Start");
  EXPECT_EQ(manual.arguments, "KESTO.HTM");
  EXPECT_NE(InstallRecord().find("desktop.program.group.name=Start\r\n"
                                 "desktop.program.group.title=KESTO Reference Manual.lnk\r\n"),
            std::string::npos);
}

// The same 19 shortcuts are made and the bar still ends at 2302. Only the waits and the group's
// opening are left out.
TEST_F(ProgramGroup, ExpressModeNeitherWaitsNorOpensTheGroup) {
  inst::g_install.ExpressMode = 1;
  inst::CreateProgramGroup();
  EXPECT_EQ(fake.links.size(), 19u);
  EXPECT_TRUE(fake.sleeps.empty());
  EXPECT_TRUE(fake.shellOpens.empty());
  EXPECT_TRUE(fake.broughtToTop.empty());
  EXPECT_EQ(fake.bytesBar.back(), 2302);
}

// With no common Programs menu, the current-user scope finds its folder through the SHFolder
// mapping and raises no warning.
TEST_F(ProgramGroup, TheCurrentUsersMenuServesThatScopeOnly) {
  fake.shell32Folders.erase(inst::kCsidlCommonPrograms);
  fake.shFolderFolders[inst::kCsidlPrograms] = programs;
  inst::g_install.ShortcutScope = inst::kShortcutsCurrentUser;
  inst::CreateProgramGroup();
  EXPECT_EQ(fake.links.size(), 19u);
  EXPECT_TRUE(fake.shown.empty());
}

// Without a Programs menu the step still ends its progress once and moves on with kPageNext. It
// writes neither shortcuts nor an install.ini.
TEST_F(ProgramGroup, WithoutAProgramsMenuNothingIsMade) {
  fake.shell32Folders.clear();
  EXPECT_EQ(inst::CreateProgramGroup(), inst::kPageNext);
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text, "Error - could not create program group (can't find Windows' 'StartMenu')");
  EXPECT_EQ(fake.shown[0].flags, inst::kMbOk | inst::kMbIconExclamation | inst::kMbSystemModal);
  EXPECT_TRUE(fake.links.empty());
  EXPECT_FALSE(fs::exists(temp.path() / "KESTO" / "install.ini"));
  EXPECT_EQ(fake.progressEnds, 1);
  EXPECT_TRUE(fake.shellOpens.empty());
}

// numbers is the comma list expected after "err=" in the warning. recordedPairs is how many title
// lines the record must hold.
struct FailureCase {
  const char* label;
  bool groupExists;
  bool lumat;
  std::vector<std::string> refused;  // shortcut files whose writes fail; "*" all
  const char* numbers;
  size_t recordedPairs;
};

// Lets gtest print a case by its label in failure output.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class ProgramGroupFailures : public ProgramGroup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProgramGroupFailures, WarnOnceWithEveryResult) {
  const FailureCase& c = GetParam();
  if (c.groupExists) fs::create_directories(temp.path() / "Programs" / "DRAV Imaging");
  if (c.lumat) temp.Write("KESTO/LUMATDST.TXT", "notes");
  const std::vector<std::string> refused = c.refused;
  const std::string prefix = group + "\\";
  // Returns true for each shortcut path whose write must fail; "*" refuses every one.
  fake.refuseLink = [refused, prefix](const std::string& path) {
    for (const std::string& file : refused) {
      if (file == "*" || path == prefix + file) return true;
    }
    return false;
  };
  EXPECT_EQ(inst::CreateProgramGroup(), inst::kPageNext);
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text, "Error - can't create program group at " + group + " (err=" + c.numbers + ")");
  EXPECT_EQ(fake.shown[0].flags, inst::kMbOk | inst::kMbIconExclamation | inst::kMbSystemModal);

  const std::string record = InstallRecord();
  size_t titles = 0;
  // Counts ".title=" occurrences, restarting one character past each hit.
  for (size_t at = record.find(".title="); at != std::string::npos; at = record.find(".title=", at + 1)) ++titles;
  EXPECT_EQ(titles, c.recordedPairs);
  for (const std::string& file : refused) {
    if (file != "*") {
      EXPECT_EQ(record.find("title=" + file), std::string::npos) << file;
    }
  }
  EXPECT_EQ(record.rfind("desktop.program.group=DRAV Imaging\r\n", 0), 0u);
  EXPECT_EQ(fake.progressEnds, 1);
}

// Read across the rows, each of the seven flags turns 0 with one failure. The first flag is 0 when
// the group folder already existed, the third for the release notes, the fourth for the manual,
// the fifth and sixth for the two LUMAT notes, and the seventh for an example. One refused
// shortcut leaves 18 of 19, or 20 of 21, recorded.
INSTANTIATE_TEST_SUITE_P(
    Warnings, ProgramGroupFailures,
    ::testing::Values(
        FailureCase{"no_rights", true, false, {"*"}, "0,0,0,0,1,1,0", 0},
        FailureCase{"no_rights_new_folder", false, false, {"*"}, "1,0,0,0,1,1,0", 0},
        FailureCase{"release_notes", false, false, {"KESTO Release Notes.lnk"}, "1,1,0,1,1,1,1", 18},
        FailureCase{"manual", true, false, {"KESTO Reference Manual.lnk"}, "0,1,1,0,1,1,1", 18},
        FailureCase{"one_example", false, false, {"KESTO Example File - kestoex4.rc.lnk"}, "1,1,1,1,1,1,0", 18},
        FailureCase{"lumat_distribution", false, true, {"LUMAT Distribution Notes.lnk"}, "1,1,1,1,1,0,1", 20},
        FailureCase{"lumat_release", false, true, {"LUMAT Release Notes.lnk"}, "1,1,1,1,0,1,1", 20}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.label); });

// A second run into the same folder replaces its shortcuts but appends a second copy of the
// record. A run from another folder keeps the first run's shortcuts and adds its own with " (2)".
TEST_F(ProgramGroup, ASecondInstallationReplacesItsOwnAndNumbersBesideAnothers) {
  inst::CreateProgramGroup();
  inst::CreateProgramGroup();
  EXPECT_EQ(fake.links.size(), 19u);
  const std::string once = RecordOf(ExpectedLinks(false));
  EXPECT_EQ(InstallRecord(), once + once);

  // Another installation, under another parent folder, keeps the first's shortcuts.
  fs::create_directories(temp.path() / "elsewhere" / "KESTO");
  const std::string other = (temp.path() / "elsewhere" / "KESTO").string();
  SetInstallFolder(other);
  inst::CreateProgramGroup();
  EXPECT_EQ(fake.links.size(), 38u);
  EXPECT_EQ(fake.links.at(group + "\\KESTO Release Notes.lnk").workingFolder, install);
  EXPECT_EQ(fake.links.at(group + "\\KESTO Release Notes (2).lnk").workingFolder, other);
  std::vector<unsigned char> bytes = temp.Read("elsewhere/KESTO/install.ini");
  const std::string record(bytes.begin(), bytes.end());
  EXPECT_NE(record.find("desktop.program.group.title=KESTO Release Notes (2).lnk\r\n"), std::string::npos);
  EXPECT_NE(record.find("desktop.program.group.title=KESTO Example File - kestoex7.cs (2).lnk\r\n"),
            std::string::npos);
}

}  // namespace
