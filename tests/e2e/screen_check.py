#!/usr/bin/env python3
"""Checks on screenshots of the installer's background window.

  screen_check.py tiles PNG L,T,R,B
      The client area (screen coordinates L,T,R,B) holds non-white pixels: the
      icon tiles were painted.
  screen_check.py banner WITH.png WITHOUT.png L,T,R,B
      Compares two screenshots of the same window, one of a distribution with a
      build time (banner) and one without. The pixels that differ must form one
      horizontally centred line at the bottom of the client area, at least
      200 pixels wide and at most 40 pixels high: the banner, and nothing else.

Prints one line (TILES ... / BANNER ... / FAIL ...); exit code 0 when the check
holds. Needs ImageMagick's `convert`.
"""

import subprocess
import sys

MIN_BANNER_WIDTH = 200
MAX_BANNER_HEIGHT = 40
CENTRE_TOLERANCE = 16  # pixels between the banner's centre and the client's


def client_pixels(png, rect):
    """The client area as rows of 8-bit grey values."""
    left, top, right, bottom = rect
    width, height = right - left, bottom - top
    raw = subprocess.run(
        ["convert", png, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
         "-colorspace", "Gray", "-depth", "8", "gray:-"],
        check=True, stdout=subprocess.PIPE).stdout
    if len(raw) != width * height:
        raise SystemExit(f"FAIL {png}: expected {width}x{height} grey bytes, got {len(raw)}")
    return [raw[y * width:(y + 1) * width] for y in range(height)]


def parse_rect(text):
    values = [int(v) for v in text.split(",")]
    if len(values) != 4 or values[2] <= values[0] or values[3] <= values[1]:
        raise SystemExit(f"FAIL bad rectangle {text}")
    return values


def check_tiles(png, rect):
    rows = client_pixels(png, rect)
    marked = sum(1 for row in rows for v in row if v < 200)
    total = len(rows) * len(rows[0])
    if marked == 0:
        print(f"FAIL no painted pixels in the client area of {png}")
        return 1
    print(f"TILES non-white pixels: {marked} of {total}")
    return 0


def check_banner(with_png, without_png, rect):
    a = client_pixels(with_png, rect)
    b = client_pixels(without_png, rect)
    height, width = len(a), len(a[0])
    columns = set()
    rows = set()
    for y in range(height):
        ra, rb = a[y], b[y]
        if ra == rb:
            continue
        for x in range(width):
            if ra[x] != rb[x]:
                columns.add(x)
                rows.add(y)
    if not columns:
        print("FAIL the two screenshots do not differ: no banner")
        return 1
    first, last = min(columns), max(columns)
    top, bottom = min(rows), max(rows)
    centre_offset = (first + last + 1) - width  # twice the distance between the centres
    line = (f"first={first} last={last} top={top} bottom={bottom} "
            f"in a client area of {width}x{height}")
    problems = []
    if last - first + 1 < MIN_BANNER_WIDTH:
        problems.append("narrower than a line of text")
    if bottom - top + 1 > MAX_BANNER_HEIGHT:
        problems.append("more than one line high (something else differs)")
    if bottom < height - MAX_BANNER_HEIGHT:
        problems.append("not at the bottom")
    if abs(centre_offset) > 2 * CENTRE_TOLERANCE:
        problems.append("not centred")
    if problems:
        print(f"FAIL banner {line}: {', '.join(problems)}")
        return 1
    print(f"BANNER {line}")
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "tiles":
        return check_tiles(argv[2], parse_rect(argv[3]))
    if len(argv) == 5 and argv[1] == "banner":
        return check_banner(argv[2], argv[3], parse_rect(argv[4]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
