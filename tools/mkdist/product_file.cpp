/*
 * Reads a TOML product file into a ProductFile. The Reader walks each table in a fixed order,
 * converts texts to the installer's code page and fills a ProductDescription whose strings it
 * keeps in a deque. Every problem is collected as a "path:line: why" fault rather than stopping at
 * the first, and all faults are raised together through Fail. Only a file with no faults is
 * encoded with EncodeProductForm and decoded back, so sequence errors that the decoder finds are
 * reported at the offending step's line. VouchDriverFiles later decodes that form, appends a size
 * and CRC entry for each vouched file and encodes it again.
 */
#include "product_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <toml++/toml.h>

#include "format/header.h"
#include "core/product_text.h"
#include "format/product_form.h"
#include "format/devcon_crc.h"
#include "product_encode.h"
#include "product_names.h"

namespace mkdist {

namespace {

// Joins the names with ", " for the "one of:" lists in messages.
std::string Choices(const char* const* names, size_t count) {
  std::string list;
  for (size_t i = 0; i < count; ++i) list += (i ? ", " : "") + std::string(names[i]);
  return list;
}

// Maps each sequence fault to the message shown at the step's line; kNone, and any value outside
// the switch, give an empty text.
const char* SequenceFaultText(inst::SequenceFault fault) {
  switch (fault) {
    case inst::SequenceFault::kNone: return "";
    case inst::SequenceFault::kEmpty: return "no [[step]]: the installer needs a sequence of steps";
    case inst::SequenceFault::kTargetOutside: return "a target names no step";
    case inst::SequenceFault::kNotForward: return "next and skip_to must lead to a later step (so every way through ends)";
    case inst::SequenceFault::kBackForward: return "back must lead to this step or an earlier one";
    case inst::SequenceFault::kBackOverInstall:
      return "after install-files, back may not lead to it or before it (the files are written)";
    case inst::SequenceFault::kNoEnd: return "the last step must be install-done or unpacking-done";
    case inst::SequenceFault::kNoInstall: return "no install-files step";
    case inst::SequenceFault::kTwoInstalls: return "a second install-files step";
    case inst::SequenceFault::kNeedsFiles: return "this step uses the installed files: it must come after install-files";
    case inst::SequenceFault::kAfterInstall:
      return "this step decides what is installed: it must come before install-files";
    case inst::SequenceFault::kFolderOutside: return "a folder number outside 0..15";
    case inst::SequenceFault::kMissingText:
      return "the text this step shows is not given (welcome, [licence] file, notes text, closing_notice, "
             "[group] name and scope, program)";
    case inst::SequenceFault::kNoComponents: return "a components step with no [[component]]";
  }
  return "";
}

// The installer expands the placeholders (core/product_text.h); "{{" and
// "}}" stand for the braces.
std::string PlaceholderFault(const std::string& text) {
  // Scans left to right, stepping over a doubled brace as a pair. So "{{x}}" holds no placeholder,
  // while "{{product}" leaves a lone '}' and is refused.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "{{") == 0 || text.compare(i, 2, "}}") == 0) {
      ++i;
      continue;
    }
    if (text[i] == '}') return "a '}' with no '{' (write '}}' for the brace itself)";
    if (text[i] != '{') continue;
    // The name is everything up to the next '}'. In "v{version}" the '{' is at 1 and the '}' at 9,
    // so the name is "version" and scanning resumes after index 9.
    const size_t close = text.find('}', i);
    if (close == std::string::npos) return "a '{' with no '}' (write '{{' for the brace itself)";
    const std::string name = text.substr(i + 1, close - i - 1);
    if (!inst::IsProductPlaceholder(name.data(), name.size())) {
      return "unknown placeholder {" + name +
             "} (known: {product}, {version}, {platform}, {board}, {maker_web_site}, {java_vendor_web_site}, "
             "{folder0} to {folder15})";
    }
    i = close;
  }
  return "";
}

// The keys ProductFileKeys gives for a table ("" for the top level).
const std::vector<std::string>& KnownKeys(const char* table) {
  // A table name that ProductFileKeys does not list gives the empty list, so CheckKeys refuses
  // every key in such a table.
  for (const ProductKeyTable& keys : ProductFileKeys()) {
    if (keys.table == table) return keys.keys;
  }
  static const std::vector<std::string> none;
  return none;
}

// Reads one product file, once. Read runs the section readers in a fixed order, and each fills d_
// or file_ and appends to faults_ rather than stopping, so a single run reports every problem it
// finds.
class Reader {
 public:
  Reader(std::string path, const CodePage& codePage) : path_(std::move(path)), codePage_(codePage) {
    const size_t slash = path_.rfind('/');
    // dir_ keeps its trailing slash so Relative can simply append: "a/b.toml" gives "a/", and
    // "b.toml" gives "", which leaves names relative to the current directory.
    dir_ = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  }

  ProductFile Read() {
    toml::table root;
    try {
      // A parse error is raised at once, since nothing else can be checked without the parsed
      // table.
      root = toml::parse_file(path_);
    } catch (const toml::parse_error& error) {
      Fail(At(error.source()) + ": " + std::string(error.description()));
    }
    CheckKeys(root, "");
    ReadProduct(root);
    ReadTexts(root);
    ReadJavaPage(root);
    ReadLicence(root);
    ReadInstall(root);
    ReadComponents(root);
    ReadFolders(root);
    ReadGroup(root);
    ReadNotesFiles(root);
    ReadDriverEntries(root);
    ReadSteps(root);
    // Encoding and decoding run only on a fault-free file, and must come after ReadSteps because
    // CheckDecoded maps step numbers through stepLines_.
    if (faults_.empty()) {
      file_.form = EncodeProductForm(*d_);
      CheckDecoded();
    }
    // Checked again because CheckDecoded may have added a fault.
    if (!faults_.empty()) {
      std::string message;
      for (const std::string& fault : faults_) message += (message.empty() ? "" : "\n") + fault;
      Fail(message);
    }
    return std::move(file_);
  }

 private:
  // Gives a location as the printable path and the first line of the node.
  std::string At(const toml::source_region& region) const {
    return Printable(path_) + ":" + std::to_string(region.begin.line);
  }
  void Fault(const toml::node& node, const std::string& why) { faults_.push_back(At(node.source()) + ": " + why); }

  // Refuses every key of table that ProductFileKeys does not give for tableName.
  void CheckKeys(const toml::table& table, const char* tableName) {
    // Keys are matched exactly; a misspelt key is reported with every key the table allows.
    const std::vector<std::string>& known = KnownKeys(tableName);
    // Prefixes the table name, so an unknown key in a step reads "unknown key 'step.foo'".
    const std::string where = *tableName ? std::string(tableName) + "." : "";
    for (const auto& [key, value] : table) {
      if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
      std::string list;
      for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
      Fault(value, "unknown key '" + where + std::string(key.str()) + "' (known here: " + list + ")");
    }
  }

  // A sub-table; absent gives null, another type a fault.
  const toml::table* Table(const toml::table& parent, const char* key) {
    // An absent table is not a fault here; the callers decide whether it is required.
    const toml::node* node = parent.get(key);
    if (!node) return nullptr;
    if (!node->is_table()) {
      Fault(*node, std::string("'") + key + "' must be a table ([" + key + "])");
      return nullptr;
    }
    return node->as_table();
  }

  // An array of tables ([[key]]); absent gives an empty list.
  std::vector<const toml::table*> Tables(const toml::table& parent, const char* key) {
    std::vector<const toml::table*> tables;
    const toml::node* node = parent.get(key);
    if (!node) return tables;
    // Items that are not tables are faulted one by one while the others are still returned, so
    // their own faults are found too.
    const toml::array* array = node->as_array();
    if (!array) {
      Fault(*node, std::string("'") + key + "' must be an array of tables ([[" + key + "]])");
      return tables;
    }
    for (const toml::node& item : *array) {
      if (item.is_table()) tables.push_back(item.as_table());
      else Fault(item, std::string("every '") + key + "' must be a table ([[" + key + "]])");
    }
    return tables;
  }

  std::optional<std::string> String(const toml::table& table, const char* key) {
    const toml::node* node = table.get(key);
    // Absent gives nullopt with no fault, and a wrong type faults and also gives nullopt. A
    // required key is therefore checked separately with get.
    if (!node) return std::nullopt;
    if (!node->is_string()) {
      Fault(*node, std::string("'") + key + "' must be a string");
      return std::nullopt;
    }
    return node->as_string()->get();
  }

  std::optional<bool> Bool(const toml::table& table, const char* key) {
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    if (!node->is_boolean()) {
      Fault(*node, std::string("'") + key + "' must be true or false");
      return std::nullopt;
    }
    return node->as_boolean()->get();
  }

  std::optional<int64_t> Integer(const toml::table& table, const char* key, int64_t low, int64_t high) {
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    // The range is inclusive, and a float such as 3.0 fails is_integer.
    if (!node->is_integer() || node->as_integer()->get() < low || node->as_integer()->get() > high) {
      Fault(*node, std::string("'") + key + "' must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high));
      return std::nullopt;
    }
    return node->as_integer()->get();
  }

  // One of names, by position.
  std::optional<uint8_t> Choice(const toml::table& table, const char* key, const char* const* names, size_t count) {
    // String already faults a wrong type, so only an unknown name is faulted below. With names
    // {"a", "b"}, the text "b" gives 1.
    const std::optional<std::string> text = String(table, key);
    if (!text) return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
      if (*text == names[i]) return static_cast<uint8_t>(i);
    }
    Fault(*table.get(key), std::string("'") + key + "' is '" + Printable(*text) + "'; one of: " + Choices(names, count));
    return std::nullopt;
  }

  // Used only where the key has already been found present.
  const toml::node& NodeOf(const toml::table& table, const char* key) { return *table.get(key); }

  // A text in the installer's code page; placeholders checked where the
  // installer expands them.
  std::optional<std::string> Converted(const toml::table& table, const char* key, bool placeholders = true) {
    const std::optional<std::string> text = String(table, key);
    if (!text) return std::nullopt;
    std::string converted, why;
    // On failure, FromUtf8 supplies the reason that is reported.
    if (!codePage_.FromUtf8(*text, &converted, &why)) {
      Fault(NodeOf(table, key), std::string("'") + key + "': " + why);
      return std::nullopt;
    }
    // Placeholders are checked on the converted text, the form in which the installer expands
    // them.
    if (placeholders) {
      const std::string fault = PlaceholderFault(converted);
      if (!fault.empty()) {
        Fault(NodeOf(table, key), std::string("'") + key + "': " + fault);
        return std::nullopt;
      }
    }
    return converted;
  }

  // The description's texts live here; a deque keeps each where it is.
  const char* Keep(std::string text) {
    // push_back on a deque never moves the strings already kept, so the c_str pointers placed in
    // d_ stay valid as more texts are added.
    texts_.push_back(std::move(text));
    return texts_.back().c_str();
  }

  void TextField(const toml::table& table, const char* key, const char** slot, bool placeholders = true) {
    // The slot stays as it was, null here, when the key is absent or faulted.
    if (const std::optional<std::string> text = Converted(table, key, placeholders)) *slot = Keep(*text);
  }

  // A file named relative to the product file's folder.
  std::string Relative(const std::string& name) const { return !name.empty() && name[0] == '/' ? name : dir_ + name; }

  void ReadProduct(const toml::table& root) {
    const toml::table* product = Table(root, "product");
    if (!product) return;
    CheckKeys(*product, "product");
    // These values go into file_ as written, with no conversion or placeholder check, and not into
    // the description.
    file_.name = String(*product, "name");
    file_.version = String(*product, "version");
    file_.platform = String(*product, "platform");
    file_.board = String(*product, "board");
    file_.javaRuntime = String(*product, "java_runtime");
    TextField(*product, "vendor", &d_->vendor);
    TextField(*product, "caption", &d_->caption);
    TextField(*product, "publisher", &d_->publisher);
    TextField(*product, "display_name", &d_->displayName);
    TextField(*product, "product_id", &d_->productId);
    // hasProductId is set even when the name is faulted; the fault still stops the build.
    if (d_->productId) {
      file_.hasProductId = true;
      const std::string fault = UninstallKeyNameFault(d_->productId);
      if (!fault.empty()) Fault(NodeOf(*product, "product_id"), "'product_id': " + fault);
    }
    // Web sites, program and subfolder are converted but not checked for placeholders.
    TextField(*product, "maker_web_site", &d_->makerWebSite, false);
    TextField(*product, "java_vendor_web_site", &d_->javaVendorWebSite, false);
    TextField(*product, "program", &d_->program, false);
    TextField(*product, "java_subfolder", &d_->javaSubfolder, false);
  }

  void ReadTexts(const toml::table& root) {
    const toml::table* texts = Table(root, "texts");
    if (!texts) return;
    CheckKeys(*texts, "texts");
    TextField(*texts, "welcome", &d_->welcome);
    TextField(*texts, "notes", &d_->notesText);
    TextField(*texts, "closing_notice", &d_->closingNotice);
  }

  void ReadJavaPage(const toml::table& root) {
    const toml::table* page = Table(root, "java_page");
    if (!page) return;
    CheckKeys(*page, "java_page");
    // Keys are matched to javaTexts by their position in kJavaTextNames.
    for (size_t i = 0; i < std::size(kJavaTextNames); ++i) TextField(*page, kJavaTextNames[i], &d_->javaTexts[i]);
  }

  // The agreement: a UTF-8 text file, each line ending in CR LF in the
  // installer (its text box needs them), every line in the code page.
  void ReadLicence(const toml::table& root) {
    const toml::table* licence = Table(root, "licence");
    if (!licence) return;
    CheckKeys(*licence, "licence");
    // An absent key, or one of the wrong type, lands here as missing file.
    const std::optional<std::string> name = String(*licence, "file");
    if (!name) {
      Fault(*licence, "[licence] needs file = \"...\"");
      return;
    }
    const std::string path = Relative(*name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      Fault(NodeOf(*licence, "file"), "licence file '" + Printable(path) + "' cannot be read: " + ErrnoText());
      return;
    }
    std::string text, line, why, converted;
    bool good = true;
    // getline splits at LF and a trailing CR is dropped, so LF and CR LF files read the same. CR
    // LF follows every line that ended in a newline: "a\nb" gives "a\r\nb", and "a\nb\n" gives
    // "a\r\nb\r\n".
    for (int number = 1; std::getline(in, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!codePage_.FromUtf8(line, &converted, &why)) {
        // A bad line is reported at its line in the licence file, not in the TOML file.
        faults_.push_back(Printable(path) + ":" + std::to_string(number) + ": " + why);
        good = false;
        continue;
      }
      text += converted;
      if (!in.eof()) text += "\r\n";
    }
    // The text plus its terminating byte must fit in half the form's maximum length.
    if (text.size() + 1 > inst::kMaxProductFormLength / 2) {
      Fault(NodeOf(*licence, "file"), "licence file '" + Printable(path) + "' is longer than " +
                                          std::to_string(inst::kMaxProductFormLength / 2 - 1) + " bytes");
      good = false;
    }
    // The licence is set only if every line converted and the length fits.
    if (good) d_->licence = Keep(std::move(text));
  }

  void ReadInstall(const toml::table& root) {
    const toml::table* install = Table(root, "install");
    uint32_t purge = 0;
    // collect_paths is on by default; the other flags start off.
    uint8_t flags = inst::kExtractCollectPaths;
    if (install) {
      CheckKeys(*install, "install");
      if (const toml::node* node = install->get("purge")) {
        const toml::array* list = node->as_array();
        if (!list) Fault(*node, "'purge' must be a list of folder numbers, e.g. purge = [0]");
        for (size_t i = 0; list && i < list->size(); ++i) {
          const toml::node& item = *list->get(i);
          // Each number n sets bit n, so purge = [0, 3] gives 0x9.
          if (!item.is_integer() || item.as_integer()->get() < 0 || item.as_integer()->get() > 15) {
            Fault(item, "'purge' holds folder numbers 0..15");
          } else {
            purge |= 1u << item.as_integer()->get();
          }
        }
      }
      auto flag = [&](const char* key, uint8_t bit) {
        // true sets the bit, false clears it, and absent keeps the default.
        if (const std::optional<bool> on = Bool(*install, key)) flags = *on ? (flags | bit) : (flags & ~bit);
      };
      flag("collect_paths", inst::kExtractCollectPaths);
      flag("merge_record", inst::kExtractMergeRecord);
      flag("keep_newer", inst::kExtractKeepNewer);
      flag("driver_folder_filter", inst::kExtractDriverFolderFilter);
    }
    d_->purgeMask = purge;
    d_->extractFlags = flags;
  }

  void ReadComponents(const toml::table& root) {
    if (const toml::table* page = Table(root, "components")) {
      CheckKeys(*page, "components");
      TextField(*page, "heading", &d_->componentsHeading);
      TextField(*page, "explanation", &d_->componentsExplanation);
    }
    const std::vector<const toml::table*> components = Tables(root, "component");
    // The first extra component is faulted, and only the first kMaxProductComponents are read.
    if (components.size() > inst::kMaxProductComponents) {
      Fault(*components[inst::kMaxProductComponents],
            "at most " + std::to_string(inst::kMaxProductComponents) + " components (the page has three boxes)");
    }
    for (size_t i = 0; i < components.size() && i < inst::kMaxProductComponents; ++i) {
      const toml::table& c = *components[i];
      CheckKeys(c, "component");
      const std::optional<int64_t> folder = Integer(c, "folder", 0, 15);
      // A missing folder is faulted, but the record is still built with folder 0 so that its other
      // keys are checked.
      if (!c.get("folder")) Fault(c, "a [[component]] needs folder = N");
      if (!c.get("label")) Fault(c, "a [[component]] needs label = \"...\"");
      uint8_t flags = inst::kComponentSelected;
      // Selected by default; show_size is off unless set to true.
      if (const std::optional<bool> on = Bool(c, "selected"); on && !*on) flags &= ~inst::kComponentSelected;
      if (const std::optional<bool> on = Bool(c, "show_size"); on && *on) flags |= inst::kComponentShowSize;
      // Records are filled even when faulted; Read encodes nothing while any fault stands.
      inst::ProductComponent& component = d_->components[d_->componentCount++];
      component = {static_cast<uint8_t>(folder.value_or(0)), flags, nullptr, nullptr};
      TextField(c, "label", &component.label);
      TextField(c, "description", &component.description);
    }
  }

  void ReadFolders(const toml::table& root) {
    // The line of each number's first folder is kept for the duplicate message.
    std::map<int64_t, int> seen;  // folder number -> line
    for (const toml::table* table : Tables(root, "folder")) {
      const toml::table& f = *table;
      CheckKeys(f, "folder");
      const std::optional<int64_t> number = Integer(f, "number", 0, 15);
      if (!f.get("number")) Fault(f, "a [[folder]] needs number = N (0..15)");
      if (number) {
        auto [previous, fresh] = seen.emplace(*number, static_cast<int>(f.source().begin.line));
        if (!fresh) Fault(f, "folder " + std::to_string(*number) + " already described on line " +
                                 std::to_string(previous->second));
      }
      if (const std::optional<std::string> source = String(f, "source")) {
        struct stat info;
        const std::string path = Relative(*source);
        // The source must exist as a directory; it is kept only when the folder number is valid.
        if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
          Fault(NodeOf(f, "source"), "source folder '" + Printable(path) + "' is not a folder");
        } else if (number) {
          file_.sources.push_back({static_cast<int>(*number), path});
        }
      }
      // An absent or unknown root counts as kRootNone, which then requires a path.
      const uint8_t rootKind = Choice(f, "root", kRootNames, std::size(kRootNames)).value_or(inst::kRootNone);
      const std::optional<int64_t> base = Integer(f, "base", 0, 15);
      if (rootKind == inst::kRootFolder && !base) Fault(f, "root = \"folder\" needs base = N, the folder it lies below");
      if (!f.get("path") && rootKind == inst::kRootNone) Fault(f, "a [[folder]] with no root needs path = \"...\"");
      // Folder numbers are 0..15 and a second one is a fault: the table cannot fill.
      if (d_->folderCount == inst::kMaxProductFolders) continue;
      inst::ProductFolder& folder = d_->folders[d_->folderCount++];
      // Missing numbers and bases fall back to 0; their faults are already recorded.
      folder = {static_cast<uint8_t>(number.value_or(0)), rootKind, static_cast<uint8_t>(base.value_or(0)), nullptr,
                nullptr, nullptr};
      TextField(f, "path", &folder.path, false);
      TextField(f, "legacy", &folder.legacy, false);
      TextField(f, "option", &folder.option, false);
    }
  }

  void ReadGroup(const toml::table& root) {
    const toml::table* group = Table(root, "group");
    const std::vector<const toml::table*> shortcuts = Tables(root, "shortcut");
    if (group) {
      CheckKeys(*group, "group");
      TextField(*group, "name", &d_->groupName);
      // Scope defaults to all users, and open_at_end defaults to true.
      const uint8_t scope = Choice(*group, "scope", kScopeNames, std::size(kScopeNames)).value_or(inst::kGroupAllUsers);
      const bool opens = Bool(*group, "open_at_end").value_or(true);
      d_->groupScope = scope;
      d_->groupFlags = opens ? inst::kGroupOpensAtEnd : 0;
    } else if (!shortcuts.empty()) {
      // Shortcuts without a group give a single fault at the first shortcut, and are still read
      // below.
      Fault(*shortcuts[0], "[[shortcut]] without a [group] to put it in");
    }
    if (shortcuts.size() > inst::kMaxProductShortcuts) {
      Fault(*shortcuts[inst::kMaxProductShortcuts], "at most " + std::to_string(inst::kMaxProductShortcuts) + " shortcuts");
    }
    for (size_t i = 0; i < shortcuts.size() && i < inst::kMaxProductShortcuts; ++i) {
      const toml::table& s = *shortcuts[i];
      CheckKeys(s, "shortcut");
      if (!s.get("title")) Fault(s, "a [[shortcut]] needs title = \"...\"");
      if (!s.get("target")) Fault(s, "a [[shortcut]] needs target = \"...\"");
      // Kind, folder and icon index fall back to 0 when absent or faulted.
      const uint8_t kind = Choice(s, "kind", kShortcutKindNames, std::size(kShortcutKindNames)).value_or(0);
      const int64_t folder = Integer(s, "folder", 0, 15).value_or(0);
      const int64_t icon = Integer(s, "icon_index", 0, 255).value_or(0);
      inst::ProductShortcut& shortcut = d_->shortcuts[d_->shortcutCount++];
      shortcut = {kind, static_cast<uint8_t>(folder), static_cast<uint8_t>(icon), nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr};
      TextField(s, "title", &shortcut.title);
      // The description defaults to the title.
      TextField(s, s.get("description") ? "description" : "title", &shortcut.description);
      TextField(s, "target", &shortcut.target);
      TextField(s, "arguments", &shortcut.arguments);
      TextField(s, "working_folder", &shortcut.workingFolder);
      TextField(s, "icon", &shortcut.icon);
      // only_if is converted but not checked for placeholders.
      TextField(s, "only_if", &shortcut.onlyIf, false);
    }
  }

  void ReadNotesFiles(const toml::table& root) {
    const std::vector<const toml::table*> files = Tables(root, "notes_file");
    if (files.size() > inst::kMaxProductNotesFiles) {
      Fault(*files[inst::kMaxProductNotesFiles], "at most " + std::to_string(inst::kMaxProductNotesFiles) + " notes files");
    }
    for (size_t i = 0; i < files.size() && i < inst::kMaxProductNotesFiles; ++i) {
      const toml::table& n = *files[i];
      CheckKeys(n, "notes_file");
      if (!n.get("name")) Fault(n, "a [[notes_file]] needs name = \"...\"");
      // A notes file is required unless only_when_present = true.
      const bool optional = Bool(n, "only_when_present").value_or(false);
      inst::ProductNotesFile& file = d_->notesFiles[d_->notesFileCount++];
      file = {static_cast<uint8_t>(optional ? inst::kNotesOnlyWhenPresent : 0), nullptr};
      TextField(n, "name", &file.name, false);
    }
  }

  void ReadDriverEntries(const toml::table& root) {
    const std::vector<const toml::table*> entries = Tables(root, "driver_entry");
    if (entries.size() > inst::kMaxProductDriverEntries) {
      Fault(*entries[inst::kMaxProductDriverEntries],
            "at most " + std::to_string(inst::kMaxProductDriverEntries) + " driver entries");
    }
    for (size_t i = 0; i < entries.size() && i < inst::kMaxProductDriverEntries; ++i) {
      const toml::table& e = *entries[i];
      CheckKeys(e, "driver_entry");
      // The entry needs a key and exactly one of value or vouch_for: the negated gets are equal
      // when both are absent or both are present.
      if (!e.get("key") || (!e.get("value") == !e.get("vouch_for"))) {
        Fault(e, "a [[driver_entry]] needs key = \"...\" and either value = \"...\" or vouch_for = \"FILE\"");
        continue;
      }
      // A vouched entry goes into file_.vouchers with its location, and VouchDriverFiles adds it
      // to the description later.
      if (e.get("vouch_for")) {
        const std::optional<std::string> key = Converted(e, "key", false);
        const std::optional<std::string> path = String(e, "vouch_for");
        if (key && path) file_.vouchers.push_back({*key, *path, At(e.source())});
        continue;
      }
      inst::ProductDriverEntry& entry = d_->driverEntries[d_->driverEntryCount++];
      entry = {nullptr, nullptr};
      TextField(e, "key", &entry.key, false);
      TextField(e, "value", &entry.value, false);
    }
  }

  void ReadSteps(const toml::table& root) {
    const std::vector<const toml::table*> steps = Tables(root, "step");
    // Too many steps gives one fault and no steps are read, so there are no step faults or step
    // lines.
    if (steps.size() > inst::kMaxProductSteps) {
      Fault(*steps[inst::kMaxProductSteps], "at most " + std::to_string(inst::kMaxProductSteps) + " steps");
      return;
    }
    // Names first: targets may name later steps.
    std::map<std::string, int> index;
    std::vector<uint8_t> kinds(steps.size(), 0);
    for (size_t i = 0; i < steps.size(); ++i) {
      const toml::table& s = *steps[i];
      CheckKeys(s, "step");
      if (!s.get("kind")) Fault(s, "a [[step]] needs kind = \"...\" (one of: " +
                                       Choices(kKindNames, std::size(kKindNames)) + ")");
      kinds[i] = Choice(s, "kind", kKindNames, std::size(kKindNames)).value_or(0);
      // The name defaults to the kind text, so two unnamed steps of the same kind collide and the
      // second one is faulted.
      const std::string name = String(s, "name").value_or(s.get("kind") && s.get("kind")->is_string()
                                                              ? s.get("kind")->as_string()->get()
                                                              : std::string());
      auto [previous, fresh] = index.emplace(name, static_cast<int>(i));
      if (!fresh) {
        Fault(s, "a second step named '" + Printable(name) + "' (line " +
                     std::to_string(steps[static_cast<size_t>(previous->second)]->source().begin.line) +
                     "); give each step a name = \"...\" of its own");
      }
    }
    stepLines_.clear();
    for (size_t i = 0; i < steps.size(); ++i) {
      const toml::table& s = *steps[i];
      stepLines_.push_back(At(s.source()));
      const int self = static_cast<int>(i);
      // The last step's following step is itself.
      const int following = i + 1 < steps.size() ? self + 1 : self;
      // An unknown name is faulted and the fallback is used, so the record is still complete.
      auto target = [&](const char* key, int fallback) -> uint8_t {
        const std::optional<std::string> name = String(s, key);
        if (!name) return static_cast<uint8_t>(fallback);
        auto found = index.find(*name);
        if (found == index.end()) {
          Fault(NodeOf(s, key), std::string("'") + key + "' names no step: '" + Printable(*name) + "'");
          return static_cast<uint8_t>(fallback);
        }
        return static_cast<uint8_t>(found->second);
      };
      const uint8_t skip = Choice(s, "skip", kSkipNames, std::size(kSkipNames)).value_or(inst::kSkipRuleNever);
      const uint8_t skipFolder = static_cast<uint8_t>(Integer(s, "skip_folder", 0, 15).value_or(0));
      const uint8_t folder = static_cast<uint8_t>(Integer(s, "folder", 0, 15).value_or(0));
      // The install-done and unpacking-done steps point all three targets at themselves.
      const bool end = kinds[i] == inst::kKindInstallDone || kinds[i] == inst::kKindUnpackingDone;
      inst::ProductStep& step = d_->steps[d_->stepCount++];
      // With three steps and no targets given, step 0 gets skip_to 1, back 0 and next 1.
      step = {kinds[i], skip, skipFolder, end ? uint8_t(self) : target("skip_to", following),
              end ? uint8_t(self) : target("back", self), end ? uint8_t(self) : target("next", following), folder,
              nullptr, nullptr};
      TextField(s, "label", &step.label);
      TextField(s, "detail", &step.detail);
    }
  }

  // The form as the installer will read it: what the decoder refuses is a
  // fault of the file (a sequence the wizard cannot run, named by its step).
  void CheckDecoded() {
    // Decodes into a fresh description, the way the installer will read the form.
    auto description = std::make_unique<inst::ProductDescription>();
    const inst::ProductFormResult result = inst::DecodeProductForm(file_.form.data(), file_.form.size(), description.get());
    if (result == inst::ProductFormResult::kOk) return;
    if (result == inst::ProductFormResult::kBadSequence) {
      // The sequence check is run again to learn which step failed and why; a step without a known
      // line is reported at the file path.
      const inst::SequenceCheck check = inst::CheckProductSequence(*description);
      const std::string where = check.step >= 0 && static_cast<size_t>(check.step) < stepLines_.size()
                                    ? stepLines_[static_cast<size_t>(check.step)]
                                    : Printable(path_);
      faults_.push_back(where + ": " + SequenceFaultText(check.fault));
      return;
    }
    // An oversized form gets its own message stating both lengths.
    if (file_.form.size() > inst::kMaxProductFormLength) {
      faults_.push_back(Printable(path_) + ": the description takes " + std::to_string(file_.form.size()) +
                        " bytes, more than the installer reads (" + std::to_string(inst::kMaxProductFormLength) + ")");
      return;
    }
    // Any other decoder result is reported by its number.
    faults_.push_back(Printable(path_) + ": the description cannot be encoded (decoder result " +
                      std::to_string(static_cast<int>(result)) + ")");
  }

  std::string path_;
  std::string dir_;
  const CodePage& codePage_;
  std::vector<std::string> faults_;
  std::vector<std::string> stepLines_;
  // Holds every converted text that d_ points at, so it must outlive any use of d_'s strings.
  std::deque<std::string> texts_;
  std::unique_ptr<inst::ProductDescription> d_ = std::make_unique<inst::ProductDescription>();
  ProductFile file_;
};

}  // namespace

// Refuses an empty name or one holding a backslash; any other name gives an empty text.
std::string UninstallKeyNameFault(const std::string& id) {
  if (id.empty()) return "the Uninstall key's name cannot be empty";
  if (id.find('\\') != std::string::npos) return "the Uninstall key's name cannot hold a backslash";
  return "";
}

const std::vector<ProductKeyTable>& ProductFileKeys() {
  // Built once on first use; C++ initialises a function-local static a single time, even with
  // several threads.
  static const std::vector<ProductKeyTable> tables = [] {
    std::vector<ProductKeyTable> made = {
      {"", {"product", "licence", "texts", "install", "component", "components", "folder", "step", "group",
            "shortcut", "notes_file", "driver_entry", "java_page"}},
      {"product", {"name", "version", "platform", "board", "java_runtime", "vendor", "caption", "publisher",
                   "display_name", "product_id", "maker_web_site", "java_vendor_web_site", "program",
                   "java_subfolder"}},
      {"texts", {"welcome", "notes", "closing_notice"}},
      {"licence", {"file"}},
      {"install", {"purge", "collect_paths", "merge_record", "keep_newer", "driver_folder_filter"}},
      {"components", {"heading", "explanation"}},
      {"component", {"folder", "label", "description", "selected", "show_size"}},
      {"folder", {"number", "source", "root", "path", "legacy", "option", "base"}},
      {"group", {"name", "scope", "open_at_end"}},
      {"shortcut", {"title", "description", "kind", "target", "arguments", "working_folder", "icon", "icon_index",
                    "only_if", "folder"}},
      {"notes_file", {"name", "only_when_present"}},
      {"driver_entry", {"key", "value", "vouch_for"}},
      {"step", {"name", "kind", "back", "next", "skip", "skip_folder", "skip_to", "folder", "label", "detail"}},
    };
    // The java_page keys are copied from kJavaTextNames, the same list ReadJavaPage reads by
    // position, so the two always agree.
    made.push_back({"java_page", std::vector<std::string>(std::begin(kJavaTextNames), std::end(kJavaTextNames))});
    return made;
  }();
  return tables;
}

// Requires file->form to decode cleanly, and fails otherwise. Each vouched file is read from
// folder0 joined with its path. Its entry value is the byte count and the CRC in eight uppercase
// hex digits: 1234 bytes with CRC 0x1A2B3C4D give "1234,1A2B3C4D".
void VouchDriverFiles(ProductFile* file, const std::string& folder0) {
  if (file->vouchers.empty()) return;
  uint32_t table[256];
  if (!inst::MakeDevconCrcTable(table)) Fail("out of memory");
  // The form read back, the entries added, written again: one writer of the form.
  auto description = std::make_unique<inst::ProductDescription>();
  if (inst::DecodeProductForm(file->form.data(), file->form.size(), description.get()) != inst::ProductFormResult::kOk)
    Fail("the description cannot be read back");
  // Keeps the value strings alive until the description is encoded again.
  std::deque<std::string> values;
  for (const ProductFile::Voucher& voucher : file->vouchers) {
    // The limit is checked before each entry is added, so the driver entry table never overflows.
    if (description->driverEntryCount == inst::kMaxProductDriverEntries) Fail(voucher.where + ": too many driver entries");
    const std::string path = folder0 + "/" + voucher.path;
    std::vector<uint8_t> bytes;
    try {
      bytes = ReadWholeFile(path);
    } catch (const ToolError& error) {
      Fail(voucher.where + ": vouch_for: " + error.message);
    }
    // The CRC is seeded with 0, and the size is passed as 32 bits.
    const uint32_t crc = inst::DevconCrc(0, bytes.data(), static_cast<uint32_t>(bytes.size()), table);
    char value[32];
    std::snprintf(value, sizeof value, "%zu,%08X", bytes.size(), crc);
    values.emplace_back(value);
    description->driverEntries[description->driverEntryCount++] = {voucher.key.c_str(), values.back().c_str()};
  }
  file->form = EncodeProductForm(*description);
  // Vouchers are cleared, so a second call does nothing.
  file->vouchers.clear();
}

// Each call uses a fresh Reader, so no state carries over between files.
ProductFile ReadProductFile(const std::string& path, const CodePage& codePage) {
  return Reader(path, codePage).Read();
}

}  // namespace mkdist
