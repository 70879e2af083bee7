#!/usr/bin/env python3
"""Reads the PNG shots of panelctl (8-bit RGB or RGBA, not interlaced) for the
end-to-end scripts, which compare a panel before and after an action.

  png_region.py differ A.png B.png X Y W H   exits 0 when the shots differ
                                             inside the rectangle (also when
                                             only one of them covers it)
  png_region.py size A.png                   prints "WIDTH HEIGHT"
  png_region.py black-rows A.png             prints how many rows are wholly
                                             black (a band no panel draws)
"""
import struct, sys, zlib

def pixels(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat = 8, b""
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    step = 4 if colour == 6 else 3
    raw, stride, rows, previous = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1: line[i] = (line[i] + left) & 255
            elif kind == 2: line[i] = (line[i] + up) & 255
            elif kind == 3: line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return rows, step, width, height

def region(image, x, y, w, h):
    """The rectangle's RGB rows; None where the shot does not cover it (a
    shot of a closed drawer is shorter than one of the open drawer)."""
    rows, step, width, height = image
    if x < 0 or y < 0 or x + w > width or y + h > height:
        return None
    return [bytes(rows[r][c * step + k] for c in range(x, x + w) for k in range(3)) for r in range(y, y + h)]


USAGE = """usage: png_region.py differ A.png B.png X Y W H
       png_region.py size A.png
       png_region.py black-rows A.png"""

def main(args):
    if args[:1] == ["size"] and len(args) == 2:
        _, _, width, height = pixels(args[1])
        print(width, height)
        return 0
    if args[:1] == ["black-rows"] and len(args) == 2:
        rows, step, width, _ = pixels(args[1])
        print(sum(1 for row in rows if not any(row[i] for i in range(len(row)) if i % step < 3)))
        return 0
    if args[:1] == ["differ"] and len(args) == 7:
        try:
            x, y, w, h = map(int, args[3:7])
        except ValueError:
            print("png_region.py: X Y W H must be whole numbers", file=sys.stderr)
            return 2
        a, b = pixels(args[1]), pixels(args[2])
        return 0 if region(a, x, y, w, h) != region(b, x, y, w, h) else 1
    print(USAGE, file=sys.stderr)
    return 0 if args[:1] in (["--help"], ["-h"]) else 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (OSError, AssertionError, zlib.error, struct.error) as error:
        # A shot that is missing or no PNG this reader takes: said, not a trace.
        print(f"png_region.py: {error}", file=sys.stderr)
        sys.exit(2)
