/*
 * Portable geometry for the progress page: the layout of its three controls, and the position and
 * colour of one Installing line.
 */
#include "shell/progress.h"

namespace inst {

ProgressLayout LayOutProgressControls(int clientLeft, int clientRight, int clientBottom, int scrollBarHeight) {
  // With h = 17 and clientBottom = 300, the name field sits at y = 96, the count bar at 130 and
  // the bytes bar at 164.
  const int h = scrollBarHeight > 14 ? scrollBarHeight : 14;
  const int x = clientLeft + h;
  const int width = clientRight - 2 * h;
  return {
      {x, clientBottom - 12 * h, width, h},
      {x, clientBottom - 10 * h, width, h},
      {x, clientBottom - 8 * h, width, h},
  };
}

InstallingLine PlaceInstallingLine(const int draws[5], const WorkRect& workArea) {
  // A draw of 16384 over a work area 1000 wide gives x = 500, so the box's left is 450.
  const int x = static_cast<int>(draws[0] / 32767.0 * workArea.right);
  const int y = static_cast<int>(draws[1] / 32767.0 * workArea.bottom);
  InstallingLine line;
  line.box = {x / 20 * 20 - 50, y / 10 * 10 - 10, workArea.right, workArea.bottom};
  line.blue = static_cast<unsigned char>(draws[2] % 256);
  line.green = static_cast<unsigned char>(draws[3] % 256);
  line.red = static_cast<unsigned char>(draws[4] % 256);
  return line;
}

}  // namespace inst
