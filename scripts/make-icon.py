#!/usr/bin/env python3
"""Draws the installer's icon and writes it as a Windows .ico file.

The picture is a carton seen from above-front with a blue arrow pointing down
into it. It is described once as polygons on a 32 x 32 grid and rasterised at
each icon size with 8 x 8 samples per pixel, so the 16 x 16 image is the same
drawing, not a rescaled bitmap. Every image is stored with 16 colours (4 bits
a pixel: the drawing's own colours, each pixel taking the one nearest to its
smoothed colour) and the 1-bit AND mask for transparency; a 32-bit image would
be five times larger, and the icon goes into every installer.

Usage: make-icon.py [OUT]   (default: resources/icon.ico beside this script's repo)
"""

import os
import struct
import sys

GRID = 32.0  # the drawing's own coordinate range
SIZES = (32, 16)
SAMPLES = 8  # per axis and pixel

# (colour RGBA, polygon points on the 32 x 32 grid), painted in order.
OUTLINE = (70, 42, 12, 255)
SHAPES = [
    # the carton: top, front, right side, each with a darker rim drawn first
    (OUTLINE, [(2.5, 14.5), (8.5, 9.5), (30.0, 9.5), (25.0, 14.5)]),
    ((236, 196, 128, 255), [(4.3, 14.0), (9.0, 10.5), (28.0, 10.5), (24.3, 14.0)]),
    (OUTLINE, [(2.5, 14.0), (25.5, 14.0), (25.5, 30.0), (2.5, 30.0)]),
    ((214, 150, 70, 255), [(3.5, 15.0), (24.5, 15.0), (24.5, 29.0), (3.5, 29.0)]),
    (OUTLINE, [(25.0, 14.5), (30.0, 9.5), (30.0, 25.0), (25.0, 30.0)]),
    ((170, 108, 40, 255), [(25.6, 14.9), (29.0, 11.8), (29.0, 24.6), (25.6, 28.2)]),
    # tape across the front
    ((250, 232, 190, 255), [(3.5, 18.0), (24.5, 18.0), (24.5, 20.0), (3.5, 20.0)]),
    # the arrow: a dark rim, then the blue body
    ((10, 40, 110, 255), [(11.5, 0.5), (20.5, 0.5), (20.5, 9.5), (26.5, 9.5), (16.0, 21.5),
                          (5.5, 9.5), (11.5, 9.5)]),
    ((40, 110, 220, 255), [(12.7, 1.6), (19.3, 1.6), (19.3, 10.6), (24.2, 10.6), (16.0, 19.8),
                           (7.8, 10.6), (12.7, 10.6)]),
    # a highlight on the arrow's left half
    ((120, 180, 255, 255), [(12.7, 1.6), (14.6, 1.6), (14.6, 12.2), (10.4, 12.2), (7.8, 10.6),
                            (12.7, 10.6)]),
]


def inside(polygon, x, y):
    """Even-odd rule: is (x, y) inside the polygon?"""
    result = False
    count = len(polygon)
    for i in range(count):
        x1, y1 = polygon[i]
        x2, y2 = polygon[(i + 1) % count]
        if (y1 > y) != (y2 > y):
            cross = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if x < cross:
                result = not result
    return result


def render(size):
    """Rows of (r, g, b, a) tuples, top row first, straight (not premultiplied) alpha."""
    scale = GRID / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            # premultiplied accumulation of the samples
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    r = g = b = a = 0.0
                    for (cr, cg, cb, ca), polygon in SHAPES:
                        if inside(polygon, x, y):
                            sa = ca / 255.0
                            r = cr * sa + r * (1 - sa)
                            g = cg * sa + g * (1 - sa)
                            b = cb * sa + b * (1 - sa)
                            a = sa + a * (1 - sa)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                pixel = (round(acc[0] / n / alpha), round(acc[1] / n / alpha),
                         round(acc[2] / n / alpha), round(alpha * 255))
            else:
                pixel = (0, 0, 0, 0)
            row.append(tuple(min(255, max(0, c)) for c in pixel))
        rows.append(row)
    return rows


# Index 0 (black) stands under the transparent pixels; the rest are the
# drawing's colours in the order they are painted.
PALETTE = [(0, 0, 0)]
for (red, green, blue, _), _ in SHAPES:
    if (red, green, blue) not in PALETTE:
        PALETTE.append((red, green, blue))
assert len(PALETTE) <= 16


def nearest(r, g, b):
    return min(range(1, len(PALETTE)),
               key=lambda i: (PALETTE[i][0] - r) ** 2 + (PALETTE[i][1] - g) ** 2 + (PALETTE[i][2] - b) ** 2)


def icon_image(size):
    """One icon image: BITMAPINFOHEADER, 16-entry palette, 4-bit rows bottom-up, the AND mask."""
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = bytearray()
    for i in range(16):
        r, g, b = PALETTE[i] if i < len(PALETTE) else (0, 0, 0)
        palette += bytes((b, g, r, 0))
    stride = ((size * 4 + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            index = nearest(r, g, b) if a >= 128 else 0
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += line
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:  # transparent where the picture is mostly clear
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return bytes(header + palette + pixels + mask)


def icon_file(sizes):
    images = [icon_image(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(
        os.path.join(here, "..", "resources", "icon.ico"))
    data = icon_file(SIZES)
    with open(target, "wb") as f:
        f.write(data)
    print(f"{target}: {len(data)} bytes, sizes {', '.join(f'{s}x{s}' for s in SIZES)}")


if __name__ == "__main__":
    main()
