/*
 * Decodes a product description form with the installer's own decoder (inst::DecodeProductForm)
 * and either reports its faults or prints it for list. Both public functions decode through
 * Decode, then visit every text of the description through ForEachText, which pairs each text with
 * a label. ProductFormFaults converts each text through the code page and gathers those that fail.
 * PrintProductForm prints the top-level texts and then the steps, components, folders, group,
 * shortcuts, notes files and driver entries, naming numbers with the tables of product_names.h and
 * turning installer texts into UTF-8 through Shown.
 */
#include "product_show.h"

#include <cstdio>
#include <functional>
#include <memory>

#include "format/product_form.h"
#include "product_names.h"

namespace mkdist {

namespace {

// Gives the reason placed after "product description: "; callers ask only on failure, and the
// return after the switch covers a value outside the enumeration.
const char* FormResultText(inst::ProductFormResult result) {
  switch (result) {
    case inst::ProductFormResult::kOk: return "";
    case inst::ProductFormResult::kBadHeader: return "no description form (magic or length wrong)";
    case inst::ProductFormResult::kNewerVersion: return "a form version this mkdist does not know";
    case inst::ProductFormResult::kBadField: return "a field is cut short, of the wrong size, or a text lacks its end";
    case inst::ProductFormResult::kUnknownRequired: return "a field this mkdist does not know but must understand";
    case inst::ProductFormResult::kOrphanField: return "a record's field before any record of its kind";
    case inst::ProductFormResult::kTooMany: return "more records of a kind than the installer holds";
    case inst::ProductFormResult::kBadValue: return "a number outside its range";
    case inst::ProductFormResult::kBadSequence: return "steps the installer's wizard cannot run";
  }
  return "";
}

// Calls use(label, text) for every text of the description.
void ForEachText(const inst::ProductDescription& d, const std::function<void(const std::string&, const char*)>& use) {
  // Labels follow the product file's key names; null pointers for absent texts are passed on too,
  // and each caller decides what to do with them.
  const std::pair<const char*, const char*> top[] = {
      {"vendor", d.vendor},
      {"caption", d.caption},
      {"welcome", d.welcome},
      {"licence", d.licence},
      {"publisher", d.publisher},
      {"display_name", d.displayName},
      {"product_id", d.productId},
      {"maker_web_site", d.makerWebSite},
      {"java_vendor_web_site", d.javaVendorWebSite},
      {"components.heading", d.componentsHeading},
      {"components.explanation", d.componentsExplanation},
      {"notes", d.notesText},
      {"closing_notice", d.closingNotice},
      {"group.name", d.groupName},
      {"program", d.program},
      {"java_subfolder", d.javaSubfolder},
  };
  for (const auto& [label, text] : top) use(label, text);
  for (int i = 0; i < inst::kJavaPageTextCount; ++i) use(std::string("java_page.") + kJavaTextNames[i], d.javaTexts[i]);
  for (int i = 0; i < d.stepCount; ++i) {
    use("step " + std::to_string(i) + " label", d.steps[i].label);
    use("step " + std::to_string(i) + " detail", d.steps[i].detail);
  }
  for (int i = 0; i < d.componentCount; ++i) {
    use("component " + std::to_string(i) + " label", d.components[i].label);
    use("component " + std::to_string(i) + " description", d.components[i].description);
  }
  for (int i = 0; i < d.folderCount; ++i) {
    // Folder records are labelled by the folder number each one carries, not by their position in
    // the list.
    use("folder " + std::to_string(d.folders[i].folder) + " path", d.folders[i].path);
    use("folder " + std::to_string(d.folders[i].folder) + " legacy", d.folders[i].legacy);
    use("folder " + std::to_string(d.folders[i].folder) + " option", d.folders[i].option);
  }
  for (int i = 0; i < d.shortcutCount; ++i) {
    const inst::ProductShortcut& s = d.shortcuts[i];
    const std::string at = "shortcut " + std::to_string(i) + " ";
    use(at + "title", s.title);
    use(at + "description", s.description);
    use(at + "target", s.target);
    use(at + "arguments", s.arguments);
    use(at + "working_folder", s.workingFolder);
    use(at + "icon", s.icon);
    use(at + "only_if", s.onlyIf);
  }
  for (int i = 0; i < d.notesFileCount; ++i) use("notes_file " + std::to_string(i), d.notesFiles[i].name);
  for (int i = 0; i < d.driverEntryCount; ++i) {
    use("driver_entry " + std::to_string(i) + " key", d.driverEntries[i].key);
    use("driver_entry " + std::to_string(i) + " value", d.driverEntries[i].value);
  }
}

// Returns the description even when decoding fails, so the caller can still read what the decoder
// set, such as formVersion; the outcome comes back through result.
std::unique_ptr<inst::ProductDescription> Decode(const std::vector<uint8_t>& form, inst::ProductFormResult* result) {
  auto description = std::make_unique<inst::ProductDescription>();
  *result = inst::DecodeProductForm(form.data(), form.size(), description.get());
  return description;
}

// A text of the installer in UTF-8 for the terminal, on one line.
std::string Shown(const CodePage& codePage, const char* text) {
  std::u32string unicode;
  std::string why;
  if (!codePage.ToUnicode(text, &unicode, &why)) return "(" + why + ")";
  return Printable(EncodeUtf8(unicode));
}

}  // namespace

// A decoder failure is reported alone, since no field can be relied on after it; otherwise each
// text that fails conversion adds one fault, for example "product description step 3 label: "
// followed by the reason.
std::vector<std::string> ProductFormFaults(const std::vector<uint8_t>& form, const CodePage& codePage) {
  std::vector<std::string> faults;
  inst::ProductFormResult result;
  const auto description = Decode(form, &result);
  if (result != inst::ProductFormResult::kOk) {
    faults.push_back(std::string("product description: ") + FormResultText(result));
    return faults;
  }
  ForEachText(*description, [&](const std::string& label, const char* text) {
    std::u32string unicode;
    std::string why;
    // Absent texts (null) are not checked.
    if (text && !codePage.ToUnicode(text, &unicode, &why)) faults.push_back("product description " + label + ": " + why);
  });
  return faults;
}

void PrintProductForm(const std::vector<uint8_t>& form, const CodePage& codePage) {
  inst::ProductFormResult result;
  const auto description = Decode(form, &result);
  // The size and version are printed before the result is checked, so even an unreadable form
  // shows the version the decoder read.
  std::printf("product description: %zu bytes, form version %u\n", form.size(), description->formVersion);
  if (result != inst::ProductFormResult::kOk) {
    std::printf("  (cannot be read: %s)\n", FormResultText(result));
    return;
  }
  const inst::ProductDescription& d = *description;
  ForEachText(d, [&](const std::string& label, const char* text) {
    // The licence is shown only by its byte length. rfind(prefix, 0) is 0 exactly when the label
    // starts with prefix, so the else branch prints only top-level and java_page texts; record
    // texts are printed in their own sections below.
    if (label == "licence") {
      if (text) std::printf("  %-22s %zu bytes\n", "licence", std::string(text).size());
    } else if (text && label.rfind("step ", 0) && label.rfind("component ", 0) && label.rfind("folder ", 0) &&
        label.rfind("shortcut ", 0) && label.rfind("notes_file ", 0) && label.rfind("driver_entry ", 0)) {
      std::printf("  %-22s %s\n", label.c_str(), Shown(codePage, text).c_str());
    }
  });
  std::string purge;
  for (int i = 0; i < inst::kProductFolderSlots; ++i) {
    // Lists the set bits of purgeMask as folder numbers; for example, mask 0b101 prints "purge
    // [0,2]".
    if (d.purgeMask >> i & 1) purge += (purge.empty() ? "" : ",") + std::to_string(i);
  }
  // Each extract flag that is set appends its word with a leading space.
  std::printf("  install: purge [%s]%s%s%s%s\n", purge.c_str(), d.extractFlags & inst::kExtractCollectPaths ? " collect-paths" : "",
              d.extractFlags & inst::kExtractMergeRecord ? " merge-record" : "",
              d.extractFlags & inst::kExtractKeepNewer ? " keep-newer" : "",
              d.extractFlags & inst::kExtractDriverFolderFilter ? " driver-folder-filter" : "");
  std::printf("  steps:\n");
  for (int i = 0; i < d.stepCount; ++i) {
    const inst::ProductStep& s = d.steps[i];
    std::printf("    %2d %-17s back %2d next %2d", i, kKindNames[s.kind], s.backTo, s.nextTo);
    // The skip rule, its folder and its target step are shown only when the step can be skipped.
    if (s.skip != inst::kSkipRuleNever) std::printf("  skip %s %d to %d", kSkipNames[s.skip], s.skipFolder, s.skipTo);
    // Only these four kinds use a folder number.
    if (s.kind == inst::kKindFolder || s.kind == inst::kKindExistingFolder || s.kind == inst::kKindSettingsFolder ||
        s.kind == inst::kKindFolderConfirm) {
      std::printf("  folder %d", s.folder);
    }
    if (s.label) std::printf("  \"%s\"", Shown(codePage, s.label).c_str());
    std::printf("\n");
  }
  for (int i = 0; i < d.componentCount; ++i) {
    const inst::ProductComponent& c = d.components[i];
    std::printf("  component folder %d%s%s: %s\n", c.folder, c.flags & inst::kComponentSelected ? " selected" : "",
                c.flags & inst::kComponentShowSize ? " show-size" : "", Shown(codePage, c.label).c_str());
  }
  for (int i = 0; i < d.folderCount; ++i) {
    const inst::ProductFolder& f = d.folders[i];
    std::printf("  folder %d: %s", f.folder, kRootNames[f.root]);
    // Only a folder based on another folder shows that folder's number.
    if (f.root == inst::kRootFolder) std::printf(" %d", f.base);
    if (f.path) std::printf(" + %s", Shown(codePage, f.path).c_str());
    if (f.legacy) std::printf(", legacy %s", Shown(codePage, f.legacy).c_str());
    if (f.option) std::printf(", option %s", Shown(codePage, f.option).c_str());
    std::printf("\n");
  }
  // The group line appears only when a group name is given; shortcuts are printed below either
  // way.
  if (d.groupName) {
    std::printf("  group: %s%s, %d shortcut(s)\n", kScopeNames[d.groupScope],
                d.groupFlags & inst::kGroupOpensAtEnd ? ", opens at the end" : "", d.shortcutCount);
  }
  for (int i = 0; i < d.shortcutCount; ++i) {
    const inst::ProductShortcut& s = d.shortcuts[i];
    // The temporary string built for the arguments lives until printf returns, so its c_str()
    // stays valid for the call.
    std::printf("    %s -> %s%s%s\n", Shown(codePage, s.title).c_str(), s.kind == inst::kShortcutDocument ? "document " : "",
                Shown(codePage, s.target).c_str(), s.arguments ? (" " + Shown(codePage, s.arguments)).c_str() : "");
  }
  for (int i = 0; i < d.notesFileCount; ++i) {
    std::printf("  notes file: %s%s\n", Shown(codePage, d.notesFiles[i].name).c_str(),
                d.notesFiles[i].flags & inst::kNotesOnlyWhenPresent ? " (when present)" : "");
  }
  for (int i = 0; i < d.driverEntryCount; ++i) {
    std::printf("  driver entry: %s = %s\n", Shown(codePage, d.driverEntries[i].key).c_str(),
                Shown(codePage, d.driverEntries[i].value).c_str());
  }
}

}  // namespace mkdist
