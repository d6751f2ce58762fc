/*
 * Writes a description into one FormWriter in a fixed order and returns the finished bytes. The
 * order is every single text, the Java page texts, the group and extract fields, then each
 * repeated item as one field followed by its own texts. A null text pointer is skipped, so an
 * absent text stays absent, while an empty string is still written. The repeated items are bounded
 * only by the counts held in d.
 */
#include "product_encode.h"

#include "product_form_writer.h"

namespace mkdist {

std::vector<uint8_t> EncodeProductForm(const inst::ProductDescription& d) {
  FormWriter w;
  auto text = [&w](uint16_t tag, const char* value) {
    if (value != nullptr) w.Text(tag, value);
  };
  text(inst::kTagVendor, d.vendor);
  text(inst::kTagCaption, d.caption);
  text(inst::kTagWelcome, d.welcome);
  text(inst::kTagLicence, d.licence);
  text(inst::kTagPublisher, d.publisher);
  text(inst::kTagDisplayName, d.displayName);
  text(inst::kTagProductId, d.productId);
  text(inst::kTagMakerWebSite, d.makerWebSite);
  text(inst::kTagJavaVendorWebSite, d.javaVendorWebSite);
  text(inst::kTagComponentsHeading, d.componentsHeading);
  text(inst::kTagComponentsExplanation, d.componentsExplanation);
  text(inst::kTagNotesText, d.notesText);
  text(inst::kTagClosingNotice, d.closingNotice);
  text(inst::kTagGroupName, d.groupName);
  text(inst::kTagProgram, d.program);
  text(inst::kTagJavaSubfolder, d.javaSubfolder);
  // The Java page texts take consecutive tags starting at kTagJavaText, one per index.
  for (int i = 0; i < inst::kJavaPageTextCount; ++i) text(static_cast<uint16_t>(inst::kTagJavaText + i), d.javaTexts[i]);
  w.Field(inst::kTagGroup, {d.groupScope, d.groupFlags});
  const uint32_t mask = d.purgeMask;
  // The purge mask goes low byte first, then the extract flags: mask 0x00008001 gives 01 80 00 00.
  w.Field(inst::kTagExtract, {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8),
                               static_cast<uint8_t>(mask >> 16), static_cast<uint8_t>(mask >> 24), d.extractFlags});
  for (int i = 0; i < d.stepCount; ++i) {
    const inst::ProductStep& s = d.steps[i];
    // Each step field carries its seven numbers in ProductStep's order; its label and detail
    // follow as texts right after it.
    w.Field(inst::kTagStep, {s.kind, s.skip, s.skipFolder, s.skipTo, s.backTo, s.nextTo, s.folder});
    text(inst::kTagStepLabel, s.label);
    text(inst::kTagStepDetail, s.detail);
  }
  for (int i = 0; i < d.componentCount; ++i) {
    const inst::ProductComponent& c = d.components[i];
    w.Field(inst::kTagComponent, {c.folder, c.flags});
    text(inst::kTagComponentLabel, c.label);
    text(inst::kTagComponentDescription, c.description);
  }
  for (int i = 0; i < d.folderCount; ++i) {
    const inst::ProductFolder& f = d.folders[i];
    w.Field(inst::kTagFolder, {f.folder, f.root, f.base});
    text(inst::kTagFolderPath, f.path);
    text(inst::kTagFolderLegacy, f.legacy);
    text(inst::kTagFolderOption, f.option);
  }
  for (int i = 0; i < d.shortcutCount; ++i) {
    const inst::ProductShortcut& s = d.shortcuts[i];
    w.Field(inst::kTagShortcut, {s.kind, s.folder, s.iconIndex});
    text(inst::kTagShortcutTitle, s.title);
    text(inst::kTagShortcutDescription, s.description);
    text(inst::kTagShortcutTarget, s.target);
    text(inst::kTagShortcutArguments, s.arguments);
    text(inst::kTagShortcutWorkingFolder, s.workingFolder);
    text(inst::kTagShortcutIcon, s.icon);
    text(inst::kTagShortcutOnlyIf, s.onlyIf);
  }
  for (int i = 0; i < d.notesFileCount; ++i) {
    w.Field(inst::kTagNotesFile, {d.notesFiles[i].flags});
    text(inst::kTagNotesFileName, d.notesFiles[i].name);
  }
  for (int i = 0; i < d.driverEntryCount; ++i) {
    // A driver entry's field holds no bytes; its key and value are written as texts after it.
    w.Field(inst::kTagDriverEntry, {});
    text(inst::kTagDriverKey, d.driverEntries[i].key);
    text(inst::kTagDriverValue, d.driverEntries[i].value);
  }
  return w.Finish();
}

}  // namespace mkdist
