#!/usr/bin/env python3
"""Draws the VEXLORA mark and writes every icon of the application from the one design.

    python3 tools/make_icons.py

writes icons/32x32.png, icons/128x128.png, icons/128x128@2x.png (256 x 256), icons/icon.icns,
icons/icon.ico and context/default_window_icon_pixels.inc (the 16 x 16 window icon as RGBA bytes).
Standard library only: PNG, ICO and ICNS are written by hand. The output is deterministic, so the
files in the repository can be checked by running the script again and comparing.

The design: a white "V" of two slanted strokes on a diagonal gradient from deep violet (top left)
to teal (bottom right). The file icons have rounded corners; the window icon fills its square,
since every one of its pixels must be opaque.
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TOP_LEFT = (58, 16, 120)      # deep violet
BOTTOM_RIGHT = (0, 168, 168)  # teal
MARK = (255, 255, 255)
# A faint sheen across the other diagonal, so the gradient is not flat along it: added to the
# colour in proportion to (x - y).
SHEEN = (1.08, 1.08, 2.16)


def lerp(a, b, t):
    return a + (b - a) * t


def gradient(x, y):
    """Background colour at (x, y) in the unit square."""
    t = max(0.0, min(1.0, (x + y) / 2.0))
    return tuple(max(0.0, min(255.0, lerp(TOP_LEFT[i], BOTTOM_RIGHT[i], t) + (x - y) * SHEEN[i]))
                 for i in range(3))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


# The "V": two strokes meeting at the bottom, with the half width of a stroke.
V_LEFT = (0.24, 0.25)
V_RIGHT = (0.76, 0.25)
V_BOTTOM = (0.5, 0.77)
V_HALF_WIDTH = 0.088


def in_mark(x, y):
    return (segment_distance(x, y, *V_LEFT, *V_BOTTOM) <= V_HALF_WIDTH or
            segment_distance(x, y, *V_RIGHT, *V_BOTTOM) <= V_HALF_WIDTH)


def in_rounded_square(x, y, radius):
    cx = min(max(x, radius), 1.0 - radius)
    cy = min(max(y, radius), 1.0 - radius)
    return math.hypot(x - cx, y - cy) <= radius


def render(size, rounded, samples=4):
    """RGBA bytes of the icon at size x size, anti-aliased with samples x samples per pixel."""
    pixels = bytearray()
    for row in range(size):
        for column in range(size):
            red = green = blue = coverage = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (column + (sx + 0.5) / samples) / size
                    y = (row + (sy + 0.5) / samples) / size
                    if rounded and not in_rounded_square(x, y, 0.2):
                        continue
                    colour = MARK if in_mark(x, y) else gradient(x, y)
                    red += colour[0]
                    green += colour[1]
                    blue += colour[2]
                    coverage += 1
            total = samples * samples
            if coverage == 0:
                pixels += bytes((0, 0, 0, 0))
                continue
            pixels += bytes((round(red / coverage), round(green / coverage), round(blue / coverage),
                             round(255 * coverage / total)))
    return bytes(pixels)


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = size * 4
    raw = b"".join(b"\x00" + rgba[row * stride:(row + 1) * stride] for row in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico(images):
    """An ICO file whose images are PNG streams (sizes up to 256)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    directory = b""
    offset = 6 + 16 * len(images)
    for size, data in images:
        dimension = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + directory + b"".join(data for _, data in images)


def icns(images):
    """An ICNS file with PNG entries: icp4 (16), icp5 (32), ic07 (128), ic08 (256), ic09 (512)."""
    kinds = {16: b"icp4", 32: b"icp5", 128: b"ic07", 256: b"ic08", 512: b"ic09"}
    body = b"".join(kinds[size] + struct.pack(">I", 8 + len(data)) + data for size, data in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def c_array(rgba, width):
    lines = []
    for row in range(len(rgba) // (width * 4)):
        line = rgba[row * width * 4:(row + 1) * width * 4]
        lines.append("    " + ", ".join("0x%02x" % b for b in line) + ",")
    return "\n".join(lines) + "\n"


def write(path, data, mode="wb"):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, mode) as f:
        f.write(data)
    print("wrote", path, len(data), "bytes")


def main():
    pngs = {size: png(size, render(size, rounded=True)) for size in (16, 32, 48, 128, 256, 512)}
    write("icons/32x32.png", pngs[32])
    write("icons/128x128.png", pngs[128])
    write("icons/128x128@2x.png", pngs[256])
    write("icons/icon.ico", ico([(size, pngs[size]) for size in (16, 32, 48, 256)]))
    write("icons/icon.icns", icns([(size, pngs[size]) for size in (16, 32, 128, 256, 512)]))

    window_icon = render(16, rounded=False)
    assert len(window_icon) == 1024
    assert all(window_icon[i] == 255 for i in range(3, 1024, 4)), "the window icon must be opaque"
    colours = len({window_icon[i:i + 3] for i in range(0, 1024, 4)})
    text = ("// Generated by tools/make_icons.py: the 16 x 16 window icon, RGBA, rows from the top.\n"
            "// %d distinct colours. Do not edit; run the script again.\n" % colours + c_array(window_icon, 16))
    write("context/default_window_icon_pixels.inc", text, mode="w")
    print("window icon:", colours, "distinct colours")
    assert colours == 151, "the window icon is drawn with 151 distinct colours"
    return 0


if __name__ == "__main__":
    sys.exit(main())
