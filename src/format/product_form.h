// The product description: what one stub needs to install one product (its
// texts, pages and steps, components, folders, program group, notes, closing
// notice and step settings), in a compact binary form that travels as entry 0
// of the payload (see kDescriptionFolderIndex). The builder writes it from a
// packager's product file; the stub decodes it before the first page.
//
// The form, little-endian like the rest of the distribution:
//
//   offset size
//        0    4 magic "IPDF"
//        4    2 FormVersion   1; a form of a later version is refused whole
//        6    2 reserved      0
//        8    4 FormLength    the whole form in bytes, header included
//       12   .. fields to FormLength, each: Tag u16, Length u32, Value
//
// A field's tag with bit 0x8000 set must be understood: a decoder that does
// not know such a tag refuses the form (a newer builder's meaning it cannot
// honour); other unknown tags are passed over. Texts are 8-bit texts in the
// installer's code page, stored with their terminating zero and no zero
// before it. Repeated records (steps, components, ...) open with a record tag
// whose value holds the record's fixed fields; the text tags of that kind
// that follow fill the record opened last.
//
// Integrity: the form is checked by its entry's three CRC-16s (record, packed
// and content) like every other entry; the decoder still trusts nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

constexpr uint8_t kProductFormMagic[4] = {'I', 'P', 'D', 'F'};
constexpr uint16_t kProductFormVersion = 1;
constexpr size_t kProductFormHeaderSize = 12;
constexpr size_t kProductFieldHeaderSize = 6;  // Tag u16, Length u32
constexpr uint32_t kMaxProductFormLength = 256u * 1024;
constexpr uint16_t kTagMustUnderstand = 0x8000;

// The entry that carries the form: entry 0 of the payload, with this
// FolderIndex (outside the 16 folders, so an installer that predates the
// description refuses the distribution as a corrupted record before it
// writes anything), this name, method stored or packed. It counts in
// FileCount, TotalPackedSize and TotalRecordSize (they measure the payload),
// in no folder's figures and not in TotalUnpackedSize (what gets installed).
constexpr uint32_t kDescriptionFolderIndex = 0xFFFFFFFFu;
constexpr char kDescriptionEntryName[] = "product description";

// Bounds of the decoded record (the pages have room for three components).
constexpr int kMaxProductSteps = 32;
constexpr int kMaxProductComponents = 3;
constexpr int kMaxProductFolders = 16;
constexpr int kMaxProductShortcuts = 64;
constexpr int kMaxProductNotesFiles = 8;
constexpr int kMaxProductDriverEntries = 16;
constexpr int kProductFolderSlots = 16;  // folder numbers 0..15

// Field tags. Texts unless said otherwise.
enum ProductTag : uint16_t {
  kTagVendor = 0x0001,
  kTagCaption = 0x0002,            // every window's title
  kTagWelcome = 0x8003,            // the welcome page's text
  kTagLicence = 0x8004,            // the agreement; absent: no licence page may be run
  kTagPublisher = 0x0005,          // for unattended installs and uninstall (not shown yet)
  kTagDisplayName = 0x0006,        // likewise
  kTagProductId = 0x0007,          // likewise
  kTagMakerWebSite = 0x0008,
  kTagJavaVendorWebSite = 0x0009,
  kTagComponentsHeading = 0x000A,
  kTagComponentsExplanation = 0x000B,
  kTagNotesText = 0x800C,
  kTagClosingNotice = 0x800D,      // absent: no closing notice
  kTagGroupName = 0x800E,
  kTagGroup = 0x800F,              // u8 GroupScope, u8 flags (kGroupOpensAtEnd)
  kTagExtract = 0x8010,            // u32 purge mask, u8 flags (kExtract...)
  kTagProgram = 0x0011,            // the main program below folder 0 (desktop shortcut, start now)
  kTagJavaSubfolder = 0x0012,      // the private Java runtime's folder below folder 0
  kTagJavaText = 0x0080,           // 0x0080 + JavaPageText: the Java page's texts

  kTagStep = 0x8020,               // record: 7 bytes, ProductStep's numbers in order
  kTagStepLabel = 0x8021,
  kTagStepDetail = 0x8022,
  kTagComponent = 0x8030,          // record: u8 folder, u8 flags (kComponent...)
  kTagComponentLabel = 0x8031,
  kTagComponentDescription = 0x0032,
  kTagFolder = 0x8040,             // record: u8 folder, u8 root (FolderRoot), u8 base folder
  kTagFolderPath = 0x8041,         // below the root
  kTagFolderLegacy = 0x8042,       // used instead where it exists or the root is missing or on 95/98/Me
  kTagFolderOption = 0x8043,       // the command-line option that overrides it
  kTagShortcut = 0x8050,           // record: u8 kind (ShortcutKind), u8 folder, u8 icon index
  kTagShortcutTitle = 0x8051,
  kTagShortcutDescription = 0x8052,
  kTagShortcutTarget = 0x8053,     // a program, or for a document a path below the folder
  kTagShortcutArguments = 0x8054,
  kTagShortcutWorkingFolder = 0x8055,
  kTagShortcutIcon = 0x8056,
  kTagShortcutOnlyIf = 0x8057,     // made only when this file exists below the folder
  kTagNotesFile = 0x8060,          // record: u8 flags (kNotesOnlyWhenPresent)
  kTagNotesFileName = 0x8061,      // below folder 0
  kTagDriverEntry = 0x8070,        // record: no fixed fields
  kTagDriverKey = 0x8071,
  kTagDriverValue = 0x8072,
};

// The Java page's texts, one for each box and variant; what a product leaves
// out the page takes from the built-in product. Values are part of the form.
enum JavaPageText : uint8_t {
  kJavaHeadingNewForOlder,   // carries a runtime for newer Windows, runs on an older one
  kJavaFirstNewForOlder,
  kJavaThirdNewForOlder,
  kJavaHeadingOldForNewer,   // carries a runtime for older Windows, runs on a newer one
  kJavaFirstOldForNewer,
  kJavaThirdOldForNewer,
  kJavaHeadingNone,          // carries no runtime
  kJavaFirstPrivate,         // ... and an earlier private runtime exists
  kJavaThirdNone,
  kJavaHeadingIncluded,      // carries a runtime and javaw.exe exists
  kJavaFirstIncluded,
  kJavaSecondIncluded,
  kJavaSecondWithoutPresent,   // the two variants above, when Java is present
  kJavaSecondWithoutSeparate,  // ... and when it is to be installed separately
  kJavaSecondUseSystem,        // no runtime carried, javaw.exe exists
  kJavaSecondUseSeparate,      // no runtime carried, none present
  kJavaNote,
  kJavaPageTextCount,
};

// The engine's kinds of step; a sequence is a list of them with their
// targets. Values are part of the form.
enum ProductStepKind : uint8_t {
  kKindWelcome,
  kKindWelcomeChoice,
  kKindAdminNotice,
  kKindLicence,
  kKindComponents,
  kKindFolder,          // folder page for step.folder, label and detail
  kKindExistingFolder,  // the warning that step.folder exists
  kKindInstallFiles,
  kKindProgramGroup,
  kKindNotes,
  kKindClosingNotice,
  kKindAllUsers,
  kKindSettingsFolder,
  kKindFolderConfirm,
  kKindJavaRuntime,
  kKindDriver,
  kKindRestartNotice,
  kKindDllSearch,
  kKindOlderDllNotice,
  kKindDesktopShortcut,
  kKindStartNow,
  kKindInstallDone,     // end states: their targets are themselves
  kKindUnpackingDone,
  kProductStepKindCount,
};

enum ProductSkipRule : uint8_t {
  kSkipRuleNever,
  kSkipRuleUnlessSelected,       // ComponentSelected[skipFolder] is 0
  kSkipRuleUnlessFolderExists,   // ComponentSelected[skipFolder] is 0 or DestFolders[skipFolder] is no folder
  kSkipRuleUnlessRestartRequired,
  kProductSkipRuleCount,
};

enum GroupScope : uint8_t { kGroupNone, kGroupAllUsers, kGroupCurrentUser, kGroupScopeCount };
enum : uint8_t { kGroupOpensAtEnd = 1 };
enum : uint8_t {
  kExtractCollectPaths = 1,
  kExtractMergeRecord = 2,
  kExtractKeepNewer = 4,
  kExtractDriverFolderFilter = 8,
};
enum : uint8_t { kComponentSelected = 1, kComponentShowSize = 2 };
enum : uint8_t { kNotesOnlyWhenPresent = 1 };

// Where a default destination folder starts.
enum FolderRoot : uint8_t {
  kRootNone,          // the path is the whole folder
  kRootProgramFiles,
  kRootSystem,        // the Windows system folder (the component is selected only when known)
  kRootWindows,
  kRootDocuments,
  kRootAppData,
  kRootCommonAppData,
  kRootFolder,        // below destination folder `base`, as it stands when the folder is needed
  kFolderRootCount,
};

enum ShortcutKind : uint8_t { kShortcutProgram, kShortcutDocument, kShortcutKindCount };

struct ProductStep {
  uint8_t kind;        // ProductStepKind
  uint8_t skip;        // ProductSkipRule
  uint8_t skipFolder;  // the component or folder the rule looks at
  uint8_t skipTo;      // row indexes into the steps
  uint8_t backTo;
  uint8_t nextTo;
  uint8_t folder;      // folder pages: the folder number
  const char* label;   // folder pages: shown in the description; null: the product name
  const char* detail;
};

struct ProductComponent {
  uint8_t folder;
  uint8_t flags;  // kComponent...
  const char* label;
  const char* description;
};

struct ProductFolder {
  uint8_t folder;
  uint8_t root;  // FolderRoot
  uint8_t base;  // kRootFolder: the folder it lies below
  const char* path;
  const char* legacy;
  const char* option;
};

struct ProductShortcut {
  uint8_t kind;    // ShortcutKind
  uint8_t folder;  // the folder a document and only-if lie below
  uint8_t iconIndex;
  const char* title;
  const char* description;
  const char* target;
  const char* arguments;
  const char* workingFolder;
  const char* icon;
  const char* onlyIf;
};

struct ProductNotesFile {
  uint8_t flags;  // kNotesOnlyWhenPresent
  const char* name;
};

struct ProductDriverEntry {
  const char* key;
  const char* value;
};

// A decoded form. Every text points into the form's bytes, which must
// outlive it; an absent text is null.
struct ProductDescription {
  uint16_t formVersion;
  const char* vendor;
  const char* caption;
  const char* welcome;
  const char* licence;
  const char* publisher;
  const char* displayName;
  const char* productId;
  const char* makerWebSite;
  const char* javaVendorWebSite;
  const char* componentsHeading;
  const char* componentsExplanation;
  const char* notesText;
  const char* closingNotice;
  const char* groupName;
  const char* program;
  const char* javaSubfolder;
  const char* javaTexts[kJavaPageTextCount];
  uint8_t groupScope;  // GroupScope
  uint8_t groupFlags;
  uint32_t purgeMask;
  uint8_t extractFlags;
  int stepCount;
  int componentCount;
  int folderCount;
  int shortcutCount;
  int notesFileCount;
  int driverEntryCount;
  ProductStep steps[kMaxProductSteps];
  ProductComponent components[kMaxProductComponents];
  ProductFolder folders[kMaxProductFolders];
  ProductShortcut shortcuts[kMaxProductShortcuts];
  ProductNotesFile notesFiles[kMaxProductNotesFiles];
  ProductDriverEntry driverEntries[kMaxProductDriverEntries];
};

enum class ProductFormResult {
  kOk,
  kBadHeader,        // no magic, or FormLength disagrees with the bytes or passes the limit
  kNewerVersion,     // a FormVersion this decoder does not know
  kBadField,         // a field passes the form's end, a text lacks its terminator, a wrong size
  kUnknownRequired,  // a must-understand tag this decoder does not know
  kOrphanField,      // a record's field before any record of its kind
  kTooMany,          // more records of a kind than the bounds allow
  kBadValue,         // a number outside its range (kind, rule, root, folder, scope)
  kBadSequence,      // steps the wizard cannot run (see ProductSequenceFault)
};

// Decodes length bytes into *out (zeroed first), then checks the sequence.
// Pure: no allocation, no I/O; any input gives a result.
ProductFormResult DecodeProductForm(const uint8_t* bytes, size_t length, ProductDescription* out);

// Why a sequence cannot be run, and at which step (row index).
enum class SequenceFault {
  kNone,
  kEmpty,              // no step
  kTargetOutside,      // a target names no step
  kNotForward,         // Next or a skip must lead to a later step
  kBackForward,        // Back must lead to this step or an earlier one
  kBackOverInstall,    // after Install files, Back must not lead to it or before it
  kNoEnd,              // the last step is not an end state
  kNoInstall,          // no Install files step
  kTwoInstalls,        // Install files more than once
  kNeedsFiles,         // a step that uses installed files comes before Install files (or there is none)
  kAfterInstall,       // a step that decides what is installed comes after Install files
  kFolderOutside,      // a folder number outside 0..15
  kMissingText,        // the step's text is absent (licence, notes, closing notice, group)
  kNoComponents,       // a component page with no component
};

struct SequenceCheck {
  SequenceFault fault;
  int step;  // the row concerned; -1 for the whole sequence
};

// The rules the wizard needs to run the steps to an end: targets inside the
// table, Next and skips forward (so every walk ends), no way back over the
// extraction, steps on the right side of it, and the texts they show.
SequenceCheck CheckProductSequence(const ProductDescription& description);

}  // namespace inst
