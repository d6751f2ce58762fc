/*
 * Decodes the product description form into a ProductDescription whose texts point into the form's
 * own bytes, then checks that its steps can be run. DecodeProductForm walks the tag-length-value
 * fields in order. Each field goes first to OpenRecord, which appends a step, component, folder,
 * shortcut, notes-file or driver-entry record or sets the group and extract settings. Any other
 * field goes to TextSlotOf, which maps it through kTextSlots to a text pointer in the description
 * or in the record of its kind appended last, so a record's texts must come after its record tag.
 * After the last field, RecordsComplete and CheckProductSequence decide whether the result is
 * usable.
 */
#include "format/product_form.h"

#include <cstddef>
#include <cstring>

namespace inst {

namespace {

// Little-endian, like the whole form. Every caller first makes sure that the two or four bytes are
// there.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A text value: at least its terminator, which is its last byte and its only zero.
const char* TextOf(const uint8_t* value, uint32_t length) {
  if (length == 0 || value[length - 1] != 0) return nullptr;
  // memchr looks only at the bytes before the last one. So "ab\0" (length 3) gives "ab", and "\0"
  // (length 1) gives an empty text, while "a\0b\0" (length 4) is refused.
  if (std::memchr(value, 0, length - 1) != nullptr) return nullptr;
  return reinterpret_cast<const char*>(value);
}

// Where a text tag lands: a field of the description itself, or a field of
// the record of its kind opened last. A table, not a switch: the decoder is
// in every installer.
enum SlotOwner : uint8_t { kOwnerTop, kOwnerStep, kOwnerComponent, kOwnerFolder, kOwnerShortcut, kOwnerNotes, kOwnerDriver };

// owner picks the record that OwnerOf returns, and offset is added to that record's address to
// reach one of its const char* fields.
struct TextSlot {
  uint16_t tag;
  uint8_t owner;    // SlotOwner
  uint16_t offset;  // of the text's pointer in its owner
};

// Each row's offset must come from the struct that OwnerOf yields for its owner, or the pointer
// written lands inside the wrong type.
#define INST_TOP(tag, field) {tag, kOwnerTop, offsetof(ProductDescription, field)}
#define INST_IN(tag, owner, type, field) {tag, owner, offsetof(type, field)}
// TextSlotOf searches the rows in order and stops at the first match, so a tag listed twice would
// only ever fill its first row. The Java page texts have no rows because their tag range is mapped
// before the search.
constexpr TextSlot kTextSlots[] = {
    INST_TOP(kTagVendor, vendor),
    INST_TOP(kTagCaption, caption),
    INST_TOP(kTagWelcome, welcome),
    INST_TOP(kTagLicence, licence),
    INST_TOP(kTagPublisher, publisher),
    INST_TOP(kTagDisplayName, displayName),
    INST_TOP(kTagProductId, productId),
    INST_TOP(kTagMakerWebSite, makerWebSite),
    INST_TOP(kTagJavaVendorWebSite, javaVendorWebSite),
    INST_TOP(kTagComponentsHeading, componentsHeading),
    INST_TOP(kTagComponentsExplanation, componentsExplanation),
    INST_TOP(kTagNotesText, notesText),
    INST_TOP(kTagClosingNotice, closingNotice),
    INST_TOP(kTagGroupName, groupName),
    INST_TOP(kTagProgram, program),
    INST_TOP(kTagJavaSubfolder, javaSubfolder),
    INST_IN(kTagStepLabel, kOwnerStep, ProductStep, label),
    INST_IN(kTagStepDetail, kOwnerStep, ProductStep, detail),
    INST_IN(kTagComponentLabel, kOwnerComponent, ProductComponent, label),
    INST_IN(kTagComponentDescription, kOwnerComponent, ProductComponent, description),
    INST_IN(kTagFolderPath, kOwnerFolder, ProductFolder, path),
    INST_IN(kTagFolderLegacy, kOwnerFolder, ProductFolder, legacy),
    INST_IN(kTagFolderOption, kOwnerFolder, ProductFolder, option),
    INST_IN(kTagShortcutTitle, kOwnerShortcut, ProductShortcut, title),
    INST_IN(kTagShortcutDescription, kOwnerShortcut, ProductShortcut, description),
    INST_IN(kTagShortcutTarget, kOwnerShortcut, ProductShortcut, target),
    INST_IN(kTagShortcutArguments, kOwnerShortcut, ProductShortcut, arguments),
    INST_IN(kTagShortcutWorkingFolder, kOwnerShortcut, ProductShortcut, workingFolder),
    INST_IN(kTagShortcutIcon, kOwnerShortcut, ProductShortcut, icon),
    INST_IN(kTagShortcutOnlyIf, kOwnerShortcut, ProductShortcut, onlyIf),
    INST_IN(kTagNotesFileName, kOwnerNotes, ProductNotesFile, name),
    INST_IN(kTagDriverKey, kOwnerDriver, ProductDriverEntry, key),
    INST_IN(kTagDriverValue, kOwnerDriver, ProductDriverEntry, value),
};
#undef INST_TOP
#undef INST_IN

// The record of that owner opened last (the description for kOwnerTop);
// null when none is open yet.
void* OwnerOf(ProductDescription* d, uint8_t owner) {
  switch (owner) {
    case kOwnerStep: return d->stepCount ? &d->steps[d->stepCount - 1] : nullptr;
    case kOwnerComponent: return d->componentCount ? &d->components[d->componentCount - 1] : nullptr;
    case kOwnerFolder: return d->folderCount ? &d->folders[d->folderCount - 1] : nullptr;
    case kOwnerShortcut: return d->shortcutCount ? &d->shortcuts[d->shortcutCount - 1] : nullptr;
    case kOwnerNotes: return d->notesFileCount ? &d->notesFiles[d->notesFileCount - 1] : nullptr;
    case kOwnerDriver: return d->driverEntryCount ? &d->driverEntries[d->driverEntryCount - 1] : nullptr;
    // kOwnerTop ends up here, so the description itself is returned and never null.
    default: return d;
  }
}

// Where a text tag lands; null for a tag that is no text tag, and then
// *orphan when it is one whose record is not open yet.
const char** TextSlotOf(ProductDescription* d, uint16_t tag, bool* orphan) {
  // The Java page texts take the 17 tags 0x0080 to 0x0090, mapped by their distance from
  // kTagJavaText. For example, tag 0x0082 fills javaTexts[2]. They need no open record, so *orphan
  // is left as it was.
  if (tag >= kTagJavaText && tag - kTagJavaText < int{kJavaPageTextCount}) return &d->javaTexts[tag - kTagJavaText];
  for (const TextSlot& slot : kTextSlots) {
    if (slot.tag != tag) continue;
    void* owner = OwnerOf(d, slot.owner);
    *orphan = owner == nullptr;
    // The result points at the field inside the last record of that kind, so a text always fills
    // the record opened most recently.
    return owner ? reinterpret_cast<const char**>(static_cast<char*>(owner) + slot.offset) : nullptr;
  }
  return nullptr;
}

bool IsFolder(uint8_t number) { return number < kProductFolderSlots; }

// A record tag: checks the fixed fields and opens the record. kOk also for
// a tag that is no record tag (*handled stays false).
ProductFormResult OpenRecord(ProductDescription* d, uint16_t tag, const uint8_t* v, uint32_t length, bool* handled) {
  *handled = true;
  // The size is checked before the count. A fourth component of the wrong length therefore gives
  // kBadField rather than kTooMany, and with the right length it gives kTooMany before anything is
  // appended.
  auto fits = [&](int count, int bound, uint32_t size) {
    if (length != size) return ProductFormResult::kBadField;
    return count < bound ? ProductFormResult::kOk : ProductFormResult::kTooMany;
  };
  ProductFormResult result;
  switch (tag) {
    case kTagStep:
      if ((result = fits(d->stepCount, kMaxProductSteps, 7)) != ProductFormResult::kOk) return result;
      // The seven bytes are kind, skip, skipFolder, skipTo, backTo, nextTo and folder, the order
      // of the aggregate below. The three targets are not checked here because their bound, the
      // final step count, is only known after the last field.
      if (v[0] >= kProductStepKindCount || v[1] >= kProductSkipRuleCount || !IsFolder(v[2]) || !IsFolder(v[6]))
        return ProductFormResult::kBadValue;
      d->steps[d->stepCount++] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], nullptr, nullptr};
      return ProductFormResult::kOk;
    case kTagComponent:
      if ((result = fits(d->componentCount, kMaxProductComponents, 2)) != ProductFormResult::kOk) return result;
      if (!IsFolder(v[0])) return ProductFormResult::kBadValue;
      // The flags byte is stored as given, with no bits checked.
      d->components[d->componentCount++] = {v[0], v[1], nullptr, nullptr};
      return ProductFormResult::kOk;
    case kTagFolder:
      if ((result = fits(d->folderCount, kMaxProductFolders, 3)) != ProductFormResult::kOk) return result;
      // v[1] must be a FolderRoot, and both v[0] and the base folder v[2] must be folder numbers.
      if (!IsFolder(v[0]) || v[1] >= kFolderRootCount || !IsFolder(v[2])) return ProductFormResult::kBadValue;
      d->folders[d->folderCount++] = {v[0], v[1], v[2], nullptr, nullptr, nullptr};
      return ProductFormResult::kOk;
    case kTagShortcut:
      if ((result = fits(d->shortcutCount, kMaxProductShortcuts, 3)) != ProductFormResult::kOk) return result;
      if (v[0] >= kShortcutKindCount || !IsFolder(v[1])) return ProductFormResult::kBadValue;
      // The icon index v[2] is stored unchecked.
      d->shortcuts[d->shortcutCount++] = {v[0], v[1], v[2], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
      return ProductFormResult::kOk;
    case kTagNotesFile:
      if ((result = fits(d->notesFileCount, kMaxProductNotesFiles, 1)) != ProductFormResult::kOk) return result;
      d->notesFiles[d->notesFileCount++] = {v[0], nullptr};
      return ProductFormResult::kOk;
    case kTagDriverEntry:
      // A driver entry has no fixed fields, so its value must be empty. Both of its texts come
      // from later tags, and RecordsComplete requires them.
      if ((result = fits(d->driverEntryCount, kMaxProductDriverEntries, 0)) != ProductFormResult::kOk) return result;
      d->driverEntries[d->driverEntryCount++] = {nullptr, nullptr};
      return ProductFormResult::kOk;
    case kTagGroup:
      // A setting rather than a record: a second kTagGroup field replaces the first one's scope
      // and flags, and a second kTagExtract field does the same for its values.
      if (length != 2) return ProductFormResult::kBadField;
      if (v[0] >= kGroupScopeCount) return ProductFormResult::kBadValue;
      d->groupScope = v[0];
      d->groupFlags = v[1];
      return ProductFormResult::kOk;
    case kTagExtract:
      if (length != 5) return ProductFormResult::kBadField;
      // Bytes 0 to 3 hold the purge mask and byte 4 holds the flags.
      d->purgeMask = ReadU32(v);
      d->extractFlags = v[4];
      return ProductFormResult::kOk;
    default:
      *handled = false;
      return ProductFormResult::kOk;
  }
}

// Records whose text a step or the records themselves cannot do without.
bool RecordsComplete(const ProductDescription& d) {
  // Only these texts are required: component labels, shortcut titles and targets, notes file
  // names, and driver keys and values. Steps and folders have no required text.
  for (int i = 0; i < d.componentCount; ++i) {
    if (!d.components[i].label) return false;
  }
  for (int i = 0; i < d.shortcutCount; ++i) {
    if (!d.shortcuts[i].title || !d.shortcuts[i].target) return false;
  }
  for (int i = 0; i < d.notesFileCount; ++i) {
    if (!d.notesFiles[i].name) return false;
  }
  for (int i = 0; i < d.driverEntryCount; ++i) {
    if (!d.driverEntries[i].key || !d.driverEntries[i].value) return false;
  }
  return true;
}

bool IsEnd(uint8_t kind) { return kind == kKindInstallDone || kind == kKindUnpackingDone; }

// Steps that use what the extraction wrote or collected.
bool NeedsFiles(uint8_t kind) {
  return kind == kKindProgramGroup || kind == kKindNotes || kind == kKindDriver || kind == kKindDllSearch ||
         kind == kKindStartNow || kind == kKindDesktopShortcut;
}

// Steps whose answers decide what the extraction writes, and where.
bool DecidesInstall(uint8_t kind) {
  return kind == kKindLicence || kind == kKindComponents || kind == kKindFolder || kind == kKindExistingFolder ||
         kind == kKindAllUsers || kind == kKindSettingsFolder || kind == kKindFolderConfirm ||
         kind == kKindJavaRuntime || kind == kKindWelcomeChoice;
}

// A program group step needs both a name and a scope other than kGroupNone. The kinds not listed
// need nothing from the description.
bool HasText(const ProductDescription& d, uint8_t kind) {
  switch (kind) {
    case kKindWelcome:
    case kKindWelcomeChoice: return d.welcome != nullptr;
    case kKindLicence: return d.licence != nullptr;
    case kKindNotes: return d.notesText != nullptr;
    case kKindClosingNotice: return d.closingNotice != nullptr;
    case kKindProgramGroup: return d.groupName != nullptr && d.groupScope != kGroupNone;
    case kKindDesktopShortcut:
    case kKindStartNow: return d.program != nullptr;
    default: return true;
  }
}

}  // namespace

ProductFormResult DecodeProductForm(const uint8_t* bytes, size_t length, ProductDescription* out) {
  // Zeroed first, so every count starts at 0 and every text at null. On a failure, *out keeps
  // whatever was decoded before the fault.
  std::memset(out, 0, sizeof *out);
  // The length is at least 12 before the magic and FormLength are read. FormLength must equal
  // length exactly, so a short buffer and trailing bytes both give kBadHeader.
  if (bytes == nullptr || length < kProductFormHeaderSize || length > kMaxProductFormLength ||
      std::memcmp(bytes, kProductFormMagic, sizeof kProductFormMagic) != 0 || ReadU32(bytes + 8) != length) {
    return ProductFormResult::kBadHeader;
  }
  out->formVersion = ReadU16(bytes + 4);
  // Any version other than 1 is refused with this result, an older one included.
  if (out->formVersion != kProductFormVersion) return ProductFormResult::kNewerVersion;
  size_t at = kProductFormHeaderSize;
  while (at < length) {
    // Fewer than 6 bytes left cannot hold a field header.
    if (length - at < kProductFieldHeaderSize) return ProductFormResult::kBadField;
    const uint16_t tag = ReadU16(bytes + at);
    const uint32_t size = ReadU32(bytes + at + 2);
    at += kProductFieldHeaderSize;
    // size is compared with the bytes left rather than adding it to at, so a huge size cannot wrap
    // around. With 10 bytes left, a size of 0xFFFFFFF8 is refused.
    if (size > length - at) return ProductFormResult::kBadField;
    const uint8_t* value = bytes + at;
    at += size;

    bool handled = false;
    const ProductFormResult opened = OpenRecord(out, tag, value, size, &handled);
    if (opened != ProductFormResult::kOk) return opened;
    if (handled) continue;
    bool orphan = false;
    const char** slot = TextSlotOf(out, tag, &orphan);
    // A text tag for a kind that has no record yet refuses the whole form rather than dropping the
    // text.
    if (orphan) return ProductFormResult::kOrphanField;
    if (slot == nullptr) {
      // A tag with bit 0x8000 clear that this decoder does not know is passed over: 0x0013 is
      // skipped, while 0x8013 gives kUnknownRequired.
      if (tag & kTagMustUnderstand) return ProductFormResult::kUnknownRequired;
      continue;
    }
    *slot = TextOf(value, size);
    if (*slot == nullptr) return ProductFormResult::kBadField;
  }
  // Required texts are checked only after the last field, since a record's texts may come in any
  // order after its tag.
  if (!RecordsComplete(*out)) return ProductFormResult::kBadField;
  if (CheckProductSequence(*out).fault != SequenceFault::kNone) return ProductFormResult::kBadSequence;
  return ProductFormResult::kOk;
}

// The first pass finds the single Install files row, and the second pass checks every row. The
// first rule broken, in the order of the checks, is the fault reported.
SequenceCheck CheckProductSequence(const ProductDescription& d) {
  const int count = d.stepCount;
  // Checked before any row is read, so steps[count - 1] below always exists.
  if (count == 0) return {SequenceFault::kEmpty, -1};
  int install = -1;
  for (int i = 0; i < count; ++i) {
    const ProductStep& step = d.steps[i];
    if (step.kind == kKindInstallFiles) {
      if (install >= 0) return {SequenceFault::kTwoInstalls, i};
      install = i;
    }
  }
  if (install < 0) return {SequenceFault::kNoInstall, -1};
  if (!IsEnd(d.steps[count - 1].kind)) return {SequenceFault::kNoEnd, count - 1};
  for (int i = 0; i < count; ++i) {
    const ProductStep& step = d.steps[i];
    // OpenRecord already refuses these numbers, so this fault can arise only for a description
    // that DecodeProductForm did not make.
    if (!IsFolder(step.folder) || !IsFolder(step.skipFolder)) return {SequenceFault::kFolderOutside, i};
    // Every target names a row, an end state's too (it never follows them).
    if (step.skipTo >= count || step.backTo >= count || step.nextTo >= count) return {SequenceFault::kTargetOutside, i};
    // End states pass only the checks above. Their targets name themselves, which the forward rule
    // below would refuse.
    if (IsEnd(step.kind)) continue;
    // A skip target counts only when a rule is set. Row 3 with nextTo 3 fails, while row 3 with
    // nextTo 4, skip kSkipRuleNever and skipTo 0 passes.
    if (step.nextTo <= i || (step.skip != kSkipRuleNever && step.skipTo <= i)) return {SequenceFault::kNotForward, i};
    if (step.backTo > i) return {SequenceFault::kBackForward, i};
    // With Install files at row 5, row 8 may go back to 8 or 6, but not to 5 or below. A backTo
    // equal to the row itself is always allowed.
    if (i > install && step.backTo != i && step.backTo <= install)
      return {SequenceFault::kBackOverInstall, i};
    // The Install files row itself is neither of these kinds, so it passes both checks.
    if (NeedsFiles(step.kind) && i < install) return {SequenceFault::kNeedsFiles, i};
    if (DecidesInstall(step.kind) && i > install) return {SequenceFault::kAfterInstall, i};
    if (!HasText(d, step.kind)) return {SequenceFault::kMissingText, i};
    if (step.kind == kKindComponents && d.componentCount == 0) return {SequenceFault::kNoComponents, i};
  }
  return {SequenceFault::kNone, -1};
}

}  // namespace inst
