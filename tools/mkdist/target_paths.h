// How long an installed path may get. The installer joins its destination
// folder, a backslash and the entry name in a buffer of 259 characters, so
// every name is held to the longest folder its destination can be proposed
// as. build refuses a name that does not fit; verify reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/product_form.h"

namespace mkdist {

class CodePage;

constexpr size_t kMaxTargetPath = 259;

class TargetPathLimits {
 public:
  // A distribution without a product description: the built-in product's
  // folders, reckoned the same way (C:\Program Files (x86)\ZAMO\KESTO for
  // folder 0, the system folder for folder 1), and folder 0's for every
  // other folder under the same words, "the default folder ...". Stored
  // distributions rely on these lengths and messages as they are.
  TargetPathLimits();

  // A description's folders: each at the longest spelling of its root (the
  // table in target_paths.cpp) with its path, below its base for a folder
  // below another, or its legacy folder where that is longer. A folder
  // without a default is held to folder 0's. codePage reads the paths for
  // the messages.
  TargetPathLimits(const inst::ProductDescription& description, const CodePage& codePage);

  // The fault of an 8-bit name of `length` bytes in `folder` (0..15); empty
  // when it fits.
  std::string Fault(int folder, size_t length) const;

 private:
  struct Destination {
    size_t length = 0;  // in the installer's characters (code page bytes)
    std::string under;  // what a message says the name lies under, UTF-8
  };
  Destination folders_[inst::kProductFolderSlots];
};

// The limits of an installer with the product description form, or with
// none (an empty form, or one that does not decode: its faults are reported
// on their own).
TargetPathLimits InstallerPathLimits(const std::vector<uint8_t>& descriptionForm, const CodePage& codePage);

}  // namespace mkdist
