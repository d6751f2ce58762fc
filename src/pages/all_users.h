// Who the shortcuts are for: all users, or only the one installing.
#pragma once

#include <cstdint>

namespace inst {

// Which of the four shell folders the system knows.
struct ShortcutFolders {
  bool userPrograms;    // CSIDL 2
  bool commonPrograms;  // CSIDL 23
  bool userDesktop;     // CSIDL 16
  bool commonDesktop;   // CSIDL 25
};

// Whether the all-users page asks, or else the ShortcutScope to take
// without asking. Windows 95 and 98 have no per-user choice.
struct ScopeDecision {
  bool showPage;
  int32_t scope;
};
ScopeDecision DecideShortcutScope(bool win95Or98, const ShortcutFolders& folders);

// The scope the page's two boxes make: 0 none, 1 all users, 2 the user.
int32_t ScopeFromBoxes(bool allUsers, bool onlyMe);

// The desktop folder the desktop question uses for a scope: the current
// user's (16) for 2, the all-users one (25) for 1 and for 0.
int DesktopFolderFor(int32_t scope);

}  // namespace inst
