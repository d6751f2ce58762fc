// The packager's product file (TOML): the product's header texts, its source
// folders, and the description the stub shows and follows, checked whole and
// encoded into the binary form of format/product_form.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "name_rules.h"
#include "tool_common.h"

namespace mkdist {

struct ProductFile {
  // Header texts, in UTF-8; absent when the file does not give them.
  std::optional<std::string> name, version, platform, board, javaRuntime;
  std::vector<FolderArg> sources;  // [[folder]] source = ..., relative to the file's folder
  std::vector<uint8_t> form;       // the encoded description
  bool hasProductId = false;       // product_id given: the product name does not name the key
  // Driver entries whose value vouches for a file of folder 0 ("length,CRC-32"),
  // made once the folder's source is known (VouchDriverFiles).
  struct Voucher {
    std::string key;    // in the code page
    std::string path;   // below folder 0's source, '/' between parts
    std::string where;  // FILE:LINE of the entry
  };
  std::vector<Voucher> vouchers;
};

// Every key a product file may hold, by the table that holds it ("" for the
// file's top level; a repeated table such as [[step]] by its name). The
// reader refuses any other key; docs/product-file.md lists each with its
// default, and a unit test holds the two in step.
struct ProductKeyTable {
  std::string table;
  std::vector<std::string> keys;
};
const std::vector<ProductKeyTable>& ProductFileKeys();

// Why `id` (product_id, else the product name) cannot name the installation's
// Uninstall key, or "" when it can: the uninstaller removes only a key right
// below Uninstall, so a backslash would leave a key no one removes, and an
// empty name would put the values on Uninstall itself.
std::string UninstallKeyNameFault(const std::string& id);

// Reads and checks the file at path; every fault (file:line: reason) is
// collected and the read fails with all of them in one ToolError.
ProductFile ReadProductFile(const std::string& path, const CodePage& codePage);

// Adds the vouchers' driver entries to file->form, each with the length and
// CRC-32 (as the driver step checks devcon) of its file below folder0, the
// source of folder 0. A missing file fails naming the entry's line.
void VouchDriverFiles(ProductFile* file, const std::string& folder0);

}  // namespace mkdist
