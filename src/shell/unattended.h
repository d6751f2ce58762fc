// The command line's part of a run: unattended installs, their log, and the
// folders and components the switches name (core/command_line.h).
#pragma once

namespace inst {

// Before anything shows: reads the switches (the product's own folder
// options are judged later, with the product), sets the run mode, and for
// an unattended run ExpressMode and message boxes that go to the log
// instead of the screen. Opens the log: at the path the switch names (a log
// that cannot be made there ends the run), else, with /LOG alone or when
// unattended, a new file in tempFolder. An interactive run with a log also
// logs every message it shows. Logs the command line and the Windows it
// runs on.
void BeginRun(int argc, const char* const* argv, const char* tempFolder);

// Once the product is known and its defaults proposed: /? or a command
// line the product refuses ends the run with the help or the reason; else
// the folders and components the switches name replace the defaults.
// Unattended, a folder that the folder page's Next would refuse ends the run
// the same way.
void ApplyCommandLine(int argc, const char* const* argv);

}  // namespace inst
