#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/crc16.h"
#include "format/entry.h"
#include "engine/extract.h"
#include "engine/payload_reader.h"
#include "engine/purge.h"
#include "format/product_form.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "support/distribution_fixture.h"
#include "support/fake_platform.h"
#include "support/windows_facts.h"
#include "support/temp_dir.h"
#include "winsvc/windows_version.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Contents;
using fixture::Entry;

constexpr char kTerminated[] = "\n\nInstallation terminated.";
constexpr inst::ExtractOptions kPlain = {false, false, 0, false, false};

std::string Fatal(const std::string& text) { return text + kTerminated; }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A record made field by field, with whatever contents follow it.
Bytes RawEntry(inst::EntryRecord record, const Bytes& body) {
  record.PackedSize = static_cast<uint32_t>(body.size());
  record.PackedCrc = fixture::Crc(body);
  Bytes out(inst::kMaxRecordLength);
  out.resize(inst::EncodeEntryRecord(record, out.data(), out.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The extraction over a payload file, with the SDK folder (index 0) and the
// DLL folder (index 1) in a temp folder and both components selected.
class Extraction : public ::testing::Test {
 public:
  void SetUp() override {
    inst::g_install = inst::InstallState{};
    inst::ResetPayloadReader();
    SetFolder(0, dest / "sdk");
    SetFolder(1, dest / "dll");
    inst::g_install.ComponentSelected[0] = 1;
    inst::g_install.ComponentSelected[1] = 1;
    inst::g_install.ExpressMode = 0;
    fake.windowsFacts = Facts(inst::kPlatformNt, 10, 0, 19045, inst::kProcessorX64);
    inst::ForgetWindowsFacts();
    fake.shown.clear();
    fake.answers.clear();
    fake.sleeps.clear();
    fake.progressCaptions.clear();
    fake.progressFiles.clear();
    fake.countBar.clear();
    fake.bytesBar.clear();
    fake.pumps = 0;
    fake.pumpTicks.clear();
    fake.ticks = 0;
    fake.tickStep = 0;
    fake.progressEnds = 0;
  }
  void TearDown() override {
    CloseProgramFile();
    while (inst::g_install.InstalledFiles != nullptr) {
      inst::InstalledFile* node = inst::g_install.InstalledFiles;
      inst::g_install.InstalledFiles = node->next;
      std::free(node->path);
      std::free(node);
    }
  }
  void CloseProgramFile() {
    if (inst::g_install.ProgramFile != nullptr) inst::Sys().Close(inst::g_install.ProgramFile);
    inst::g_install.ProgramFile = nullptr;
  }
  static void SetFolder(int index, const std::string& path) {
    ASSERT_LT(path.size(), sizeof inst::g_install.DestFolders[index]);
    std::strcpy(inst::g_install.DestFolders[index], path.c_str());
  }
  void Load(const inst::DistributionHeader& header, const Bytes& payload) {
    CloseProgramFile();
    inst::ResetPayloadReader();
    inst::g_install.Header = header;
    source.Write("setup.bin", payload);
    inst::g_install.ProgramFile = inst::Sys().OpenRead((source / "setup.bin").c_str());
    ASSERT_NE(inst::g_install.ProgramFile, nullptr);
  }
  void Load(const fixture::Distribution& distribution) { Load(distribution.header, distribution.payload); }
  // Runs the extraction: "" when it returned 103, else the text of the box
  // that ended the process.
  std::string Run(const inst::ExtractOptions& options = kPlain) {
    try {
      EXPECT_EQ(inst::ExtractFiles(options), 103);
      return "";
    } catch (const ProcessEnded&) {
      return fake.shown.empty() ? "(no box)" : fake.shown.back().text;
    }
  }
  // Every file and folder under the destination folder, relative, sorted;
  // folders end in '/'.
  std::vector<std::string> Tree() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(dest.path(), ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      std::string name = fs::relative(it->path(), dest.path()).generic_string();
      if (it->is_directory()) name += "/";
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Work files left anywhere under the destination.
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> left;
    for (const std::string& name : Tree()) {
      if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".~in") == 0) left.push_back(name);
    }
    return left;
  }
  std::string Read(const std::string& relative) const {
    Bytes bytes = dest.Read(relative);
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<std::string> Collected() const {
    std::vector<std::string> paths;
    for (const inst::InstalledFile* node = inst::g_install.InstalledFiles; node != nullptr; node = node->next) {
      paths.push_back(node->path);
    }
    return paths;
  }

  FakePlatform fake;
  TempDir dest;
  TempDir source;
};

TEST_F(Extraction, StoredPackedAndEmptyEntriesWithProgressAndCollectedPaths) {
  const Bytes header = Contents(3000, 2);
  const Bytes dll = Contents(20000, 3);
  Load(fixture::Build({
      {"doc\\kesto.htm", Text("<html>stored</html>"), inst::kMethodStored, 0},
      {"inc\\kesto.h", header, inst::kMethodPacked, 0},
      {"lib\\empty.lib", {}, inst::kMethodPacked, 0},
      {"kestownt.dll", dll, 7, 1},  // any method but 0 and 2 is packed
  }));
  fake.tickStep = 50;  // every progress checkpoint is due
  EXPECT_EQ(Run({true, false, 0, false, false}), "");

  EXPECT_EQ(Tree(), (std::vector<std::string>{"dll/", "dll/kestownt.dll", "sdk/", "sdk/doc/", "sdk/doc/kesto.htm",
                                              "sdk/inc/", "sdk/inc/kesto.h", "sdk/lib/", "sdk/lib/empty.lib"}));
  EXPECT_EQ(Read("sdk/doc/kesto.htm"), "<html>stored</html>");
  EXPECT_EQ(dest.Read("sdk/inc/kesto.h"), header);
  EXPECT_EQ(dest.Read("sdk/lib/empty.lib"), Bytes{});
  EXPECT_EQ(dest.Read("dll/kestownt.dll"), dll);
  // Only the DLLs: the list serves the search for their earlier copies.
  EXPECT_EQ(Collected(), std::vector<std::string>{dest / "dll" + "\\kestownt.dll"});

  EXPECT_EQ(fake.progressCaptions, std::vector<std::string>{".. Installing files .."});
  EXPECT_EQ(fake.progressFiles,
            (std::vector<std::string>{"doc\\kesto.htm", "inc\\kesto.h", "lib\\empty.lib", "kestownt.dll"}));
  // Entries handled before the one in work: the bar never reaches 1000. The
  // byte bar moves between the decoder's windows too; a value is set only
  // when it changes.
  EXPECT_EQ(fake.countBar, (std::vector<int>{0, 250, 500, 750}));
  const double total = 19 + 3000 + 0 + 20000;
  EXPECT_EQ(fake.bytesBar, (std::vector<int>{static_cast<int>(1000 * 19 / total), static_cast<int>(1000 * 3019 / total),
                                             static_cast<int>(1000 * (3019 + 8192) / total),
                                             static_cast<int>(1000 * (3019 + 16384) / total), 1000}));
  // Every checkpoint: each entry's end, the reads of the stored entry and of
  // the empty entry's packed bytes, the DLL's two windows before its last;
  // and once more after the last entry.
  EXPECT_EQ(fake.pumps, 9);
  EXPECT_EQ(fake.sleeps, std::vector<unsigned>{250});
  EXPECT_EQ(fake.progressEnds, 1);
  EXPECT_TRUE(fake.shown.empty());
}

TEST_F(Extraction, NothingToExtract) {
  Load(fixture::Build({}));
  inst::g_install.ExpressMode = 1;
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(fake.progressCaptions.size(), 1u);
  EXPECT_TRUE(fake.countBar.empty());
  EXPECT_TRUE(fake.sleeps.empty());  // no pause in express mode
  EXPECT_EQ(fake.pumps, 1);
  EXPECT_EQ(fake.progressEnds, 1);
  EXPECT_TRUE(Tree().empty());
}

// Each failure of the record table, with the entry at fault after a good one:
// the report, and the destination as it was before the run (the good file and
// the folders made for either entry gone, the journal gone).
TEST_F(Extraction, EveryFailureReportsItsTextAndLeavesTheDestinationAsItWas) {
  static int wholeWritesLeft = -1;
  struct Row {
    const char* what;
    std::string expected;
    std::function<void(fixture::Distribution&, Extraction&)> damage;
    inst::ExtractOptions options = kPlain;
  };
  auto bad = [](fixture::Distribution& d) -> size_t { return d.recordAt[1]; };
  const auto fakeWrite = fake.table.Write;
  std::vector<Row> rows = {
      {"record length unreadable", Fatal("Corrupted installation file(s) (err=1)."),
       [&](fixture::Distribution& d, Extraction&) { d.payload.resize(bad(d) + 3); }},
      {"record length 40", Fatal("Corrupted installation file(s) (err=1)."),
       [&](fixture::Distribution& d, Extraction&) { fixture::PutU32(d.payload, bad(d), 40); }},
      {"record length 301", Fatal("Corrupted installation file(s) (err=1)."),
       [&](fixture::Distribution& d, Extraction&) { fixture::PutU32(d.payload, bad(d), 301); }},
      {"record cut short", Fatal("Corrupted installation file(s) (err=2)."),
       [&](fixture::Distribution& d, Extraction&) { d.payload.resize(bad(d) + 30); }},
      {"record checksum", Fatal("Corrupted installation file(s) (err=6)."),
       [&](fixture::Distribution& d, Extraction&) { d.payload[bad(d) + inst::entry_offset::kReserved28] ^= 1; }},
      {"contents cut short", Fatal("Corrupted installation file(s) (err=3)."),
       [&](fixture::Distribution& d, Extraction&) { d.payload.pop_back(); }},
      {"packed checksum", Fatal("Corrupted installation file(s) (err=4)."),
       [&](fixture::Distribution& d, Extraction&) { d.payload.back() ^= 0x40; }},
      {"content checksum", Fatal("Corrupted installation file(s) (err=5)."),
       [&](fixture::Distribution& d, Extraction&) {
         d.payload[bad(d) + inst::entry_offset::kContentCrc] ^= 1;
         fixture::Reseal(d.payload, bad(d));
       }},
      {"undecodable stream", Fatal("Decompression error (err=1)."),
       [&](fixture::Distribution& d, Extraction&) {
         inst::EntryRecord record{};
         std::strcpy(record.EntryName, "bad.bin");
         record.Method = inst::kMethodPacked;
         record.UnpackedSize = 100;
         d.payload.resize(bad(d));
         Bytes raw = RawEntry(record, Bytes(32, 0xFF));  // declares 31 code lengths of 19
         d.payload.insert(d.payload.end(), raw.begin(), raw.end());
       }},
      // The journal takes two blocks first, as the run makes the SDK folder.
      {"no memory for the journal", Fatal("Memory allocation error (err=5)."),
       [](fixture::Distribution&, Extraction& t) { t.fake.allocationsLeft = 1; }},
      {"no memory for the checksum table", Fatal("Insufficient memory (err=3)."),
       [](fixture::Distribution&, Extraction& t) { t.fake.allocationsLeft = 2; }},
      {"no memory for the content buffers", Fatal("Memory allocation error (err=3)."),
       // the table, then the first of the two buffers made before any entry
       [](fixture::Distribution&, Extraction& t) { t.fake.allocationsLeft = 3; }},
      {"no memory for the decoder", Fatal("Decompression error (err=1)."),
       // the table and the two buffers; the good entry is stored
       [](fixture::Distribution&, Extraction& t) { t.fake.allocationsLeft = 5; }},
      {"decoding fails and the packed checksum is wrong too", Fatal("Corrupted installation file(s) (err=4)."),
       [&](fixture::Distribution& d, Extraction&) {
         inst::EntryRecord record{};
         std::strcpy(record.EntryName, "bad.bin");
         record.Method = inst::kMethodPacked;
         record.UnpackedSize = 100;
         d.payload.resize(bad(d));
         Bytes raw = RawEntry(record, Bytes(32, 0xFF));
         raw.back() ^= 1;  // after the record's checksums were made
         d.payload.insert(d.payload.end(), raw.begin(), raw.end());
       }},
      {"codes past the end of the packed contents", Fatal("Decompression error (err=1)."),
       // The packed stream loses its second half; its checksums are made
       // right, so only the decoder can see it.
       [&](fixture::Distribution& d, Extraction&) {
         const Bytes contents = Contents(9000);
         Bytes packed = fixture::Pack(contents);
         packed.resize(packed.size() / 2);
         inst::EntryRecord record{};
         std::strcpy(record.EntryName, "sub\\bad.bin");
         record.Method = inst::kMethodPacked;
         record.UnpackedSize = static_cast<uint32_t>(contents.size());
         record.ContentCrc = fixture::Crc(contents);
         d.payload.resize(bad(d));
         Bytes raw = RawEntry(record, packed);
         d.payload.insert(d.payload.end(), raw.begin(), raw.end());
       }},
      {"zero-length packed contents that claim 4 GiB", Fatal("Decompression error (err=1)."),
       [&](fixture::Distribution& d, Extraction&) {
         inst::EntryRecord record{};
         std::strcpy(record.EntryName, "sub\\bad.bin");
         record.Method = inst::kMethodPacked;
         record.UnpackedSize = 0xFFFFFFF0u;  // zeros, whose CRC-16 is the 0 recorded
         d.header.TotalUnpackedSize = 0xFFFFFFFFu;
         d.payload.resize(bad(d));
         Bytes raw = RawEntry(record, {});
         d.payload.insert(d.payload.end(), raw.begin(), raw.end());
       }},
      {"an entry larger than the header's total", Fatal("Corrupted installation file(s) (err=6)."),
       [&](fixture::Distribution& d, Extraction&) { d.header.TotalUnpackedSize -= 1; }},
      {"no memory for the list of written files", Fatal("Memory allocation error (err=5)."),
       [](fixture::Distribution& d, Extraction& t) {
         // Only a DLL goes into the list. Count the allocations of a whole
         // run: the last two are the bad entry's list node and path.
         d = fixture::Build({{"good.txt", Text("good")}, {"sub\\bad.dll", Contents(9000), 1}});
         t.fake.allocationsLeft = 1000;
         t.Load(d);
         EXPECT_EQ(t.Run({true, false, 0, false, false}), "");
         const int used = 1000 - t.fake.allocationsLeft;
         t.TearDown();
         t.SetUp();
         fs::remove_all(t.dest / "sdk");
         t.fake.allocationsLeft = used - 2;
       },
       {true, false, 0, false, false}},
      {"folder cannot be created", Fatal("Can't create directory (err=4)."),
       // A stale error code is cleared first: a file in the way sets none.
       [](fixture::Distribution&, Extraction& t) {
         t.dest.Write("sdk/sub", "a file where a folder belongs");
         t.fake.lastError = 183;
         t.fake.systemMessage = "Stale.\r\n";
       }},
      {"folder creation refused", "Can't create directory (err=4).\n\nAccess is denied.\n\nInstallation terminated.",
       [](fixture::Distribution&, Extraction& t) {
         t.fake.systemMessage = "Access is denied.\r\n";
         t.fake.table.MakeFolder = [](const char* path) {
           if (std::strstr(path, "sub") == nullptr) return inst::PosixPlatform()->MakeFolder(path);
           FakePlatform::Current().lastError = 5;
           return false;
         };
       }},
      {"file cannot be created", Fatal("Can't create file (err=5)."),
       [](fixture::Distribution&, Extraction& t) { fs::create_directories(t.dest / "sdk/sub/bad.bin"); }},
      {"short write", Fatal("Can't write file (err=6)."),
       [](fixture::Distribution&, Extraction& t) {
         wholeWritesLeft = 1;
         t.fake.table.Write = [](inst::PlatformFile* file, const void* buffer, size_t bytes) {
           if (wholeWritesLeft-- > 0) return inst::PosixPlatform()->Write(file, buffer, bytes);
           return inst::PosixPlatform()->Write(file, buffer, bytes - 1);
         };
       }},
      {"close loses bytes", Fatal("Can't write file (err=6)."),
       [](fixture::Distribution&, Extraction& t) { t.fake.closeFails = true; }},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    fs::remove_all(dest / "sdk");
    fake.shown.clear();
    fake.allocationsLeft = -1;
    fake.closeFails = false;
    fake.table.Write = fakeWrite;
    fake.table.MakeFolder = inst::PosixPlatform()->MakeFolder;
    fake.lastError = 0;
    fake.systemMessage.clear();
    fixture::Distribution d = fixture::Build({{"good.txt", Text("good")}, {"sub\\bad.bin", Contents(9000), 1}});
    row.damage(d, *this);
    Load(d);
    const std::vector<std::string> before = Tree();
    EXPECT_EQ(Run(row.options), row.expected);
    EXPECT_EQ(Tree(), before);
  }
  fake.table.Write = fakeWrite;
  fake.table.MakeFolder = inst::PosixPlatform()->MakeFolder;
}

TEST_F(Extraction, AFailedRunTakesOnlyTheFoldersItMade) {
  // The bad entry needs x\y\z; the good one before it made sdk. Of sdk, x,
  // y and z only those the run made go; an x that was there before stays.
  for (bool xBefore : {false, true}) {
    SCOPED_TRACE(xBefore ? "x there before" : "x made for the entry");
    fs::remove_all(dest / "sdk");
    if (xBefore) fs::create_directories(dest / "sdk/x");
    fixture::Distribution d = fixture::Build({{"good.txt", Text("good")}, {"x\\y\\z\\bad.bin", Contents(9000), 1}});
    d.payload[d.recordAt[1] + inst::entry_offset::kContentCrc] ^= 1;
    fixture::Reseal(d.payload, d.recordAt[1]);
    Load(d);
    EXPECT_EQ(Run(), Fatal("Corrupted installation file(s) (err=5)."));
    const std::vector<std::string> want = xBefore ? std::vector<std::string>{"sdk/", "sdk/x/"} : std::vector<std::string>{};
    EXPECT_EQ(Tree(), want);
  }
}

TEST(EntryRecordFormat, EncodeDecodeRoundTripAndLimits) {
  FakePlatform fake;
  inst::EntryRecord entry{};
  entry.ContentCrc = 0x1234;
  entry.PackedCrc = 0x5678;
  entry.UnpackedSize = 0x01020304;
  entry.PackedSize = 0x0A0B0C0D;
  entry.Method = inst::kMethodPacked;
  entry.FolderIndex = 15;
  entry.Reserved28 = 0xCAFEF00D;
  entry.FileTime = 0x5F5E1000;
  entry.FileMode = inst::kModeRegularFile;
  std::strcpy(entry.EntryName, "examples\\c\\kestoel1.c");
  uint8_t bytes[inst::kMaxRecordLength];
  const size_t length = inst::EncodeEntryRecord(entry, bytes, sizeof bytes);
  // The name, its terminator and seven zero bytes.
  EXPECT_EQ(length, inst::kEntryFixedSize + std::strlen(entry.EntryName) + 1 + 7);
  EXPECT_EQ(inst::PeekRecordLength(bytes), length);
  EXPECT_EQ(bytes[inst::entry_offset::kFolderIndex], 15);
  EXPECT_EQ(bytes[inst::entry_offset::kUnpackedSize], 0x04);
  EXPECT_EQ(bytes[inst::entry_offset::kUnpackedSize + 3], 0x01);
  for (size_t i = inst::kEntryFixedSize + std::strlen(entry.EntryName); i < length; ++i) EXPECT_EQ(bytes[i], 0);

  uint8_t* table = inst::MakeCrc16Table();
  const uint16_t stored = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
  EXPECT_EQ(inst::ComputeRecordCrc(table, bytes, length), stored);
  bytes[length - 1] = 1;  // any byte of the record is covered
  EXPECT_NE(inst::ComputeRecordCrc(table, bytes, length), stored);
  bytes[length - 1] = 0;
  std::free(table);

  inst::EntryRecord decoded{};
  ASSERT_EQ(inst::DecodeEntryRecord(bytes, length, &decoded), inst::EntryDecodeResult::kOk);
  EXPECT_EQ(decoded.RecordLength, length);
  EXPECT_EQ(decoded.RecordCrc, stored);
  EXPECT_EQ(decoded.ContentCrc, entry.ContentCrc);
  EXPECT_EQ(decoded.PackedCrc, entry.PackedCrc);
  EXPECT_EQ(decoded.UnpackedSize, entry.UnpackedSize);
  EXPECT_EQ(decoded.PackedSize, entry.PackedSize);
  EXPECT_EQ(decoded.Method, entry.Method);
  EXPECT_EQ(decoded.FolderIndex, entry.FolderIndex);
  EXPECT_EQ(decoded.Reserved28, entry.Reserved28);
  EXPECT_EQ(decoded.FileTime, entry.FileTime);
  EXPECT_EQ(decoded.FileMode, entry.FileMode);
  EXPECT_STREQ(decoded.EntryName, entry.EntryName);

  // Long names give up padding; 261 characters is the longest name.
  std::memset(entry.EntryName, 'n', 261);
  entry.EntryName[261] = '\0';
  EXPECT_EQ(inst::EncodeEntryRecord(entry, bytes, sizeof bytes), 300u);
  ASSERT_EQ(inst::DecodeEntryRecord(bytes, 300, &decoded), inst::EntryDecodeResult::kOk);
  EXPECT_EQ(std::strlen(decoded.EntryName), 261u);
  // Too small a buffer, or a given length that cannot hold the name.
  EXPECT_EQ(inst::EncodeEntryRecord(entry, bytes, 299), 0u);
  entry.RecordLength = 299;
  EXPECT_EQ(inst::EncodeEntryRecord(entry, bytes, sizeof bytes), 0u);

  // Decoding refuses lengths outside 41..300, a length that disagrees with the
  // record's own, and a name without its terminator.
  std::strcpy(entry.EntryName, "ab");
  entry.RecordLength = 41;
  ASSERT_EQ(inst::EncodeEntryRecord(entry, bytes, sizeof bytes), 41u);
  EXPECT_EQ(inst::DecodeEntryRecord(bytes, 41, &decoded), inst::EntryDecodeResult::kOk);
  EXPECT_EQ(inst::DecodeEntryRecord(bytes, 40, &decoded), inst::EntryDecodeResult::kBadLength);
  bytes[40] = 'c';
  EXPECT_EQ(inst::DecodeEntryRecord(bytes, 41, &decoded), inst::EntryDecodeResult::kNoTerminator);
  entry.RecordLength = 40;
  EXPECT_EQ(inst::EncodeEntryRecord(entry, bytes, sizeof bytes), 0u);
}

// With MergeRecord the record the extraction leaves comes first, then the
// lines the folder held before, each distinct line once; without it the
// distribution's record simply replaces the old one.
TEST_F(Extraction, InstallRecordMerge) {
  const auto build = [] {
    return fixture::Build({{"install.ini", Text("kesto.version=3.8\r\nshared=1\r\n")}, {"a.txt", Text("a")}});
  };
  dest.Write("sdk/install.ini", "desktop.program.group.name=DRAV Imaging\r\nshared=1\r\n");
  Load(build());
  EXPECT_EQ(Run({false, true, 0, false, false}), "");
  EXPECT_EQ(Read("sdk/install.ini"), "kesto.version=3.8\r\nshared=1\r\ndesktop.program.group.name=DRAV Imaging\r\n");
  EXPECT_FALSE(fs::exists(dest / "sdk/install.ini.tmp"));

  dest.Write("sdk/install.ini", "old=1\r\n");
  Load(build());
  EXPECT_EQ(Run(kPlain), "");
  EXPECT_EQ(Read("sdk/install.ini"), "kesto.version=3.8\r\nshared=1\r\n");
}

// A hostile name, an out-of-range folder index, an unterminated name or a
// stored/delete entry whose sizes differ is refused before anything is
// written or deleted -- also when its component is not selected.
TEST_F(Extraction, HostileRecordsWriteAndDeleteNothing) {
  struct Record {
    const char* what;
    std::function<Bytes()> make;
  };
  auto named = [](const char* name, uint32_t method) {
    return [name, method] {
      Entry entry{name, method == inst::kMethodDelete ? Bytes{} : Text("payload"), method, 0};
      return fixture::EncodeEntry(entry);
    };
  };
  auto patched = [](std::function<void(Bytes&)> edit) {
    return [edit] {
      Bytes bytes = fixture::EncodeEntry({"ok.txt", Text("payload")});
      edit(bytes);
      fixture::Reseal(bytes, 0);
      return bytes;
    };
  };
  std::vector<Record> records = {
      {"parent stored", named("..\\victim.txt", inst::kMethodStored)},
      {"parent packed", named("..\\victim.txt", inst::kMethodPacked)},
      {"parent deleted", named("..\\victim.txt", inst::kMethodDelete)},
      {"deep parent", named("doc\\..\\..\\victim.txt", inst::kMethodStored)},
      {"absolute", named("\\victim.txt", inst::kMethodStored)},
      {"drive", named("C:\\victim.txt", inst::kMethodDelete)},
      {"UNC", named("\\\\server\\share\\victim.txt", inst::kMethodStored)},
      {"stream", named("keep.txt:evil", inst::kMethodStored)},
      {"trailing dot", named("keep.txt.", inst::kMethodDelete)},
      {"trailing blank", named("keep.txt ", inst::kMethodStored)},
      {"device", named("doc\\CON.txt", inst::kMethodStored)},
      {"device deleted", named("lpt1", inst::kMethodDelete)},
      {"wildcard", named("doc\\a?b.txt", inst::kMethodStored)},
      {"control character", named("doc\\a\tb.txt", inst::kMethodStored)},
      {"folder index 16", patched([](Bytes& b) { fixture::PutU32(b, inst::entry_offset::kFolderIndex, 16); })},
      {"folder index huge",
       patched([](Bytes& b) { fixture::PutU32(b, inst::entry_offset::kFolderIndex, 0xFFFFFFFFu); })},
      {"no terminator", patched([](Bytes& b) {
         const uint32_t length = inst::PeekRecordLength(b.data());
         std::fill(b.begin() + inst::entry_offset::kEntryName, b.begin() + length, 'A');
       })},
      {"stored sizes differ",
       patched([](Bytes& b) { fixture::PutU32(b, inst::entry_offset::kUnpackedSize, 3); })},
      {"delete sizes differ", patched([](Bytes& b) {
         fixture::PutU32(b, inst::entry_offset::kMethod, inst::kMethodDelete);
         fixture::PutU32(b, inst::entry_offset::kUnpackedSize, 0);
       })},
  };
  for (int selected = 1; selected >= 0; --selected) {
    for (const Record& record : records) {
      SCOPED_TRACE(std::string(record.what) + (selected ? " (selected)" : " (not selected)"));
      TearDown();
      SetUp();
      inst::g_install.ComponentSelected[0] = selected;
      fs::remove_all(dest.path());
      dest.Write("victim.txt", "outside");
      dest.Write("sdk/keep.txt", "inside");
      const std::vector<std::string> before = Tree();
      fake.shown.clear();
      fixture::Distribution d = fixture::Build({});
      d.header.FileCount = 1;
      d.payload = record.make();
      // As much as a record may carry, so that only the record's own fault stops it.
      d.header.TotalUnpackedSize = static_cast<uint32_t>(d.payload.size());
      Load(d);
      EXPECT_EQ(Run({true, false, 1, false, false}), Fatal("Corrupted installation file(s) (err=6)."));
      EXPECT_EQ(Tree(), before);
      EXPECT_EQ(Read("victim.txt"), "outside");
      EXPECT_TRUE(Collected().empty());
    }
  }
}

TEST_F(Extraction, TargetLongerThanAPathIsRefused) {
  const std::string deep = dest / std::string(240 - dest.path().string().size(), 'd');
  SetFolder(0, deep);
  Load(fixture::Build({{"doc\\a-name-of-twenty-chars.txt", Text("x")}}));
  EXPECT_EQ(Run(), Fatal("Can't create file (err=5)."));
  EXPECT_TRUE(Tree().empty());

  // A delete entry with such a target has nothing to delete.
  Load(fixture::Build({{"doc\\a-name-of-twenty-chars.txt", {}, inst::kMethodDelete}}));
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(Tree().empty());
}

TEST_F(Extraction, EmptyDestinationFolderIsRefused) {
  SetFolder(0, "");
  Load(fixture::Build({{"x.txt", Text("x")}}));
  EXPECT_EQ(Run(), Fatal("Can't create directory (err=4)."));
}

TEST_F(Extraction, RecordLengthBounds) {
  // 41: a two-character name, its terminator and no padding; 300: the longest.
  const std::string longest(300 - 38 - 1, 'n');
  fixture::Distribution d =
      fixture::Build({{"ab", Text("1"), inst::kMethodStored, 0, 0, inst::kModeRegularFile, 41},
                      {longest.substr(0, 100) + "\\" + longest.substr(101), Text("2"), inst::kMethodStored, 1}});
  inst::g_install.ComponentSelected[1] = 0;  // read and checked only: its target would not fit a path
  ASSERT_EQ(inst::PeekRecordLength(d.payload.data()), 41u);
  ASSERT_EQ(inst::PeekRecordLength(d.payload.data() + d.recordAt[1]), 300u);
  Load(d);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Read("sdk/ab"), "1");
}

TEST_F(Extraction, UnselectedComponentIsReadAndCheckedButNotWritten) {
  inst::g_install.ComponentSelected[1] = 0;
  fixture::Distribution d = fixture::Build({
      {"kestownt.dll", Contents(10000), inst::kMethodPacked, 1},
      {"doc\\kesto.htm", Text("doc"), inst::kMethodStored, 0},
  });
  Load(d);
  fake.tickStep = 50;  // every progress checkpoint is due
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"sdk/", "sdk/doc/", "sdk/doc/kesto.htm"}));
  // Both bars pass over the unselected entry as if it had been written.
  EXPECT_EQ(fake.countBar, (std::vector<int>{0, 500}));
  EXPECT_EQ(fake.bytesBar, (std::vector<int>{0, static_cast<int>(1000.0 * 10000 / 10003), 1000}));

  // Its contents are still checked.
  d.payload[d.recordAt[1] - 1] ^= 0x10;
  Load(d);
  EXPECT_EQ(Run(), Fatal("Corrupted installation file(s) (err=4)."));
}

// A read-only file where an entry goes stops the installation, as Windows'
// MoveFileEx refuses to replace it; the file stays as it was.
TEST_F(Extraction, AReadOnlyTargetStopsTheInstallationAndStays) {
  dest.Write("sdk/readme.txt", "kept");
  chmod((dest / "sdk/readme.txt").c_str(), 0444);
  Load(fixture::Build({{"readme.txt", Text("new"), inst::kMethodStored, 0}}));
  EXPECT_EQ(Run(), Fatal("Can't create file (err=5)."));
  EXPECT_EQ(Read("sdk/readme.txt"), "kept");
}

TEST_F(Extraction, PurgeDeletesSameNamedFilesInAnyCaseOnlyForMaskedFolders) {
  dest.Write("sdk/lib/kestownt.dll", "old");
  dest.Write("sdk/bin/old/KESTOWNT.DLL", "older");
  dest.Write("sdk/x/KestoWnt.Dll", "oldest");
  dest.Write("sdk/x/other.dll", "other");
  fs::create_directories(dest / "sdk/y/kestownt.dll");  // a folder of that name stays
  dest.Write("sdk/y/kestownt.dll/inner.txt", "inner");
  dest.Write("sdk/ro/kestownt.dll", "read-only stays");
  chmod((dest / "sdk/ro/kestownt.dll").c_str(), 0444);
  dest.Write("dll/kestownt.dll", "dll folder");
  dest.Write("dll/sub/kestownt.dll", "dll folder, deeper");

  Load(fixture::Build({
      {"lib\\kestownt.dll", Text("new"), inst::kMethodStored, 0},
      {"kestownt.dll", Text("new dll"), inst::kMethodStored, 1},
  }));
  EXPECT_EQ(Run({false, false, 1, false, false}), "");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"dll/", "dll/kestownt.dll", "dll/sub/", "dll/sub/kestownt.dll",
                                              "sdk/", "sdk/bin/", "sdk/bin/old/", "sdk/lib/",
                                              "sdk/lib/kestownt.dll", "sdk/ro/", "sdk/ro/kestownt.dll", "sdk/x/",
                                              "sdk/x/other.dll", "sdk/y/", "sdk/y/kestownt.dll/",
                                              "sdk/y/kestownt.dll/inner.txt"}));
  EXPECT_EQ(Read("sdk/lib/kestownt.dll"), "new");
  EXPECT_EQ(Read("dll/kestownt.dll"), "new dll");
  EXPECT_EQ(Read("dll/sub/kestownt.dll"), "dll folder, deeper");  // folder 1 is not in the mask
}

TEST_F(Extraction, PurgeKeepsEveryFileThisRunWrote) {
  dest.Write("sdk/old/hello.exe", "stale");
  dest.Write("sdk/bin/hello.exe", "replaced");
  const fixture::Distribution d = fixture::Build({
      {"bin\\hello.exe", Text("first"), inst::kMethodStored, 0},
      {"bin\\x86\\hello.exe", Text("second"), inst::kMethodPacked, 0},
      {"HELLO.EXE", Text("third"), inst::kMethodStored, 0},
      {"bin\\hello.exe", Text("the last word"), inst::kMethodStored, 0},
  });
  Load(d);
  EXPECT_EQ(Run({false, false, 1, false, false}), "");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"sdk/", "sdk/HELLO.EXE", "sdk/bin/", "sdk/bin/hello.exe", "sdk/bin/x86/",
                                              "sdk/bin/x86/hello.exe", "sdk/old/"}));
  EXPECT_EQ(Read("sdk/bin/hello.exe"), "the last word");
  EXPECT_EQ(Read("sdk/bin/x86/hello.exe"), "second");

  // A second run replaces its own earlier files, and leaves no stale copy.
  dest.Write("sdk/old/hello.exe", "stale again");
  Load(d);
  EXPECT_EQ(Run({false, false, 1, false, false}), "");
  EXPECT_FALSE(fs::exists(dest / "sdk/old/hello.exe"));
  EXPECT_EQ(Read("sdk/HELLO.EXE"), "third");
}

TEST_F(Extraction, DeleteNamedFilesLeavesSystemHiddenFoldersAndMissingFoldersAlone) {
  dest.Write("a/kesto.ini", "x");
  inst::DeleteNamedFiles((dest / "missing").c_str(), "kesto.ini");
  inst::DeleteNamedFiles(nullptr, "kesto.ini");
  inst::DeleteNamedFiles((dest / "a/kesto.ini").c_str(), "kesto.ini");  // a file, not a folder
  EXPECT_TRUE(fs::exists(dest / "a/kesto.ini"));

  fake.table.QueryAttributes = [](const char* path) -> int32_t {
    const int32_t word = inst::PosixPlatform()->QueryAttributes(path);
    return word == int32_t{inst::kAttrDirectory} ? word | inst::kAttrSystem | inst::kAttrHidden : word;
  };
  inst::DeleteNamedFiles(dest.path().c_str(), "kesto.ini");
  EXPECT_TRUE(fs::exists(dest / "a/kesto.ini"));
  fake.table.QueryAttributes = inst::PosixPlatform()->QueryAttributes;
  inst::DeleteNamedFiles(dest.path().c_str(), "KESTO.INI");
  EXPECT_FALSE(fs::exists(dest / "a/kesto.ini"));
}

int64_t WriteTime(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

TEST_F(Extraction, KeepNewerLeavesLaterFilesAndWarns) {
  constexpr int64_t kExisting = 1000000000;  // 2001
  struct Row {
    uint32_t fileTime;
    bool replaced;
  } rows[] = {
      {0, false},                        // "time of writing" entries never replace
      {static_cast<uint32_t>(kExisting - 1), false},
      {static_cast<uint32_t>(kExisting), true},  // not later: replaced
      {static_cast<uint32_t>(kExisting + 1), true},
      {0x80000000u, false},  // signed comparison: a time past 2038 counts as early
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fileTime);
    TearDown();
    SetUp();
    fake.shown.clear();
    dest.Write("sdk/kesto.dll", "existing");
    inst::Sys().SetFileTimes((dest / "sdk/kesto.dll").c_str(), kExisting);
    Load(fixture::Build({{"kesto.dll", Text("entry"), inst::kMethodStored, 0, row.fileTime}}));
    EXPECT_EQ(Run({true, false, 0, true, false}), "");
    EXPECT_EQ(Read("sdk/kesto.dll"), row.replaced ? "entry" : "existing");
    EXPECT_EQ(Collected().size(), row.replaced ? 1u : 0u);
    if (row.replaced) {
      EXPECT_TRUE(fake.shown.empty());
    } else {
      ASSERT_EQ(fake.shown.size(), 1u);
      EXPECT_EQ(fake.shown[0].text, "Error - won't overwrite existing, newer file  " + (dest / "sdk") + "\\kesto.dll");
      EXPECT_EQ(fake.shown[0].flags, inst::kMbOk | inst::kMbIconExclamation | inst::kMbSystemModal);
    }
  }
  // Without KeepNewer the same entry replaces the file.
  Load(fixture::Build({{"kesto.dll", Text("entry"), inst::kMethodStored, 0, 0}}));
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Read("sdk/kesto.dll"), "entry");
}

TEST_F(Extraction, FileTimeAndReadOnlyRule) {
  constexpr uint32_t kTime = 1234567890;
  struct Row {
    const char* name;
    uint16_t mode;
    uint32_t time;
    bool readOnly;
  } rows[] = {
      {"rw-timed.txt", 0x81B6, kTime, false},
      {"ro-timed.txt", 0x8124, kTime, true},   // no owner-write bit: left read-only
      {"ro-untimed.txt", 0x8124, 0, false},    // no time: neither time nor bit is set
      {"rw-untimed.txt", 0x81B6, 0, false},
  };
  std::vector<Entry> entries;
  for (const Row& row : rows) entries.push_back({row.name, Text(row.name), inst::kMethodStored, 0, row.time, row.mode});
  const int64_t before = static_cast<int64_t>(std::time(nullptr)) - 5;
  Load(fixture::Build(entries));
  EXPECT_EQ(Run(), "");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dest / "sdk" + "/" + row.name;
    const int32_t attributes = inst::Sys().QueryAttributes(path.c_str());
    EXPECT_EQ((attributes & inst::kAttrReadOnly) != 0, row.readOnly);
    if (row.time != 0) {
      EXPECT_EQ(WriteTime(path), row.time);
    } else {
      EXPECT_GE(WriteTime(path), before);
    }
  }
}

TEST_F(Extraction, DeleteEntriesRemoveFilesAndEmptyFoldersSilently) {
  dest.Write("sdk/old.txt", "old");
  fs::create_directories(dest / "sdk/emptydir");
  dest.Write("sdk/fulldir/x.txt", "x");
  Load(fixture::Build({
      {"old.txt", {}, inst::kMethodDelete},
      {"emptydir", {}, inst::kMethodDelete},
      {"fulldir", {}, inst::kMethodDelete},
      {"missing\\nothing.txt", {}, inst::kMethodDelete},
      {"new.dll", Text("new")},
  }));
  EXPECT_EQ(Run({true, false, 0, false, false}), "");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"sdk/", "sdk/fulldir/", "sdk/fulldir/x.txt", "sdk/new.dll"}));
  EXPECT_TRUE(fake.shown.empty());
  EXPECT_EQ(Collected().size(), 1u);  // deletions are not collected
}

TEST_F(Extraction, DriverFolderFilterAcrossReleases) {
  struct Row {
    const char* release;
    inst::WindowsFacts facts;
    std::vector<std::string> written;  // of Win95, WIN7, Win7x64, WinXP, Win10x64, Win11
  } rows[] = {
      {"Windows 7 x64", Facts(inst::kPlatformNt, 6, 1, 0, inst::kProcessorX64),
       {"drivers/WIN7/k.sys", "drivers/Win7x64/k.sys"}},
      {"Windows 95", Facts(inst::kPlatformWin9x, 4, 0, 0, inst::kProcessorX86), {"drivers/Win95/k.sys"}},
      {"Windows XP", Facts(inst::kPlatformNt, 5, 1, 0, inst::kProcessorX86), {"drivers/WinXP/k.sys"}},
      {"Windows 10 x64", Facts(inst::kPlatformNt, 10, 0, 19045, inst::kProcessorX64), {"drivers/Win10x64/k.sys"}},
      {"Windows 11 x64", Facts(inst::kPlatformNt, 10, 0, 22631, inst::kProcessorX64), {"drivers/Win11/k.sys"}},
      {"ARM64: no release", Facts(inst::kPlatformNt, 10, 0, 22631, inst::kProcessorArm64),
       {"drivers/WIN7/k.sys", "drivers/Win10x64/k.sys", "drivers/Win11/k.sys", "drivers/Win7x64/k.sys",
        "drivers/Win95/k.sys", "drivers/WinXP/k.sys"}},
  };
  const char* folders[] = {"Win95", "WIN7", "Win7x64", "WinXP", "Win10x64", "Win11"};
  std::vector<Entry> entries;
  for (const char* folder : folders) {
    entries.push_back({std::string("drivers\\") + folder + "\\k.sys", Text(folder)});
  }
  const fixture::Distribution d = fixture::Build(entries);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.release);
    TearDown();
    SetUp();
    fs::remove_all(dest.path());
    fake.windowsFacts = row.facts;
    inst::ForgetWindowsFacts();
    Load(d);
    EXPECT_EQ(Run({false, false, 0, false, true}), "");
    std::vector<std::string> written;
    for (const std::string& name : Tree()) {
      if (name.back() != '/') written.push_back(name.substr(4));
    }
    std::vector<std::string> expected = row.written;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
  }

  // A foreign driver folder that exists already is written into; without the
  // filter every folder is written.
  fs::remove_all(dest.path());
  fake.windowsFacts = Facts(inst::kPlatformNt, 6, 1, 0, inst::kProcessorX64);
  inst::ForgetWindowsFacts();
  fs::create_directories(dest / "sdk/drivers/WinXP");
  Load(d);
  EXPECT_EQ(Run({false, false, 0, false, true}), "");
  EXPECT_TRUE(fs::exists(dest / "sdk/drivers/WinXP/k.sys"));
  EXPECT_FALSE(fs::exists(dest / "sdk/drivers/Win95/k.sys"));
  Load(d);
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(fs::exists(dest / "sdk/drivers/Win95/k.sys"));
}

TEST_F(Extraction, ForeignDriverFolderRule) {
  fake.windowsFacts = Facts(inst::kPlatformNt, 6, 1, 0, inst::kProcessorX64);
  inst::ForgetWindowsFacts();
  struct Row {
    const char* path;
    bool foreign;
  } rows[] = {
      {"C:\\KESTO\\drivers\\WinXP", true},
      {"C:\\KESTO\\DRIVERS\\winxp", true},
      {"C:/KESTO/Drivers/Win10", true},
      {"C:\\KESTO\\drivers\\Win7x64", false},
      {"C:\\KESTO\\drivers\\win7", false},
      {"C:\\KESTO\\driver\\WinXP", false},       // not "drivers"
      {"C:\\KESTO\\mydrivers\\WinXP", false},
      {"C:\\KESTO\\drivers\\WinXP\\x86", false},  // "drivers" must be the parent
      {"drivers\\WinXP", false},                  // the first character is never a separator
      {"\\drivers\\WinXP", false},
      {"x\\drivers\\WinXP", true},
      {"", false},
      {nullptr, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(inst::IsForeignDriverFolder(row.path), row.foreign) << (row.path ? row.path : "(null)");
  }
}

// A disk that fills up at any byte of a file, or a file whose close loses what
// was buffered: the fault is reported, and the file written before it, the
// work file and the folders are gone.
TEST_F(Extraction, WriteFaultsAtAnyByteLeaveNoFileBehind) {
  const Bytes big = Contents(150000, 7);
  const auto fakeClose = fake.table.Close;
  struct Row {
    int64_t limit;  // bytes the disk takes after good.txt
    bool closeFails;
  };
  for (Row row : {Row{0, false}, Row{1, false}, Row{8191, false}, Row{8192, false}, Row{65535, false},
                  Row{65536, false}, Row{149999, false}, Row{150000, true}}) {
    for (uint32_t method : {inst::kMethodStored, inst::kMethodPacked}) {
      SCOPED_TRACE(std::to_string(row.limit) + (row.closeFails ? " close" : "") + " method " +
                   std::to_string(method));
      TearDown();
      SetUp();
      fs::remove_all(dest / "sdk");
      fake.writeLimit = 4 + row.limit;
      fake.bytesWritten = 0;
      fake.closeFails = false;
      Load(fixture::Build({{"good.txt", Text("good")}, {"lib\\big.bin", big, method}}));
      if (row.closeFails) {
        // Close fails only for the big file: every byte was taken by Write.
        fake.table.Close = [](inst::PlatformFile* file) {
          const bool closed = inst::PosixPlatform()->Close(file);
          return closed && FakePlatform::Current().bytesWritten < 150004;
        };
        inst::SetPlatform(&fake.table);
      }
      EXPECT_EQ(Run(), Fatal("Can't write file (err=6)."));
      EXPECT_EQ(Tree(), std::vector<std::string>{});
      fake.writeLimit = -1;
      fake.table.Close = fakeClose;
    }
  }
}

// The decoder's window is 8192 bytes: 8192 bytes take one window, 8193 two,
// with one byte-bar update between them.
TEST_F(Extraction, DecodeWindowsMoveTheByteBar) {
  for (size_t size : {size_t{8192}, size_t{8193}, size_t{3 * 8192 + 5}}) {
    SCOPED_TRACE(size);
    TearDown();
    SetUp();
    const Bytes contents = Contents(size, static_cast<unsigned>(size));
    Load(fixture::Build({{"big.bin", contents, inst::kMethodPacked}}));
    fake.tickStep = 50;  // every progress checkpoint is due
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(dest.Read("sdk/big.bin"), contents);
    std::vector<int> expected;
    for (size_t done = 8192; done < size; done += 8192) {
      expected.push_back(static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(size)));
    }
    expected.push_back(1000);
    EXPECT_EQ(fake.bytesBar, expected);
  }
}

// The page follows the clock: an update (and a pump, where Cancel is
// answered) at most once per 50 ms, inside a long entry too, and the last
// entry's update always comes with the page's end values.
TEST_F(Extraction, ProgressFollowsTheClock) {
  const Bytes big = Contents(40 * 8192, 7);  // 39 checkpoints between its windows
  const fixture::Distribution d = fixture::Build({{"a.txt", Text("a")},
                                                  {"big.bin", big, inst::kMethodPacked},
                                                  {"stored.bin", Contents(300 * 1024, 8), inst::kMethodStored},
                                                  {"z.txt", Text("z")}});
  for (uint32_t step : {0u, 1u, 7u, 10u, 49u, 50u, 51u, 200u}) {
    SCOPED_TRACE(step);
    TearDown();
    SetUp();
    Load(d);
    fake.tickStep = step;
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(dest.Read("sdk/big.bin"), big);
    // Every update but the last entry's comes 50 ms or more after the one
    // before; the pump after the loop follows the last update at once.
    const std::vector<uint32_t>& at = fake.pumpTicks;
    ASSERT_GE(at.size(), 3u);
    for (size_t i = 1; i + 2 < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 50u) << i;
    // With the clock standing still: the first checkpoint and the last entry.
    if (step == 0) {
      EXPECT_EQ(at.size(), 3u);
    }
    // With a clock that moves, the page is serviced while big.bin decodes:
    // the byte bar shows a value between the entries' ends.
    const double total = 1 + 40 * 8192 + 300 * 1024 + 1;
    const int bigStart = static_cast<int>(1000 / total);
    const int bigEnd = static_cast<int>(1000 * (1 + 40 * 8192) / total);
    const bool inside = std::any_of(fake.bytesBar.begin(), fake.bytesBar.end(),
                                    [&](int p) { return p > bigStart && p < bigEnd; });
    EXPECT_EQ(inside, step >= 2) << ::testing::PrintToString(fake.bytesBar);
    EXPECT_TRUE(std::is_sorted(fake.countBar.begin(), fake.countBar.end()));
    EXPECT_TRUE(std::is_sorted(fake.bytesBar.begin(), fake.bytesBar.end()));
    // The end values of a page updated after every entry.
    EXPECT_EQ(fake.progressFiles.back(), "z.txt");
    EXPECT_EQ(fake.countBar.back(), 750);
    EXPECT_EQ(fake.bytesBar.back(), 1000);
    if (step >= 50) {
      EXPECT_EQ(fake.progressFiles, (std::vector<std::string>{"a.txt", "big.bin", "stored.bin", "z.txt"}));
    }
  }
}

// An installer that predates the product description meets its entry first
// and refuses the distribution before anything is written, instead of
// installing another product with the sample's texts and folders.
TEST_F(Extraction, ADescriptionEntryIsRefusedByAnEngineThatDoesNotReadIt) {
  inst::EntryRecord description{};
  description.FolderIndex = inst::kDescriptionFolderIndex;
  std::strcpy(description.EntryName, inst::kDescriptionEntryName);
  description.FileMode = inst::kModeRegularFile;
  const Bytes form = Text("IPDF");
  description.UnpackedSize = static_cast<uint32_t>(form.size());
  description.ContentCrc = fixture::Crc(form);
  fixture::Distribution d = fixture::Build({{"readme.txt", Text("hello")}});
  const Bytes first = RawEntry(description, form);
  d.payload.insert(d.payload.begin(), first.begin(), first.end());
  d.header.FileCount += 1;
  d.header.DescriptionEntry = inst::kDescriptionInEntry0;
  Load(d);
  const std::vector<std::string> before = Tree();
  EXPECT_EQ(Run(), Fatal("Corrupted installation file(s) (err=6)."));
  EXPECT_EQ(Tree(), before);
}

}  // namespace
