// The product file's reference page lists exactly the keys the reader takes,
// each in the section of its table and with a default.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "product_file.h"

namespace {

using Keys = std::map<std::string, std::set<std::string>>;  // table -> keys

// The names in backticks of a text.
std::vector<std::string> Quoted(const std::string& text) {
  std::vector<std::string> names;
  static const std::regex quoted("`([^`]*)`");
  for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

// The reference part of docs/product-file.md: a "### `[table]`" heading per
// table (a repeated one as `[[table]]`, two may share a heading), then rows
// "| `key`, `key` | default | meaning |". A bare key belongs to the
// heading's repeated table when it names one, else to its only table;
// "table.key" names its table. The top level's keys are the tables named.
Keys DocumentedKeys(std::vector<std::string>* faults) {
  std::ifstream file(INST_SOURCE_DIR "/docs/product-file.md");
  EXPECT_TRUE(file) << "docs/product-file.md";
  Keys keys;
  bool inReference = false;
  std::string bareTable;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("## ", 0) == 0) inReference = line.find("every key") != std::string::npos;
    if (!inReference) continue;
    if (line.rfind("### ", 0) == 0) {
      bareTable.clear();
      for (const std::string& name : Quoted(line)) {
        const bool repeated = name.rfind("[[", 0) == 0;
        const std::string table = name.substr(repeated ? 2 : 1, name.size() - (repeated ? 4 : 2));
        keys[""].insert(table);
        if (repeated || bareTable.empty()) bareTable = table;
      }
      continue;
    }
    if (line.rfind("| `", 0) != 0) continue;
    std::stringstream row(line.substr(1));
    std::string keyColumn, defaultColumn;
    std::getline(row, keyColumn, '|');
    std::getline(row, defaultColumn, '|');
    if (defaultColumn.find_first_not_of(' ') == std::string::npos) faults->push_back(line + ": no default");
    for (const std::string& name : Quoted(keyColumn)) {
      const size_t dot = name.find('.');
      if (dot == std::string::npos) {
        keys[bareTable].insert(name);
      } else {
        keys[name.substr(0, dot)].insert(name.substr(dot + 1));
      }
    }
  }
  return keys;
}

TEST(ProductFileKeys, ReferencePageListsEveryKeyTheReaderTakes) {
  std::vector<std::string> faults;
  const Keys documented = DocumentedKeys(&faults);
  EXPECT_EQ(faults, std::vector<std::string>{});
  Keys read;
  for (const mkdist::ProductKeyTable& table : mkdist::ProductFileKeys()) {
    read[table.table].insert(table.keys.begin(), table.keys.end());
  }
  ASSERT_GT(read.size(), 10u);
  for (const auto& [table, keys] : read) {
    SCOPED_TRACE("table '" + table + "'");
    const auto found = documented.find(table);
    ASSERT_NE(found, documented.end());
    EXPECT_EQ(found->second, keys);
  }
  for (const auto& [table, keys] : documented) EXPECT_EQ(read.count(table), 1u) << "documented table " << table;
}

}  // namespace
