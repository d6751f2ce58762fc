// The progress page: a modeless page with a caption, the name of the item in
// work and two bars (items done, work done; per mille), serviced by the pump
// after every item. The stub's platform table routes the seam's progress
// members here (progress_win32.cpp); the geometry rules below are portable.
#pragma once

#include "core/install_state.h"

namespace inst {

// --- the page (Win32 only)
void OpenProgressPage(const char* caption);  // ".. Installing files .." and the like
void ShowProgressItem(const char* name);
void SetProgressCount(int permille);
void SetProgressBytes(int permille);
// Dispatches what is queued for the page and its controls, never waits; in
// ExpressMode also adds one "Installing" line to the background window.
void PumpProgressPage();
void CloseProgressPage();

// --- geometry
struct ControlBox {
  int x, y, width, height;  // pixels in the page's client area
};
struct ProgressLayout {
  ControlBox fileName;
  ControlBox countBar;
  ControlBox bytesBar;
};
// The three run-time controls for a page whose client rectangle is given,
// each as high as a scroll bar but never below 14 pixels.
ProgressLayout LayOutProgressControls(int clientLeft, int clientRight, int clientBottom, int scrollBarHeight);

// One " . . . Installing . . . " line of ExpressMode, from five draws of the
// pseudo-random generator (0..32767, in the order drawn).
struct InstallingLine {
  WorkRect box;  // the text starts at its top left
  unsigned char red, green, blue;
};
InstallingLine PlaceInstallingLine(const int draws[5], const WorkRect& workArea);

}  // namespace inst
