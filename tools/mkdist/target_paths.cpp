#include "target_paths.h"

#include <cstring>
#include <memory>
#include <optional>

#include "core/product.h"
#include "name_rules.h"

namespace mkdist {

namespace {

// The longest usual spelling of each root as the installer meets it: a
// 32-bit process on 64-bit Windows Vista or later. (Windows XP spells the
// user folders longer, C:\Documents and Settings\USER\My Documents; they are
// not assumed here.) A user folder holds the user's name, taken at 20
// characters, the longest a Windows account name can be.
constexpr size_t kUserNameLength = 20;
struct RootSpelling {
  uint8_t root;
  const char* before;  // the whole root, or the part before the user name
  const char* after;   // the part after the user name; null: the root holds none
};
constexpr RootSpelling kRootSpellings[] = {
    {inst::kRootProgramFiles, "C:\\Program Files (x86)", nullptr},
    {inst::kRootSystem, "C:\\Windows\\system32", nullptr},  // as GetSystemDirectory gives it; SysWOW64 is as long
    {inst::kRootWindows, "C:\\Windows", nullptr},
    {inst::kRootDocuments, "C:\\Users\\", "\\Documents"},
    {inst::kRootAppData, "C:\\Users\\", "\\AppData\\Roaming"},
    {inst::kRootCommonAppData, "C:\\ProgramData", nullptr},
};

// A folder the user must type when folder 0 has no default either: taken as
// long as the built-in product's folder 0.
constexpr size_t kTypedFolderLength = 33;

struct Spelling {
  size_t length = 0;
  std::string shown;
};

// Where the installer proposes a folder, as the longest it can be. Mirrors
// the installer's own proposal (root, then '\' and the path when there is
// one; the legacy folder instead for the special-folder roots, which may
// pick it; the base folder as it stands for a folder below another).
class Proposals {
 public:
  Proposals(const inst::ProductDescription& description, const CodePage* codePage)
      : description_(description), codePage_(codePage) {}

  // The folder's own default; none for a folder without one, or whose base
  // chain loops. depth bounds the fall back to folder 0 when a base has none.
  std::optional<Spelling> Own(int folder, int depth = 0) const {
    const inst::ProductFolder* record = Record(folder);
    if (record == nullptr || depth > inst::kProductFolderSlots) return std::nullopt;
    Spelling out;
    switch (record->root) {
      case inst::kRootNone:
        if (record->path == nullptr || *record->path == '\0') return std::nullopt;
        return Text(record->path);
      case inst::kRootFolder: {
        if (BaseChainLoops(folder)) return std::nullopt;
        std::optional<Spelling> base = Own(record->base, depth + 1);
        if (!base) base = Own(0, depth + 1);  // a base without a default is held to folder 0's
        if (!base) return std::nullopt;
        out = *base;
        break;
      }
      default:
        for (const RootSpelling& spelling : kRootSpellings) {
          if (spelling.root != record->root) continue;
          out.shown = spelling.before;
          if (spelling.after) {
            out.shown += "<" + std::to_string(kUserNameLength) + "-character user name>";
            out.shown += spelling.after;
          }
          out.length = std::strlen(spelling.before) + (spelling.after ? kUserNameLength + std::strlen(spelling.after) : 0);
        }
        if (out.shown.empty()) return std::nullopt;  // a root this tool does not know
        break;
    }
    if (record->path) {
      const Spelling path = Text(record->path);
      out.length += 1 + path.length;
      out.shown += "\\" + path.shown;
    }
    const bool mayTakeLegacy = record->root != inst::kRootSystem && record->root != inst::kRootWindows &&
                               record->root != inst::kRootFolder;
    if (mayTakeLegacy && record->legacy && std::strlen(record->legacy) > out.length) return Text(record->legacy);
    return out;
  }

 private:
  bool BaseChainLoops(int folder) const {
    for (int step = 0; step <= inst::kProductFolderSlots; ++step) {
      const inst::ProductFolder* record = Record(folder);
      if (record == nullptr || record->root != inst::kRootFolder) return false;
      folder = record->base;
    }
    return true;
  }

  const inst::ProductFolder* Record(int folder) const {
    for (int i = 0; i < description_.folderCount; ++i) {
      if (description_.folders[i].folder == folder) return &description_.folders[i];
    }
    return nullptr;
  }

  // A text of the description, whose bytes are the installer's characters.
  Spelling Text(const char* bytes) const {
    std::u32string text;
    std::string why;
    if (codePage_ && codePage_->ToUnicode(bytes, &text, &why)) return {std::strlen(bytes), Printable(EncodeUtf8(text))};
    return {std::strlen(bytes), Printable(bytes)};
  }

  const inst::ProductDescription& description_;
  const CodePage* codePage_;
};

}  // namespace

TargetPathLimits::TargetPathLimits() {
  // The built-in folders are the sample's; each folder without a default
  // is named by folder 0's, as messages always have.
  const Proposals proposals(inst::BuiltInProduct(), nullptr);
  const Spelling first = proposals.Own(0).value_or(Spelling{});
  for (int folder = 0; folder < inst::kProductFolderSlots; ++folder) {
    const Spelling own = proposals.Own(folder).value_or(first);
    folders_[folder] = {own.length, "the default folder " + own.shown};
  }
}

TargetPathLimits::TargetPathLimits(const inst::ProductDescription& description, const CodePage& codePage) {
  const Proposals proposals(description, &codePage);
  const std::optional<Spelling> first = proposals.Own(0);
  for (int folder = 0; folder < inst::kProductFolderSlots; ++folder) {
    const std::string number = std::to_string(folder);
    if (const std::optional<Spelling> own = proposals.Own(folder)) {
      folders_[folder] = {own->length, "the default folder " + own->shown};
    } else if (first) {
      folders_[folder] = {first->length, "folder 0's default folder " + first->shown + ", as folder " + number + " has none"};
    } else {
      const std::string why =
          folder == 0 ? "folder 0 has no default" : "neither folder " + number + " nor folder 0 has a default";
      folders_[folder] = {kTypedFolderLength,
                          "a typed folder of " + std::to_string(kTypedFolderLength) + " characters, as " + why};
    }
  }
}

std::string TargetPathLimits::Fault(int folder, size_t length) const {
  if (folder < 0 || folder >= inst::kProductFolderSlots) return "";
  const Destination& destination = folders_[folder];
  const size_t total = destination.length + 1 + length;
  if (total <= kMaxTargetPath) return "";
  return "the installed path would be " + std::to_string(total) + " characters under " + destination.under +
         " (the installer's limit is " + std::to_string(kMaxTargetPath) + ")";
}

TargetPathLimits InstallerPathLimits(const std::vector<uint8_t>& descriptionForm, const CodePage& codePage) {
  if (descriptionForm.empty()) return TargetPathLimits();
  auto description = std::make_unique<inst::ProductDescription>();
  if (inst::DecodeProductForm(descriptionForm.data(), descriptionForm.size(), description.get()) !=
      inst::ProductFormResult::kOk) {
    return TargetPathLimits();
  }
  return TargetPathLimits(*description, codePage);
}

}  // namespace mkdist
