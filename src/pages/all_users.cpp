/*
 * Turns which shell folders exist, and the page's two boxes, into a shortcut scope, and turns a
 * scope into the desktop folder to use.
 */
#include "pages/all_users.h"

#include "core/install_state.h"
#include "winsvc/shell.h"

namespace inst {

ScopeDecision DecideShortcutScope(bool win95Or98, const ShortcutFolders& folders) {
  if (win95Or98) return {false, kShortcutsUnchosen};
  bool common = folders.commonPrograms && folders.commonDesktop;
  // The page asks only when both user folders and both common folders exist. With only the user
  // pair, it takes the current user without asking.
  if (folders.userPrograms && folders.userDesktop) {
    return common ? ScopeDecision{true, kShortcutsAllUsers} : ScopeDecision{false, kShortcutsCurrentUser};
  }
  return {false, common ? kShortcutsAllUsers : kShortcutsUnchosen};
}

int32_t ScopeFromBoxes(bool allUsers, bool onlyMe) {
  if (allUsers) return kShortcutsAllUsers;
  if (onlyMe) return kShortcutsCurrentUser;
  return kShortcutsUnchosen;
}

int DesktopFolderFor(int32_t scope) {
  // With no choice both are looked up and the all-users one, asked last, counts.
  return scope == kShortcutsCurrentUser ? kCsidlDesktopFolder : kCsidlCommonDesktop;
}

}  // namespace inst
