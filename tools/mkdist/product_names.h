// The product file's names for the description's numbers, in the numbers'
// order: what the packager writes and what list shows.
#pragma once

#include <iterator>

#include "format/product_form.h"

namespace mkdist {

// The name at index k is the product file's word for step kind k, so this order must follow the
// kind numbering of format/product_form.h; the assert below checks only the count, not the order.
inline constexpr const char* kKindNames[] = {
    "welcome", "welcome-choice", "admin-notice", "licence", "components", "folder", "existing-folder",
    "install-files", "program-group", "notes", "closing-notice", "all-users", "settings-folder", "folder-confirm",
    "java-runtime", "driver", "restart-notice", "dll-search", "older-dll-notice", "desktop-shortcut", "start-now",
    "install-done", "unpacking-done",
};
static_assert(std::size(kKindNames) == inst::kProductStepKindCount);
// Indexed by skip rule number; index 0 ("never") is the rule that product_show leaves out of its
// step lines.
inline constexpr const char* kSkipNames[] = {"never", "unless-selected", "unless-folder-exists", "unless-restart-required"};
static_assert(std::size(kSkipNames) == inst::kProductSkipRuleCount);
// Indexed by folder root number; "folder" is the root whose folder is based on another folder,
// which is why list prints a base number only for it.
inline constexpr const char* kRootNames[] = {"none", "program-files", "system", "windows",
                                      "documents", "app-data", "common-app-data", "folder"};
static_assert(std::size(kRootNames) == inst::kFolderRootCount);
inline constexpr const char* kScopeNames[] = {"none", "all-users", "current-user"};
static_assert(std::size(kScopeNames) == inst::kGroupScopeCount);
// Unlike the other tables, no count is checked against this one here.
inline constexpr const char* kShortcutKindNames[] = {"program", "document"};
// [java_page] keys.
inline constexpr const char* kJavaTextNames[] = {
    "heading_new_for_older", "first_new_for_older", "third_new_for_older", "heading_old_for_newer",
    "first_old_for_newer", "third_old_for_newer", "heading_none", "first_private", "third_none",
    "heading_included", "first_included", "second_included", "second_without_present", "second_without_separate",
    "second_use_system", "second_use_separate", "note",
};
// javaTexts[i] is shown and written under kJavaTextNames[i], so this order must follow the
// description's Java page text indices.
static_assert(std::size(kJavaTextNames) == inst::kJavaPageTextCount);


}  // namespace mkdist
