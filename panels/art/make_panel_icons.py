#!/usr/bin/env python3
"""Draws the control panel's three icons as .ico files (32-bpp entries at 16,
32 and 48 pixels): 107 processing on, 132 processing off, 108 the window.

    make_panel_icons.py OUT_DIR

Standard library only; the output is the same bytes on every run. The shape
is a speaker cone with sound waves (on), the cone alone greyed (off), and
the cone on a dark disc (the window's icon).
"""

import math
import os
import struct
import sys

GREEN = (0x3F, 0xCB, 0x7E)
GREY = (0x8A, 0x92, 0x9C)
WHITE = (0xFF, 0xFF, 0xFF)
DISC = (0x26, 0x2A, 0x31)


def coverage(d):
    """Anti-aliased coverage of a signed distance (negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def cone_distance(x, y):
    """A speaker: a box and a trapezoid, in unit coordinates (0..1)."""
    box = max(abs(x - 0.22) - 0.08, abs(y - 0.5) - 0.12)
    # Trapezoid from x=0.30 to 0.52, half-height 0.12 to 0.30.
    t = (x - 0.30) / 0.22
    half = 0.12 + 0.18 * max(0.0, min(1.0, t))
    trap = max(0.30 - x, x - 0.52, abs(y - 0.5) - half)
    return min(box, trap)


def wave_distance(x, y, radius):
    r = math.hypot(x - 0.48, y - 0.5)
    angle = abs(math.atan2(y - 0.5, x - 0.48))
    ring = abs(r - radius) - 0.035
    return ring if angle < 0.75 else 1.0


def draw(kind, size):
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            x = (px + 0.5) / size
            y = (py + 0.5) / size
            scale = size
            colour, alpha = (0, 0, 0), 0.0
            if kind == "window":
                disc = math.hypot(x - 0.5, y - 0.5) - 0.48
                a = coverage(disc * scale)
                colour, alpha = DISC, a
            ink = GREY if kind == "off" else (WHITE if kind == "window" else GREEN)
            d = cone_distance(x, y)
            if kind != "off":
                d = min(d, wave_distance(x, y, 0.22), wave_distance(x, y, 0.36))
            a = coverage(d * scale)
            if a > 0:
                out_a = a + alpha * (1 - a)
                colour = tuple(int(round((ink[i] * a + colour[i] * alpha * (1 - a)) / out_a)) for i in range(3))
                alpha = out_a
            row.append((colour, int(round(alpha * 255))))
        pixels.append(row)
    return pixels


def ico_bytes(images):
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for size, pixels in images:
        xor = bytearray()
        for y in range(size - 1, -1, -1):
            for (r, g, b), a in pixels[y]:
                xor += bytes((b, g, r, a))
        stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for y in range(size - 1, -1, -1):
            row = bytearray(stride)
            for x in range(size):
                if pixels[y][x][1] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blob = header + bytes(xor) + bytes(mask)
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, kind in (("icon107.ico", "on"), ("icon132.ico", "off"), ("icon108.ico", "window")):
        data = ico_bytes([(s, draw(kind, s)) for s in (16, 32, 48)])
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
