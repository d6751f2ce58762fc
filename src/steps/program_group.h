// The Start-menu program group step: the product's group folder, its
// shortcuts and their install-record lines, with progress on the progress
// page.
#pragma once

namespace inst {

// Runs the whole step; reports shortcut failures in one warning and always
// returns kPageNext.
int CreateProgramGroup();

}  // namespace inst
