// The description's entry as an installer reads it before its first page,
// and what an installer that predates it does with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/entry.h"
#include "engine/payload_reader.h"
#include "engine/product_entry.h"
#include "core/install_state.h"
#include "format/product_form.h"
#include "platform/platform.h"
#include "support/distribution_fixture.h"
#include "support/temp_dir.h"

namespace {

using fixture::Bytes;
using Result = inst::DescriptionEntryResult;

// The 300 bytes repeat a 17-byte text, so the packed method has something to shrink. The size
// stays within kMaxProductFormLength, which the "too large" row exceeds by one.
Bytes Form() {
  Bytes form;
  for (int i = 0; i < 300; ++i) form.push_back(static_cast<uint8_t>("IPDF description "[i % 17]));
  return form;
}

// Encode derives PackedSize and PackedCrc from the body, so edits made through Description keep
// these two fields consistent with it.
struct Made {
  inst::EntryRecord record;
  Bytes body;
};

// The description's entry: its record fields as the builder writes them.
Made Description(uint32_t method) {
  const Bytes form = Form();
  Made made{};
  made.record.FolderIndex = inst::kDescriptionFolderIndex;
  std::strcpy(made.record.EntryName, inst::kDescriptionEntryName);
  made.record.FileMode = inst::kModeRegularFile;
  made.record.Method = method;
  made.record.UnpackedSize = static_cast<uint32_t>(form.size());
  made.record.ContentCrc = fixture::Crc(form);
  // Only a stored entry's body is the form itself. A packed body comes from fixture::Pack, and
  // both kinds share ContentCrc over the unpacked form.
  made.body = method == inst::kMethodStored ? form : fixture::Pack(form);
  return made;
}

// The record is encoded into a buffer of kMaxRecordLength and cut to the length EncodeEntryRecord
// returns, then the body follows it directly.
Bytes Encode(Made made) {
  made.record.PackedSize = static_cast<uint32_t>(made.body.size());
  made.record.PackedCrc = fixture::Crc(made.body);
  Bytes out(inst::kMaxRecordLength);
  out.resize(inst::EncodeEntryRecord(made.record, out.data(), out.size()));
  out.insert(out.end(), made.body.begin(), made.body.end());
  return out;
}

class DescriptionEntry : public ::testing::Test {
 public:
  void SetUp() override {
    inst::g_install = inst::InstallState{};
    inst::g_install.Header.VolumeNumber = inst::kSingleFileVolume;
    inst::ResetPayloadReader();
  }
  void TearDown() override {
    if (inst::g_install.ProgramFile) inst::Sys().Close(inst::g_install.ProgramFile);
    inst::g_install.ProgramFile = nullptr;
  }
  // The payload is the whole program file in single-file mode, so the entry starts at offset 0.
  // The form is copied out by the record's UnpackedSize, and the returned buffer is released with
  // std::free.
  Result Read(const Bytes& payload, Bytes* form = nullptr) {
    TearDown();
    SetUp();
    dir.Write("payload.bin", payload);
    inst::g_install.ProgramFile = inst::Sys().OpenRead((dir / "payload.bin").c_str());
    EXPECT_NE(inst::g_install.ProgramFile, nullptr);
    inst::EntryRecord entry;
    uint8_t* bytes = nullptr;
    const Result result = inst::ReadDescriptionEntry(&entry, &bytes);
    if (bytes && form) form->assign(bytes, bytes + entry.UnpackedSize);
    std::free(bytes);
    return result;
  }
  TempDir dir;
};

TEST_F(DescriptionEntry, ReadsAPackedOrStoredForm) {
  for (uint32_t method : {inst::kMethodPacked, inst::kMethodStored}) {
    Bytes payload = Encode(Description(method));
    const size_t entryEnd = payload.size();
    // The extra byte shows that the reader stops exactly at the end of the entry: the next
    // ReadPayload returns it.
    payload.push_back(0x55);  // the next entry's first byte stays unread
    Bytes form;
    EXPECT_EQ(Read(payload, &form), Result::kOk) << method;
    EXPECT_EQ(form, Form()) << method;
    uint8_t next = 0;
    EXPECT_EQ(inst::ReadPayload(&next, 1), 1u);
    EXPECT_EQ(next, 0x55);
    EXPECT_EQ(entryEnd + 1, payload.size());
  }
}

TEST_F(DescriptionEntry, RefusesWhatIsNoSoundDescription) {
  struct Row {
    const char* what;
    Bytes payload;
    Result result;
  };
  auto with = [](auto edit) {
    Made made = Description(inst::kMethodPacked);
    edit(made);
    return Encode(made);
  };
  Bytes flippedRecord = Encode(Description(inst::kMethodPacked));
  // Byte 30 lies inside the encoded record, so its checksum refuses it. Flipping the last body
  // byte instead breaks PackedCrc, which is reported as bad contents.
  flippedRecord[30] ^= 1;
  Bytes flippedBody = Encode(Description(inst::kMethodPacked));
  flippedBody.back() ^= 1;
  const Bytes whole = Encode(Description(inst::kMethodPacked));
  // A cut anywhere, even inside the record or before it, gives kCutShort rather than kBadRecord.
  // Record fields that do not describe the description entry (folder, name, method, size over the
  // cap) give kBadRecord.
  const std::vector<Row> rows = {
      {"record checksum", flippedRecord, Result::kBadRecord},
      {"a file's folder", with([](Made& m) { m.record.FolderIndex = 0; }), Result::kBadRecord},
      {"another name", with([](Made& m) { std::strcpy(m.record.EntryName, "setup.ini"); }), Result::kBadRecord},
      {"a delete entry", with([](Made& m) { m.record.Method = inst::kMethodDelete; }), Result::kBadRecord},
      {"too large", with([](Made& m) { m.record.UnpackedSize = inst::kMaxProductFormLength + 1; }), Result::kBadRecord},
      {"packed checksum", flippedBody, Result::kBadContents},
      {"content checksum", with([](Made& m) { m.record.ContentCrc ^= 1; }), Result::kBadContents},
      {"cut in the contents", Bytes(whole.begin(), whole.end() - 5), Result::kCutShort},
      {"cut in the record", Bytes(whole.begin(), whole.begin() + 20), Result::kCutShort},
      {"nothing", Bytes(), Result::kCutShort},
  };
  for (const Row& row : rows) EXPECT_EQ(Read(row.payload), row.result) << row.what;
}

}  // namespace
