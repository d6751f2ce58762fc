/*
 * Walks a distribution's entries without extracting them. ForEachEntry opens the distribution,
 * passes the header to a callback, reads the optional product description from entry 0, then reads
 * each later entry's record, decodes it, hands it to a visitor and skips its packed contents.
 * Closer closes the distribution and resets the payload reader however the walk ends.
 * InstallerNameFaults builds on this walk: it checks the header texts and the entry names against
 * a code page and collects faults, plus warnings about repeated purged names.
 */
#include "installer_entries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/payload_reader.h"
#include "engine/product_entry.h"
#include "name_rules.h"
#include "product_show.h"
#include "target_paths.h"
#include "tool_common.h"
#include "tool_platform.h"

namespace mkdist {

namespace {

// Reads exactly length payload bytes or fails naming the entry.
void ReadExactly(void* buffer, uint32_t length, const std::string& path, uint32_t index, const char* what) {
  // ReadPayload returns the count it read, so a short count means the payload ended inside this
  // part of the entry.
  if (inst::ReadPayload(buffer, length) != length) {
    FailFile(path, "entry " + std::to_string(index) + ": the payload ends inside its " + what);
  }
}

// Its destructor runs on a normal return and also when a failure unwinds out of ForEachEntry, so
// the distribution is closed and the reader reset in both cases.
struct Closer {
  ~Closer() {
    CloseDistribution();
    inst::ResetPayloadReader();
  }
};

}  // namespace

Description ReadDescription(const std::string& path, const inst::DistributionHeader& header) {
  Description description;
  // With no description, present stays false and the entry walk starts at index 0.
  if (header.DescriptionEntry == inst::kNoDescriptionEntry) return description;
  if (header.DescriptionEntry != inst::kDescriptionInEntry0) {
    FailFile(path, "the header announces a product description of a kind this mkdist does not know (DescriptionEntry " +
                       std::to_string(header.DescriptionEntry) + ")");
  }
  // The description occupies entry 0, so a header that counts no entries cannot hold one.
  if (header.FileCount == 0) FailFile(path, "the header announces a product description but counts no entry");
  uint8_t* form = nullptr;
  const inst::DescriptionEntryResult result = inst::ReadDescriptionEntry(&description.entry, &form);
  // Only kOk goes on to copy the form; every other result is reported naming entry 0.
  switch (result) {
    case inst::DescriptionEntryResult::kOk: break;
    case inst::DescriptionEntryResult::kNoMemory: Fail("out of memory");
    case inst::DescriptionEntryResult::kCutShort: FailFile(path, "entry 0: the payload ends inside the product description");
    case inst::DescriptionEntryResult::kBadRecord:
      FailFile(path, "entry 0: not a sound product description record (checksum, folder, name, method or size)");
    case inst::DescriptionEntryResult::kBadContents:
      FailFile(path, "entry 0: the product description's contents are damaged (checksum or packed stream)");
  }
  description.present = true;
  // Copies exactly UnpackedSize bytes, then frees the buffer ReadDescriptionEntry allocated.
  description.form.assign(form, form + description.entry.UnpackedSize);
  std::free(form);
  return description;
}

void ForEachEntry(const std::string& path, const std::function<void(const OpenedDistribution&)>& onHeader,
                  const std::function<void(uint32_t, const inst::EntryRecord&)>& visit,
                  const std::function<void(const Description&)>& onDescription) {
  const OpenedDistribution opened = OpenDistribution(path);
  Closer closer;
  onHeader(opened);
  const Description description = ReadDescription(path, opened.header);
  if (description.present && onDescription) onDescription(description);
  std::vector<uint8_t> skip(1 << 16);
  // The description already consumed entry 0; for example, FileCount 5 with a description visits
  // entries 1 to 4.
  for (uint32_t k = description.present ? 1 : 0; k < opened.header.FileCount; ++k) {
    uint8_t record[inst::kMaxRecordLength];
    ReadExactly(record, 4, path, k, "record");
    // The first 4 bytes give the length, and it is validated before the remaining length - 4 bytes
    // are read into the fixed record buffer.
    const uint32_t length = inst::PeekRecordLength(record);
    if (!inst::IsValidRecordLength(length)) {
      FailFile(path, "entry " + std::to_string(k) + ": record length " + std::to_string(length) + " outside 41..300");
    }
    ReadExactly(record + 4, length - 4, path, k, "record");
    inst::EntryRecord entry;
    if (inst::DecodeEntryRecord(record, length, &entry) != inst::EntryDecodeResult::kOk) {
      FailFile(path, "entry " + std::to_string(k) + ": the record's name has no terminator");
    }
    visit(k, entry);
    // Contents are skipped in chunks the size of the buffer: a PackedSize of 150000 is read as
    // 65536, 65536 and 18928.
    for (uint32_t left = entry.PackedSize; left > 0;) {
      const uint32_t take = left < skip.size() ? left : static_cast<uint32_t>(skip.size());
      ReadExactly(skip.data(), take, path, k, "contents");
      left -= take;
    }
  }
}

std::vector<std::string> InstallerNameFaults(const std::string& path, const CodePage& codePage,
                                             std::vector<std::string>* warnings) {
  std::vector<std::string> faults;
  EntryCollisions collisions;
  PurgedNameRepeats repeats(InstallerPurgeMask({}));
  TargetPathLimits limits;
  auto onHeader = [&](const OpenedDistribution& opened) {
    const inst::DistributionHeader& h = opened.header;
    const struct {
      const char* label;
      const char* text;
    } texts[] = {{"ProductName", h.ProductName}, {"ProductVersion", h.ProductVersion},
                 {"ProductPlatform", h.ProductPlatform}, {"BoardFamily", h.BoardFamily},
                 {"JavaRuntimeText", h.JavaRuntimeText}};
    for (const auto& field : texts) {
      std::u32string text;
      std::string why;
      // strnlen keeps the read within kHeaderTextSize, because a header text may fill its field
      // with no terminator.
      if (!codePage.ToUnicode(std::string(field.text, strnlen(field.text, inst::kHeaderTextSize)), &text, &why)) {
        faults.push_back(path + ": header text " + field.label + ": " + why);
      }
    }
  };
  auto visit = [&](uint32_t k, const inst::EntryRecord& entry) {
    const std::string raw = entry.EntryName;
    const std::string where = path + ": entry " + std::to_string(k) + " '" + Printable(raw) + "'";
    std::u32string text;
    std::string why;
    // A name the code page cannot convert is reported once, and none of the later checks run on
    // it.
    if (!codePage.ToUnicode(raw, &text, &why)) {
      faults.push_back(where + ": " + why);
      return;
    }
    // The installer reads '/' as a separator too.
    for (char32_t& c : text) {
      if (c == U'/') c = U'\\';
    }
    std::string bytes = raw;
    std::replace(bytes.begin(), bytes.end(), '/', '\\');
    std::string fault = EntryNameFault(bytes, text);
    // The path limit applies only to folder indexes below kEntryFolderCount.
    if (fault.empty() && entry.FolderIndex < inst::kEntryFolderCount) {
      fault = limits.Fault(static_cast<int>(entry.FolderIndex), raw.size());
    }
    // Delete entries skip collision and repeat tracking; only the other entries are added to them.
    if (fault.empty() && entry.Method != inst::kMethodDelete) {
      fault = collisions.Add(static_cast<int>(entry.FolderIndex), text, Printable(EncodeUtf8(text)));
      const std::string warning = repeats.Add(static_cast<int>(entry.FolderIndex), raw,
                                              "entry " + std::to_string(k) + " '" + Printable(raw) + "'");
      if (warnings != nullptr && !warning.empty()) warnings->push_back(path + ": " + warning);
    }
    if (!fault.empty()) faults.push_back(where + ": " + fault);
  };
  auto onDescription = [&](const Description& description) {
    for (const std::string& fault : ProductFormFaults(description.form, codePage)) faults.push_back(path + ": " + fault);
    // onDescription runs before any entry is visited, so the description's purge mask and path
    // limits replace the defaults for every entry.
    repeats = PurgedNameRepeats(InstallerPurgeMask(description.form));
    limits = InstallerPathLimits(description.form, codePage);
  };
  // Damage ends the walk early, but the faults found up to that point are still returned.
  try {
    ForEachEntry(path, onHeader, visit, onDescription);
  } catch (const ToolError&) {
    // Damage: the engine's own checks name it.
  }
  return faults;
}

}  // namespace mkdist
