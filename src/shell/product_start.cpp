/*
 * Reads the product's description from entry 0 of the distribution, decodes it into a description
 * kept for the whole run and makes it the product in use, and turns a product's extract flags into
 * extraction switches. LoadProductDescription must run before the check and extraction, since it
 * moves entriesStart past entry 0 and lowers the header's FileCount.
 */
#include "shell/product_start.h"

#include "core/install_state.h"
#include "core/product.h"
#include "core/reports.h"
#include "engine/product_entry.h"
#include "engine/record_reader.h"
#include "format/header.h"

namespace inst {

namespace {
// The decoded description; its texts point into the form, which is kept
// for the whole run.
ProductDescription g_description;
}  // namespace

void LoadProductDescription(uint64_t* entriesStart) {
  DistributionHeader& header = g_install.Header;
  if (header.DescriptionEntry == kNoDescriptionEntry) return;
  // Only entry 0 may carry a description, and a header that claims one but counts no entries is
  // corrupt.
  if (header.DescriptionEntry != kDescriptionInEntry0 || header.FileCount == 0) FatalError(kCorruptedRecord);
  EntryRecord entry;
  uint8_t* form = nullptr;
  const DescriptionEntryResult read = ReadDescriptionEntry(&entry, &form);
  if (read == DescriptionEntryResult::kNoMemory) OutOfMemory();
  if (read != DescriptionEntryResult::kOk ||
      DecodeProductForm(form, entry.UnpackedSize, &g_description) != ProductFormResult::kOk) {
    FatalError(kCorruptedRecord);
  }
  UseProduct(&g_description);
  // The description is consumed here: the later entries no longer count it, and the start moves
  // past its record and packed bytes.
  --header.FileCount;
  *entriesStart += entry.RecordLength + entry.PackedSize;
}

ExtractOptions ExtractOptionsOf(const ProductDescription& product) {
  ExtractOptions options{};
  options.CollectPaths = (product.extractFlags & kExtractCollectPaths) != 0;
  options.MergeRecord = (product.extractFlags & kExtractMergeRecord) != 0;
  // Unlike the other switches, this one is set whatever the flags say.
  options.KeepRecord = true;
  options.PurgeMask = product.purgeMask;
  options.KeepNewer = (product.extractFlags & kExtractKeepNewer) != 0;
  options.DriverFolderFilter = (product.extractFlags & kExtractDriverFolderFilter) != 0;
  return options;
}

}  // namespace inst
