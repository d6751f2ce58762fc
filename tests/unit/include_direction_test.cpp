// The house's shape: every #include "folder/..." in src/ and tools/ points to
// the file's own folder or to one below it, never above and never sideways.
// The order, lowest first:
//
//   platform < text < format < core < winsvc < engine < pages, steps < shell
//
// Pages and steps stand on one level. A step may show a page (steps include
// pages); a page never runs a step (pages never include steps), so the pair
// forms no loop. Each tool states the highest folder it may use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, int>& Levels() {
  static const std::map<std::string, int> levels = {
      {"platform", 0}, {"text", 1},  {"format", 2}, {"core", 3},  {"winsvc", 4},
      {"engine", 5},   {"pages", 6}, {"steps", 6},  {"shell", 7},
  };
  return levels;
}

// Includes between folders of one level that are allowed: from, to.
bool SidewaysAllowed(const std::string& from, const std::string& to) { return from == "steps" && to == "pages"; }

// The highest src folder each tool may include (a tool of its own folder under
// tools/ may include its own headers by plain name).
const std::map<std::string, std::string>& ToolCeilings() {
  static const std::map<std::string, std::string> ceilings = {
      {"tools/mkdist", "engine"},
  };
  return ceilings;
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp";
}

// One complaint per forbidden include: "file:line: from -> to (why)". Paths are
// relative to root, which holds src/ and tools/.
std::vector<std::string> ForbiddenIncludes(const fs::path& root) {
  const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)");
  std::vector<std::string> faults;
  for (const char* top : {"src", "tools"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& item : fs::recursive_directory_iterator(root / top)) {
      if (!item.is_regular_file() || !IsSource(item.path())) continue;
      const fs::path relative = fs::relative(item.path(), root);
      auto part = relative.begin();
      std::string from = (++part)->string();  // the folder below src/ or tools/
      if (std::string(top) == "tools") from = "tools/" + from;
      const bool fromTool = std::string(top) == "tools";
      std::ifstream in(item.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        const std::string to = match[1];
        const std::string where = relative.generic_string() + ":" + std::to_string(number) + ": " + from + " -> " + to;
        if (to == from) continue;
        auto target = Levels().find(to);
        if (target == Levels().end()) {
          faults.push_back(where + " (" + to + " is no folder of src/ in the order)");
          continue;
        }
        int ceiling;
        if (fromTool) {
          auto tool = ToolCeilings().find(from);
          if (tool == ToolCeilings().end()) {
            faults.push_back(where + " (the tool has no ceiling in the order)");
            continue;
          }
          ceiling = Levels().at(tool->second);
        } else {
          auto own = Levels().find(from);
          if (own == Levels().end()) {
            faults.push_back(where + " (" + from + " is no folder of src/ in the order)");
            continue;
          }
          if (target->second == own->second && !SidewaysAllowed(from, to)) {
            faults.push_back(where + " (sideways)");
            continue;
          }
          ceiling = own->second;
        }
        if (target->second > ceiling) faults.push_back(where + " (upward)");
      }
    }
  }
  return faults;
}

TEST(IncludeDirection, TheTreeIncludesOnlyDownward) {
  const std::vector<std::string> faults = ForbiddenIncludes(INST_SOURCE_DIR);
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

// The check itself: a tree with one include of each kind.
TEST(IncludeDirection, NamesEachForbiddenIncludeWithFileLineAndFolders) {
  TempDir tree;
  fs::create_directories(tree.path() / "src/text");
  fs::create_directories(tree.path() / "src/pages");
  fs::create_directories(tree.path() / "src/steps");
  fs::create_directories(tree.path() / "src/engine");
  fs::create_directories(tree.path() / "src/extra");
  fs::create_directories(tree.path() / "tools/mkdist");
  fs::create_directories(tree.path() / "tools/other");
  tree.Write("src/text/text.cpp", "#include \"text/text.h\"\n#include \"platform/platform.h\"\n  # include \"core/reports.h\"\n");
  tree.Write("src/pages/page.h", "// \"steps/x.h\"\n#include <cstdint>\n#include \"steps/java.h\"\n");
  tree.Write("src/steps/step.cpp", "#include \"pages/pages.h\"\n#include \"engine/extract.h\"\n");
  tree.Write("src/engine/extract.cpp", "#include \"extra/x.h\"\n#include \"local.h\"\n");
  tree.Write("src/extra/x.h", "#include \"text/text.h\"\n");
  tree.Write("tools/mkdist/cmd.cpp", "#include \"engine/extract.h\"\n#include \"shell/wizard.h\"\n");
  tree.Write("tools/other/main.cpp", "#include \"text/text.h\"\n");
  tree.Write("src/text/notes.txt", "#include \"shell/wizard.h\"\n");

  std::vector<std::string> faults = ForbiddenIncludes(tree.path());
  std::sort(faults.begin(), faults.end());
  const std::vector<std::string> expected = {
      "src/engine/extract.cpp:1: engine -> extra (extra is no folder of src/ in the order)",
      "src/extra/x.h:1: extra -> text (extra is no folder of src/ in the order)",
      "src/pages/page.h:3: pages -> steps (sideways)",
      "src/text/text.cpp:3: text -> core (upward)",
      "tools/mkdist/cmd.cpp:2: tools/mkdist -> shell (upward)",
      "tools/other/main.cpp:1: tools/other -> text (the tool has no ceiling in the order)",
  };
  EXPECT_EQ(faults, expected);
}

}  // namespace
