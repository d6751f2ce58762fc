// The product file's names for the description's numbers, in the numbers'
// order: what the packager writes and what list shows.
#pragma once

#include <iterator>

#include "format/product_form.h"

namespace mkdist {

inline constexpr const char* kKindNames[] = {
    "welcome", "welcome-choice", "admin-notice", "licence", "components", "folder", "existing-folder",
    "install-files", "program-group", "notes", "closing-notice", "all-users", "settings-folder", "folder-confirm",
    "java-runtime", "driver", "restart-notice", "dll-search", "older-dll-notice", "desktop-shortcut", "start-now",
    "install-done", "unpacking-done",
};
static_assert(std::size(kKindNames) == inst::kProductStepKindCount);
inline constexpr const char* kSkipNames[] = {"never", "unless-selected", "unless-folder-exists", "unless-restart-required"};
static_assert(std::size(kSkipNames) == inst::kProductSkipRuleCount);
inline constexpr const char* kRootNames[] = {"none", "program-files", "system", "windows",
                                      "documents", "app-data", "common-app-data", "folder"};
static_assert(std::size(kRootNames) == inst::kFolderRootCount);
inline constexpr const char* kScopeNames[] = {"none", "all-users", "current-user"};
static_assert(std::size(kScopeNames) == inst::kGroupScopeCount);
inline constexpr const char* kShortcutKindNames[] = {"program", "document"};


}  // namespace mkdist
