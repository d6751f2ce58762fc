// Where the progress page's run-time controls and the ExpressMode lines go.
#include <gtest/gtest.h>

#include "shell/progress.h"

namespace {

// The margin equals the scroll-bar size, and the controls sit 12, 10 and 8 of those units above
// the client area's bottom.
TEST(ProgressLayout, ControlsStandAboveTheButtonsAtScrollBarHeight) {
  // A client area of 460 x 340 pixels and 17-pixel scroll bars.
  inst::ProgressLayout layout = inst::LayOutProgressControls(0, 460, 340, 17);
  EXPECT_EQ(layout.fileName.x, 17);
  EXPECT_EQ(layout.fileName.width, 460 - 34);
  EXPECT_EQ(layout.fileName.y, 340 - 12 * 17);
  EXPECT_EQ(layout.countBar.y, 340 - 10 * 17);
  EXPECT_EQ(layout.bytesBar.y, 340 - 8 * 17);
  EXPECT_EQ(layout.bytesBar.height, 17);
  // Thin scroll bars still give 14-pixel controls.
  layout = inst::LayOutProgressControls(0, 460, 340, 9);
  EXPECT_EQ(layout.countBar.height, 14);
  EXPECT_EQ(layout.countBar.x, 14);
  EXPECT_EQ(layout.countBar.width, 460 - 28);
  EXPECT_EQ(layout.fileName.y, 340 - 12 * 14);
}

// Draws up to 32767 scale to the area's width and height, round down, and snap down to a grid of
// 20 across and 10 down. The box is then shifted 50 left and 10 up, and it always reaches the
// area's right and bottom edges.
TEST(ProgressLayout, InstallingLinesSnapToTheirGrid) {
  const inst::WorkRect area = {0, 0, 1024, 738};
  struct Case {
    int draws[5];
    int left, top;
    unsigned char red, green, blue;
  };
  const Case cases[] = {
      {{0, 0, 1, 2, 3}, -50, -10, 3, 2, 1},
      {{32767, 32767, 255, 256, 32767}, 1024 / 20 * 20 - 50, 738 / 10 * 10 - 10, 255, 0, 255},
      // x = 16383/32767*1024 = 511.98 -> 511 -> 500; y = 10000/32767*738 = 225.2 -> 225 -> 220
      {{16383, 10000, 300, 0, 511}, 450, 210, 255, 0, 44},
  };
  for (const Case& c : cases) {
    inst::InstallingLine line = inst::PlaceInstallingLine(c.draws, area);
    EXPECT_EQ(line.box.left, c.left) << c.draws[0];
    EXPECT_EQ(line.box.top, c.top) << c.draws[1];
    EXPECT_EQ(line.box.right, 1024);
    EXPECT_EQ(line.box.bottom, 738);
    EXPECT_EQ(line.red, c.red);
    EXPECT_EQ(line.green, c.green);
    EXPECT_EQ(line.blue, c.blue);
  }
}

}  // namespace
