#include <gtest/gtest.h>

#include "core/install_state.h"
#include "pages/all_users.h"
#include "winsvc/shell.h"

namespace {

TEST(AllUsersDecision, OverTheFourFoldersAndOldWindows) {
  constexpr bool Y = true;
  constexpr bool N = false;
  struct Case {
    bool win95Or98;
    inst::ShortcutFolders folders;  // user programs, common programs, user desktop, common desktop
    bool page;
    int32_t scope;
  } cases[] = {
      {Y, {Y, Y, Y, Y}, N, 0},  // 95/98 never ask
      {Y, {N, N, N, N}, N, 0},
      {N, {Y, Y, Y, Y}, Y, 1},  // all four: the page, all users proposed
      {N, {Y, N, Y, Y}, N, 2},  // one all-users folder missing: the user only
      {N, {Y, Y, Y, N}, N, 2},
      {N, {Y, N, Y, N}, N, 2},
      {N, {N, Y, Y, Y}, N, 1},  // a user folder missing: all users when both are there
      {N, {Y, Y, N, Y}, N, 1},
      {N, {N, Y, N, N}, N, 0},
      {N, {N, N, N, N}, N, 0},
  };
  int row = 0;
  for (const Case& c : cases) {
    inst::ScopeDecision decision = inst::DecideShortcutScope(c.win95Or98, c.folders);
    EXPECT_EQ(decision.showPage, c.page) << "row " << row;
    EXPECT_EQ(decision.scope, c.scope) << "row " << row;
    ++row;
  }
}

TEST(AllUsersDecision, BoxesAndDesktop) {
  EXPECT_EQ(inst::ScopeFromBoxes(true, false), inst::kShortcutsAllUsers);
  EXPECT_EQ(inst::ScopeFromBoxes(false, true), inst::kShortcutsCurrentUser);
  EXPECT_EQ(inst::ScopeFromBoxes(false, false), inst::kShortcutsUnchosen);
  EXPECT_EQ(inst::DesktopFolderFor(inst::kShortcutsUnchosen), inst::kCsidlCommonDesktop);
  EXPECT_EQ(inst::DesktopFolderFor(inst::kShortcutsAllUsers), inst::kCsidlCommonDesktop);
  EXPECT_EQ(inst::DesktopFolderFor(inst::kShortcutsCurrentUser), inst::kCsidlDesktopFolder);
}

}  // namespace
