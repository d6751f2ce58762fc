// Rollback of an extraction that does not finish: a fault or a Cancel at any
// point, or a process killed at any point and the next run after it, leave
// the destination as it was; a finished run keeps its files and leaves no
// saved copy or journal behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "format/entry.h"
#include "engine/extract.h"
#include "engine/journal_marker.h"
#include "engine/payload_reader.h"
#include "engine/rollback.h"
#include "core/install_state.h"
#include "core/log.h"
#include "core/reports.h"
#include "platform/platform.h"
#include "support/distribution_fixture.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Contents;

// The installer's run: the SDK folder purged and its install record merged.
constexpr inst::ExtractOptions kPurging = {true, true, 1, false, false};
// The run after a killed one: what it leaves of the record is the undone run's.
constexpr inst::ExtractOptions kNextRun = {true, false, 1, false, false};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every file (with its contents, or their hash when long, and a mark when
// read-only) and folder under a folder, by relative path.
using State = std::map<std::string, std::string>;

State StateOf(const fs::path& top) {
  State state;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), top).generic_string();
    if (it->is_directory()) {
      state[name + "/"] = "";
      continue;
    }
    std::string contents;
    if (FILE* file = std::fopen(it->path().c_str(), "rb")) {
      char buffer[4096];
      size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, got);
      std::fclose(file);
    }
    struct stat info;
    stat(it->path().c_str(), &info);
    state[name] = (contents.size() <= 40 ? contents : std::to_string(std::hash<std::string>{}(contents))) +
                  ((info.st_mode & S_IWUSR) ? "" : " (read-only)");
  }
  return state;
}

// Counts calls of the seam members that change the file system; the test
// decides what the call numbered `at` does.
enum class Fault { kNone, kFail, kKill };
int g_calls = 0;
int g_at = -1;
Fault g_fault = Fault::kNone;
inst::Platform g_inner;  // the fake's table, under the counting one

// True when this call is to fail; a kill ends the process here.
bool Strike() {
  if (g_calls++ != g_at) return false;
  if (g_fault == Fault::kKill) raise(SIGKILL);
  return g_fault == Fault::kFail;
}

class Rollback : public ::testing::Test {
 protected:
  void SetUp() override {
    g_inner = fake.table;
    counting = g_inner;
    counting.Write = [](inst::PlatformFile* f, const void* b, size_t n) -> size_t {
      return Strike() ? 0 : g_inner.Write(f, b, n);
    };
    counting.CreateNew = [](const char* p) { return Strike() ? nullptr : g_inner.CreateNew(p); };
    counting.MoveReplacing = [](const char* a, const char* b) { return !Strike() && g_inner.MoveReplacing(a, b); };
    counting.MoveAside = [](const char* a, const char* b) { return !Strike() && g_inner.MoveAside(a, b); };
    counting.RemoveFile = [](const char* p) { return !Strike() && g_inner.RemoveFile(p); };
    counting.RemoveFolder = [](const char* p) { return !Strike() && g_inner.RemoveFolder(p); };
    counting.MakeFolder = [](const char* p) { return !Strike() && g_inner.MakeFolder(p); };
    counting.PumpMessages = [] {
      if (Strike() && g_fault == Fault::kFail) inst::CancelExit();
    };
    inst::SetPlatform(&counting);
    g_calls = 0;
    g_at = -1;
    g_fault = Fault::kNone;

    inst::SetJournalMarkerFolder(markers.path().c_str());
    MakeBefore();
    before = StateOf(dest.path());
  }
  // What the destination holds before: a file the run replaces, one the
  // purge takes, one and an empty folder that delete entries take, a
  // read-only one of the user's that nothing touches, and an install record
  // with the temporary record an earlier merge left.
  void MakeBefore() const {
    fs::remove_all(dest.path());
    fs::create_directories(dest.path());
    dest.Write("sdk/doc/kesto.htm", "old page");
    dest.Write("sdk/old/kestownt.dll", "old library");
    dest.Write("sdk/gone.txt", "deleted by the run");
    fs::create_directories(dest.path() / "sdk/emptydir");
    dest.Write("sdk/mine.txt", "the user's");
    chmod((dest / "sdk/mine.txt").c_str(), 0444);
    dest.Write("sdk/install.ini", "a=1\r\n");
    dest.Write("sdk/install.ini.tmp", "z=9");
  }
  void TearDown() override {
    inst::SetJournalMarkerFolder("");
    if (inst::g_install.ProgramFile != nullptr) g_inner.Close(inst::g_install.ProgramFile);
    inst::g_install.ProgramFile = nullptr;
  }

  fixture::Distribution Product(bool damaged) const {
    fixture::Distribution d = fixture::Build({
        {"doc\\kesto.htm", Text("new page")},
        {"lib\\kestownt.dll", Contents(20000, 1), inst::kMethodPacked},
        {"gone.txt", {}, inst::kMethodDelete},
        {"emptydir", {}, inst::kMethodDelete},
        {"new\\deeper\\a.txt", Text("a"), inst::kMethodStored, 0, 1700000000, 0x8124},  // read-only
        {"kestownt.dll", Text("system copy"), inst::kMethodStored, 1},
        {"last.bin", Contents(9000, 2), inst::kMethodPacked},
    });
    if (damaged) {
      d.payload[d.recordAt[6] + inst::entry_offset::kContentCrc] ^= 1;
      fixture::Reseal(d.payload, d.recordAt[6]);
    }
    return d;
  }

  // Runs an extraction of d into the folders sdk and dll under top: "" when
  // it finished, else the last box's text.
  std::string Run(const fixture::Distribution& d, const inst::ExtractOptions& options = kPurging,
                  const fs::path& top = {}) {
    inst::g_install = inst::InstallState{};
    inst::ResetPayloadReader();
    const fs::path into = top.empty() ? dest.path() : top;
    std::strcpy(inst::g_install.DestFolders[0], (into / "sdk").c_str());
    std::strcpy(inst::g_install.DestFolders[1], (into / "dll").c_str());
    inst::g_install.ComponentSelected[0] = 1;
    inst::g_install.ComponentSelected[1] = 1;
    inst::g_install.ExpressMode = 1;
    inst::g_install.Header = d.header;
    source.Write("setup.bin", d.payload);
    if (inst::g_install.ProgramFile != nullptr) g_inner.Close(inst::g_install.ProgramFile);
    inst::g_install.ProgramFile = g_inner.OpenRead((source / "setup.bin").c_str());
    fake.shown.clear();
    fake.tickStep = 50;  // every progress checkpoint pumps: a Cancel may come at each
    try {
      inst::ExtractFiles(options);
      return "";
    } catch (const ProcessEnded&) {
      return fake.shown.empty() ? "(no box)" : fake.shown.back().text;
    }
  }

  // The destination after the product installed in full.
  State Installed() const {
    State want = before;
    want.erase("sdk/gone.txt");
    want.erase("sdk/emptydir/");
    want.erase("sdk/old/kestownt.dll");
    want["sdk/doc/kesto.htm"] = "new page";
    want.erase("sdk/install.ini.tmp");
    want["sdk/install.ini"] = "z=9\r\na=1\r\n";
    const Bytes library = Contents(20000, 1);
    want["sdk/lib/"] = "";
    want["sdk/lib/kestownt.dll"] = std::to_string(std::hash<std::string>{}(std::string(library.begin(), library.end())));
    want["sdk/new/"] = "";
    want["sdk/new/deeper/"] = "";
    want["sdk/new/deeper/a.txt"] = "a (read-only)";
    want["dll/"] = "";
    want["dll/kestownt.dll"] = "system copy";
    const Bytes last = Contents(9000, 2);
    want["sdk/last.bin"] = std::to_string(std::hash<std::string>{}(std::string(last.begin(), last.end())));
    return want;
  }

  // Kills a run of the product (damaged or not) at call g_at; true when it
  // was killed (else it ended before that call).
  bool KilledRun(bool damaged) {
    fflush(nullptr);
    const pid_t child = fork();
    if (child == -1) {
      ADD_FAILURE() << "fork";
      return false;
    }
    if (child == 0) {
      g_calls = 0;
      Run(Product(damaged));
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFSIGNALED(status);
  }

  FakePlatform fake;
  inst::Platform counting;
  TempDir dest;
  TempDir source;
  TempDir markers;  // the user's temporary folder
  State before;
};

TEST_F(Rollback, AFinishedRunKeepsItsFilesAndLeavesNoSavedCopy) {
  ASSERT_EQ(Run(Product(false)), "");
  EXPECT_EQ(StateOf(dest.path()), Installed());
}

// A damaged entry, a Cancel at each pump, a failure of each write, move,
// deletion or folder operation in turn (the journal's own writes included):
// every way the run ends early restores the destination.
TEST_F(Rollback, EveryEarlyEndRestoresTheDestination) {
  EXPECT_EQ(Run(Product(true)), "Corrupted installation file(s) (err=5).\n\nInstallation terminated.");
  EXPECT_EQ(StateOf(dest.path()), before);

  g_fault = Fault::kFail;
  int earlyEnds = 0;
  for (g_at = 0;; ++g_at) {
    SCOPED_TRACE("call " + std::to_string(g_at));
    g_calls = 0;
    const std::string ended = Run(Product(false));
    if (!ended.empty()) {
      ++earlyEnds;
      EXPECT_EQ(StateOf(dest.path()), before) << ended;
      continue;
    }
    if (g_calls <= g_at) {  // no call was struck: every one has been
      EXPECT_EQ(StateOf(dest.path()), Installed());
      break;
    }
    // A failed purge or folder removal is passed over, as is a journal that
    // cannot be deleted at the end (the next run deletes it); no saved copy
    // or work file stays.
    for (const auto& [name, contents] : StateOf(dest.path())) {
      EXPECT_EQ(name.find(".~sv"), std::string::npos) << name;
      EXPECT_EQ(name.find(".~in"), std::string::npos) << name;
    }
    MakeBefore();
  }
  EXPECT_GT(earlyEnds, 20);
}

}  // namespace

namespace {

// The next run after a process killed at any point of a run (between any two
// of its changes, the journal's own writes included, and inside the rollback
// of a damaged run) undoes what the killed run left, before it installs:
// into the same folders, or into others, where the marker in the temporary
// folder leads it to the killed run's journal.
TEST_F(Rollback, TheNextRunUndoesWhatAKilledRunLeft) {
  TempDir other;
  for (const fs::path& next : {dest.path(), other.path()}) {
    for (bool damaged : {false, true}) {
      g_fault = Fault::kKill;
      bool killedLast = true;
      for (g_at = 0; killedLast; ++g_at) {
        SCOPED_TRACE(std::string(damaged ? "damaged" : "whole") + ", killed at call " + std::to_string(g_at) +
                     ", next run into " + next.string());
        MakeBefore();
        killedLast = KilledRun(damaged);
        // The next run: a distribution without entries.
        const int at = g_at;
        g_at = -1;
        EXPECT_EQ(Run(fixture::Build({}), kNextRun, next), "");
        g_at = at;
        const State after = StateOf(dest.path());
        // A damaged run never finishes; killed once a whole run had finished
        // (the journal said so), the files stay installed.
        if (damaged) {
          EXPECT_EQ(after, before);
        } else if (!killedLast || after != before) {
          EXPECT_EQ(after, Installed());
        }
        EXPECT_TRUE(fs::is_empty(markers.path()));
        EXPECT_TRUE(fs::is_empty(other.path()));
        EXPECT_TRUE(fake.shown.empty()) << fake.shown.front().text;
      }
      EXPECT_GT(g_at, 40);
    }
  }
}

// A journal many times longer than the pieces it is read back in, with more
// records than a window keeps (each file replaces one: a saved copy and a
// work file): a failed run puts every file back, newest first, and a finished
// one deletes every saved copy.
TEST_F(Rollback, AJournalLongerThanAPieceIsReadBackWhole) {
  std::vector<fixture::Entry> entries;
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "many\\file" + std::to_string(i) + ".txt";
    entries.push_back({name, Text("new " + std::to_string(i))});
    dest.Write("sdk/many/file" + std::to_string(i) + ".txt", "old " + std::to_string(i));
  }
  entries.push_back({"last.bin", Contents(9000, 2), inst::kMethodPacked});
  before = StateOf(dest.path());
  fixture::Distribution d = fixture::Build(entries);
  const size_t last = d.recordAt.size() - 1;
  d.payload[d.recordAt[last] + inst::entry_offset::kContentCrc] ^= 1;
  fixture::Reseal(d.payload, d.recordAt[last]);
  EXPECT_EQ(Run(d), "Corrupted installation file(s) (err=5).\n\nInstallation terminated.");
  EXPECT_EQ(StateOf(dest.path()), before);

  EXPECT_EQ(Run(fixture::Build(entries)), "");
  State want = before;
  for (int i = 0; i < 1500; ++i) want["sdk/many/file" + std::to_string(i) + ".txt"] = "new " + std::to_string(i);
  const Bytes lastBytes = Contents(9000, 2);
  want["sdk/last.bin"] = std::to_string(std::hash<std::string>{}(std::string(lastBytes.begin(), lastBytes.end())));
  want.erase("sdk/install.ini.tmp");
  want["sdk/install.ini"] = "z=9\r\na=1\r\n";
  EXPECT_EQ(StateOf(dest.path()), want);
}

// A saved copy that cannot be moved back is named, and kept with the journal;
// the next run puts it back.
TEST_F(Rollback, AnUnrestoredCopyIsNamedAndTheNextRunRestoresIt) {
  static int refusals;
  refusals = 1;
  counting.MoveReplacing = [](const char* from, const char* to) {
    if (std::strstr(from, "kesto.htm.~sv") != nullptr && refusals-- > 0) return false;
    return g_inner.MoveReplacing(from, to);
  };
  EXPECT_EQ(Run(Product(true)), "Corrupted installation file(s) (err=5).\n\nInstallation terminated.");
  ASSERT_EQ(fake.shown.size(), 2u);
  EXPECT_NE(fake.shown[0].text.find("could not be put back"), std::string::npos);
  const std::string page = dest / "sdk" + "\\doc\\kesto.htm";
  EXPECT_NE(fake.shown[0].text.find("\n" + page + ".~sv  (" + page + ")"), std::string::npos) << fake.shown[0].text;
  EXPECT_TRUE(fs::exists(dest / "sdk/doc/kesto.htm.~sv"));
  EXPECT_TRUE(fs::exists(dest / "sdk/~setup.~jn"));
  EXPECT_EQ(Run(fixture::Build({}), kNextRun), "");
  EXPECT_EQ(StateOf(dest.path()), before);
}

}  // namespace

namespace {

// A marker leads only to a journal of this installer whose records hold up
// as they did when written; a journal it cannot reach is named, one whose
// run holds it open is left to that run, and nothing else is touched. The
// log says what became of each.
TEST_F(Rollback, AMarkerLeadsOnlyToASoundJournal) {
  const std::string magic("KESTO-SETUP-JOURNAL-1", sizeof "KESTO-SETUP-JOURNAL-1");
  const std::string made = dest / "a/made.txt";  // a file of the killed run's
  const std::string victim = dest / "victim.txt";
  const std::string other = dest / "other.txt";
  const std::string nul(1, '\0');
  const auto text = [this](const std::string& name) {
    const Bytes bytes = dest.Read(name);
    return std::string(bytes.begin(), bytes.end());
  };
  TempDir elsewhere;  // the next run's folders
  static uint32_t refusal;  // the error OpenRead gives for a journal; 0: none
  counting.OpenRead = [](const char* path) -> inst::PlatformFile* {
    if (refusal != 0 && std::strstr(path, "~setup.~jn") != nullptr) return nullptr;
    return g_inner.OpenRead(path);
  };
  struct Case {
    const char* what;
    const char* folder;   // of the journal, under dest
    std::string journal;  // its bytes; none when the folder is not made
    uint32_t refusal;
    const char* logged;   // what the log says of the journal, before its path
    bool named;           // in a message
    bool markerStays;
  };
  const Case cases[] = {
      {"a sound journal", "a", magic + "W" + made + nul + nul, 0, "journal of an interrupted run settled: ", false,
       false},
      {"not a journal", "a", "hello", 0, "not a journal of this installer, left alone: ", false, false},
      {"a saved copy that is no side name", "a", magic + "S" + victim + nul + other + nul, 0,
       "not a journal of this installer, left alone: ", false, false},
      {"a '..' in a path", "a", magic + "W" + dest / "a/../victim.txt" + nul + nul, 0,
       "not a journal of this installer, left alone: ", false, false},
      {"a folder that is gone", "gone", "", 0, "journal of an interrupted run cannot be reached, its changes are not undone: ", true, false},
      {"a journal that cannot be read", "a", magic + "W" + victim + nul + nul, 5,
       "journal of an interrupted run cannot be reached, its changes are not undone: ", true, true},
      {"a journal its run holds open", "a", magic + "W" + victim + nul + nul, 32,
       "journal in use by another run, left alone: ", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeBefore();
    dest.Write("a/made.txt", "made by the killed run");
    dest.Write("victim.txt", "the user's");
    dest.Write("other.txt", "another");
    fs::remove_all(markers.path());
    fs::create_directories(markers.path());
    const std::string journal = dest / c.folder + "/~setup.~jn";
    if (!c.journal.empty()) dest.Write(std::string(c.folder) + "/~setup.~jn", c.journal);
    ASSERT_TRUE(inst::PlaceJournalMarker(journal.c_str()));
    refusal = c.refusal;
    fake.lastError = c.refusal;
    ASSERT_TRUE(inst::OpenLog((source / "setup.log").c_str()));

    EXPECT_EQ(Run(fixture::Build({}), kNextRun, elsewhere.path()), "");
    inst::CloseLog();
    refusal = 0;
    const bool settles = std::string(c.what) == "a sound journal";
    EXPECT_EQ(fs::exists(made), !settles);
    EXPECT_EQ(text("victim.txt"), "the user's");
    EXPECT_EQ(text("other.txt"), "another");
    if (!c.journal.empty() && !settles) {
      EXPECT_EQ(text(std::string(c.folder) + "/~setup.~jn"), c.journal);
    }
    EXPECT_EQ(fs::exists(journal), !c.journal.empty() && !settles);
    EXPECT_EQ(fs::is_empty(markers.path()), !c.markerStays);
    const Bytes log = source.Read("setup.log");
    EXPECT_NE(std::string(log.begin(), log.end()).find(c.logged + journal), std::string::npos)
        << std::string(log.begin(), log.end());
    if (c.named) {
      ASSERT_EQ(fake.shown.size(), 1u);
      EXPECT_EQ(fake.shown[0].text,
                "An interrupted installation left changes that could not be undone in:\n\n" + dest / c.folder);
    } else {
      EXPECT_TRUE(fake.shown.empty()) << fake.shown.front().text;
    }
  }
}

}  // namespace

namespace {

// A journal in the run's own folder that no marker of the user's names was
// not made by one of the user's runs (another user may write to the folder):
// it is left alone, and nothing it names is touched; with its marker it is
// settled.
TEST_F(Rollback, AnUnmarkedJournalInTheRunsFolderIsLeftAlone) {
  const std::string magic("KESTO-SETUP-JOURNAL-1", sizeof "KESTO-SETUP-JOURNAL-1");
  const std::string victim = dest / "victim.txt";  // outside the run's folders
  const std::string journal = dest / "sdk" + "\\~setup.~jn";  // as the run joins it
  const std::string planted = magic + "W" + victim + std::string(2, '\0');
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked" : "unmarked");
    MakeBefore();
    dest.Write("victim.txt", "the user's");
    dest.Write("sdk/~setup.~jn", planted);
    if (marked) {
      ASSERT_TRUE(inst::PlaceJournalMarker(journal.c_str()));
    }
    ASSERT_TRUE(inst::OpenLog((source / "setup.log").c_str()));
    EXPECT_EQ(Run(fixture::Build({}), kNextRun), "");
    inst::CloseLog();
    EXPECT_EQ(fs::exists(victim), !marked);
    EXPECT_EQ(fs::exists(dest / "sdk/~setup.~jn"), !marked);
    EXPECT_TRUE(fs::is_empty(markers.path()));
    const Bytes log = source.Read("setup.log");
    const std::string said = marked ? "journal of an interrupted run settled: " : "left alone: ";
    EXPECT_NE(std::string(log.begin(), log.end()).find(said + journal), std::string::npos)
        << std::string(log.begin(), log.end());
  }
}

}  // namespace
