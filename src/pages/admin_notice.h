// The notice shown when the installer lacks administrator rights on a Windows
// that has them.
#pragma once

namespace inst {

// False on Windows 95, 98 and Me, and for an administrator.
bool AdminNoticeNeeded();

// The notice as a new heap text.
char* MakeAdminNoticeText();

}  // namespace inst
