#!/usr/bin/env python3
"""Draws every picture and icon of the battery utility.

Standard library only, so the build needs nothing but python3. Shapes are
signed-distance functions with analytic anti-aliasing (coverage = 0.5 - d),
composed with straight alpha and written as 8-bit RGBA PNGs and as ICO files
with 32-bpp entries. The output is byte-identical on every run: no time
stamps, fixed zlib level, filter 0 on every row.

    make_art.py --out DIR [--fixtures]

writes DIR/<id>.png, DIR/icon<id>.ico, DIR/contact-sheet.png and
DIR/voltmind_art.rc (the fragment the program's .rc includes); --fixtures adds
the kit tests' images and DIR/kit_fixtures.rc.

The look is dark and quiet so the dialogs' white and grey texts carry it, and
nothing is drawn where the dialogs put their texts. No glyph is a letter: the
script has no font, and a shape reads alike in every language.
"""

import argparse
import math
import os
import struct
import sys
import zlib


# ---------------------------------------------------------------- colours


def rgb(hex_text, alpha=1.0):
    hex_text = hex_text.lstrip("#")
    return (int(hex_text[0:2], 16) / 255.0, int(hex_text[2:4], 16) / 255.0,
            int(hex_text[4:6], 16) / 255.0, alpha)


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


PANEL_TOP = rgb("#2F343C")
PANEL_BOTTOM = rgb("#1B1E23")
PANEL_BORDER = rgb("#4A515C")
HIGHLIGHT = rgb("#FFFFFF", 0.10)
BAND = rgb("#FFFFFF", 0.035)
HAIRLINE = rgb("#4A515C", 0.85)
SMART = rgb("#3FCB7E")
FULL = rgb("#4AA3FF")
WHITE = rgb("#FFFFFF")
DISC = rgb("#262A31")
RIM = rgb("#5C6571")
RING_GREY = rgb("#7B8491")
OUTLINE = rgb("#C9D1DC")
EMPTY = rgb("#3A4049")
DARK_EDGE = rgb("#101215")


# ---------------------------------------------------------------- canvas


class Image:
    """Straight-alpha RGBA floats, row-major, top row first."""

    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [0.0] * (width * height * 4)

    def blend(self, x, y, colour, cover):
        a = colour[3] * cover
        if a <= 0.0:
            return
        if a > 1.0:
            a = 1.0
        px = self.px
        i = (y * self.w + x) * 4
        da = px[i + 3]
        keep = da * (1.0 - a)
        oa = a + keep
        px[i] = (colour[0] * a + px[i] * keep) / oa
        px[i + 1] = (colour[1] * a + px[i + 1] * keep) / oa
        px[i + 2] = (colour[2] * a + px[i + 2] * keep) / oa
        px[i + 3] = oa

    def draw(self, other, ox, oy):
        """Composes another image over this one at an integer offset."""
        for y in range(other.h):
            ty = y + oy
            if ty < 0 or ty >= self.h:
                continue
            for x in range(other.w):
                tx = x + ox
                if tx < 0 or tx >= self.w:
                    continue
                i = (y * other.w + x) * 4
                a = other.px[i + 3]
                if a > 0.0:
                    self.blend(tx, ty, (other.px[i], other.px[i + 1], other.px[i + 2], 1.0), a)

    def rgba_bytes(self):
        out = bytearray(self.w * self.h * 4)
        for i, v in enumerate(self.px):
            out[i] = int(v * 255.0 + 0.5) if v < 1.0 else 255
        # Fully transparent pixels carry no colour, so identical images stay
        # identical whatever was drawn under a shape's zero-coverage fringe.
        for i in range(0, len(out), 4):
            if out[i + 3] == 0:
                out[i] = out[i + 1] = out[i + 2] = 0
        return bytes(out)


def fill(img, shape, paint, opacity=1.0):
    """Fills a shape (sdf, bbox) with a colour or a paint(x, y) function."""
    sdf, (bx0, by0, bx1, by1) = shape
    x0 = max(0, int(math.floor(bx0)) - 1)
    y0 = max(0, int(math.floor(by0)) - 1)
    x1 = min(img.w, int(math.ceil(bx1)) + 1)
    y1 = min(img.h, int(math.ceil(by1)) + 1)
    solid = not callable(paint)
    for y in range(y0, y1):
        py = y + 0.5
        for x in range(x0, x1):
            px = x + 0.5
            cover = 0.5 - sdf(px, py)
            if cover <= 0.0:
                continue
            if cover > 1.0:
                cover = 1.0
            img.blend(x, y, paint if solid else paint(px, py), cover * opacity)


# ---------------------------------------------------------------- shapes
# Each returns (sdf, bbox); sdf < 0 inside, in pixels.


def rounded_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r

    def sdf(x, y):
        qx = abs(x - cx) - hx
        qy = abs(y - cy) - hy
        ox = qx if qx > 0.0 else 0.0
        oy = qy if qy > 0.0 else 0.0
        inside = qx if qx > qy else qy
        return math.sqrt(ox * ox + oy * oy) + (inside if inside < 0.0 else 0.0) - r

    return sdf, (x0, y0, x1, y1)


def circle(cx, cy, r):
    return (lambda x, y: math.hypot(x - cx, y - cy) - r), (cx - r, cy - r, cx + r, cy + r)


def ring(cx, cy, r, width):
    half = width / 2.0
    return (lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half), \
        (cx - r - half, cy - r - half, cx + r + half, cy + r + half)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0.0 else ((x - ax) * dx + (y - ay) * dy) / length2
    t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def stroke(points, width):
    """A round-capped polyline."""
    half = width / 2.0
    pairs = list(zip(points, points[1:]))

    def sdf(x, y):
        return min(segment_distance(x, y, a[0], a[1], b[0], b[1]) for a, b in pairs) - half

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return sdf, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)


def arc(cx, cy, r, start_deg, sweep_deg, width):
    """A round-capped arc; angles in degrees, clockwise on screen from +x."""
    half = width / 2.0
    a0 = math.radians(start_deg)
    sweep = math.radians(sweep_deg)
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0, a0 + sweep)]

    def sdf(x, y):
        t = (math.atan2(y - cy, x - cx) - a0) % (2.0 * math.pi)
        if t <= sweep:
            return abs(math.hypot(x - cx, y - cy) - r) - half
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - half

    return sdf, (cx - r - half, cy - r - half, cx + r + half, cy + r + half)


def polygon(points):
    """A convex polygon, points in either winding."""
    n = len(points)
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1]
               for i in range(n))
    sign = 1.0 if area > 0 else -1.0
    edges = []
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        # Outward normal for the winding found above.
        edges.append((ax, ay, sign * ey / length, -sign * ex / length))

    def sdf(x, y):
        return max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return sdf, (min(xs), min(ys), max(xs), max(ys))


def outline(outer, inner):
    """The band between two nested shapes, such as a 1-px border."""
    return (lambda x, y: max(outer[0](x, y), -inner[0](x, y))), outer[1]


def union(*shapes):
    def sdf(x, y):
        return min(s[0](x, y) for s in shapes)

    boxes = [s[1] for s in shapes]
    return sdf, (min(b[0] for b in boxes), min(b[1] for b in boxes),
                 max(b[2] for b in boxes), max(b[3] for b in boxes))


def intersect(*shapes):
    def sdf(x, y):
        return max(s[0](x, y) for s in shapes)

    boxes = [s[1] for s in shapes]
    return sdf, (max(b[0] for b in boxes), max(b[1] for b in boxes),
                 min(b[2] for b in boxes), min(b[3] for b in boxes))


def vertical_gradient(top, bottom, y0, y1):
    def paint(_x, y):
        t = (y - y0) / float(y1 - y0)
        return mix(top, bottom, 0.0 if t < 0.0 else (1.0 if t > 1.0 else t))

    return paint


def glow(img, cx, cy, radius, colour, strength):
    """A soft halo fading to nothing at the radius."""
    def paint(x, y):
        t = 1.0 - math.hypot(x - cx, y - cy) / radius
        t = 0.0 if t < 0.0 else t
        return (colour[0], colour[1], colour[2], strength * t * t)

    fill(img, circle(cx, cy, radius), paint)


# ---------------------------------------------------------------- panels


def panel(width, height, radius, band=0, hairline=None):
    """The dialogs' backgrounds: gradient, border, highlight; transparent
    outside the rounded corners."""
    img = Image(width, height)
    body = rounded_rect(0, 0, width, height, radius)
    fill(img, body, vertical_gradient(PANEL_TOP, PANEL_BOTTOM, 0, height))
    if band:
        fill(img, intersect(rounded_rect(1, 1, width - 1, height - 1, radius - 1),
                            rounded_rect(0, 0, width, band, 0)), BAND)
        fill(img, rounded_rect(1, band - 1, width - 1, band, 0), HAIRLINE)
    if hairline is not None:
        fill(img, rounded_rect(16, hairline, width - 16, hairline + 1, 0), HAIRLINE)
    # The faint highlight under the top edge.
    inner = rounded_rect(1, 1, width - 1, height - 1, radius - 1)
    fill(img, intersect(inner, rounded_rect(0, 1, width, 2, 0)), HIGHLIGHT)
    # A 1-px border: the ring between the outer and the inner outline.
    fill(img, outline(body, inner), PANEL_BORDER)
    return img


# ---------------------------------------------------------------- icon buttons


def icon_disc(size_w, size_h):
    img = Image(size_w, size_h)
    cx, cy = size_w / 2.0, size_h / 2.0
    r = min(size_w, size_h) / 2.0 - 0.5
    fill(img, circle(cx, cy, r), RIM)
    fill(img, circle(cx, cy, r - 1.2), vertical_gradient(rgb("#323842"), DISC, cy - r, cy + r))
    return img, cx, cy, r


def help_button():
    img, cx, cy, _r = icon_disc(24, 24)
    # A question mark from a hook, a stem and a dot.
    fill(img, arc(cx, cy - 2.6, 3.6, 180, 240, 2.0), WHITE)
    fill(img, stroke([(cx + 1.8, cy + 0.5), (cx, cy + 2.0), (cx, cy + 3.0)], 2.0), WHITE)
    fill(img, circle(cx, cy + 6.2, 1.25), WHITE)
    return img


def circular_arrow(width, height):
    img, cx, cy, _r = icon_disc(width, height)
    fill(img, arc(cx, cy, 5.5, -60, 290, 2.0), WHITE)
    # The arrow head at the arc's start, pointing along the turn.
    a = math.radians(-60)
    tx, ty = cx + 5.5 * math.cos(a), cy + 5.5 * math.sin(a)
    fill(img, polygon([(tx - 3.6, ty - 1.4), (tx + 2.4, ty - 2.6), (tx + 0.6, ty + 3.4)]), WHITE)
    return img


def close_button():
    img, cx, cy, _r = icon_disc(24, 24)
    d = 4.0
    fill(img, union(stroke([(cx - d, cy - d), (cx + d, cy + d)], 2.0),
                    stroke([(cx - d, cy + d), (cx + d, cy - d)], 2.0)), WHITE)
    return img


def mode_ring(active):
    img = Image(28, 27)
    cx, cy = 14.0, 13.5
    if active:
        glow(img, cx, cy, 13.5, SMART, 0.45)
        fill(img, ring(cx, cy, 9.0, 2.2), SMART)
        fill(img, circle(cx, cy, 4.6), SMART)
        fill(img, circle(cx - 1.4, cy - 1.6, 1.6), rgb("#FFFFFF", 0.35))
    else:
        fill(img, ring(cx, cy, 9.0, 2.0), RING_GREY)
    return img


def pill(accept):
    img = Image(62, 27)
    body = rounded_rect(0.5, 0.5, 61.5, 26.5, 13.0)
    if accept:
        fill(img, body, vertical_gradient(rgb("#52D98F"), rgb("#2FAE68"), 0, 27))
        fill(img, stroke([(24.0, 13.8), (29.0, 18.6), (38.5, 8.6)], 2.6), WHITE)
    else:
        fill(img, body, vertical_gradient(rgb("#4D545F"), rgb("#363C45"), 0, 27))
        fill(img, outline(body, rounded_rect(1.5, 1.5, 60.5, 25.5, 12.0)), rgb("#666F7B"))
        d = 4.6
        fill(img, union(stroke([(31 - d, 13.5 - d), (31 + d, 13.5 + d)], 2.4),
                        stroke([(31 - d, 13.5 + d), (31 + d, 13.5 - d)], 2.4)), WHITE)
    return img


# ---------------------------------------------------------------- batteries


def battery(width, height, level, colour, mark):
    """A horizontal battery; mark is "leaf" (Smart) or "bolt" (Full)."""
    img = Image(width, height)
    s = width / 114.0
    bx0, by0, bx1, by1 = 6 * s, 8 * s, 100 * s, height - 8 * s
    stroke_w = 3.0 * s
    outer = rounded_rect(bx0, by0, bx1, by1, 9 * s)
    inner = rounded_rect(bx0 + stroke_w, by0 + stroke_w, bx1 - stroke_w, by1 - stroke_w,
                         9 * s - stroke_w)
    fill(img, inner, EMPTY)
    fill(img, outline(outer, inner), OUTLINE)
    cy = (by0 + by1) / 2.0
    fill(img, rounded_rect(bx1 + 1.5 * s, cy - 9 * s, bx1 + 7 * s, cy + 9 * s, 2.5 * s), OUTLINE)
    # The charge: an inset bar, as wide as the level.
    gap = stroke_w + 3.0 * s
    fx0, fy0, fx1, fy1 = bx0 + gap, by0 + gap, bx1 - gap, by1 - gap
    level_x = fx0 + (fx1 - fx0) * level
    fill(img, rounded_rect(fx0, fy0, level_x, fy1, 4 * s),
         vertical_gradient(mix(colour, WHITE, 0.18), mix(colour, (0, 0, 0, 1), 0.12), fy0, fy1))
    mx = (fx0 + level_x) / 2.0
    if mark == "leaf":
        # A dashed ceiling near 90 %.
        dash_x = fx0 + (fx1 - fx0) * 0.9
        y = fy0
        while y < fy1 - 0.5:
            fill(img, rounded_rect(dash_x - 0.9 * s, y, dash_x + 0.9 * s, min(y + 4 * s, fy1),
                                   0.6), rgb("#FFFFFF", 0.8))
            y += 7 * s
        r = 13 * s
        # Two circles offset across the leaf's axis (bottom left to top right).
        lens = intersect(circle(mx + 6.5 * s, cy + 6.5 * s, r), circle(mx - 6.5 * s, cy - 6.5 * s, r))
        fill(img, lens, WHITE)
        fill(img, stroke([(mx - 6.5 * s, cy + 6.5 * s), (mx + 3.5 * s, cy - 3.5 * s)], 1.6 * s),
             mix(colour, (0, 0, 0, 1), 0.1))
        fill(img, stroke([(mx - 9.5 * s, cy + 9.5 * s), (mx - 5.0 * s, cy + 5.0 * s)], 1.8 * s),
             WHITE)
    else:
        fill(img, polygon([(mx + 3 * s, cy - 15 * s), (mx - 7 * s, cy + 2 * s), (mx + 1 * s, cy + 2 * s)]),
             WHITE)
        fill(img, polygon([(mx - 1 * s, cy - 2 * s), (mx + 7 * s, cy - 2 * s), (mx - 3 * s, cy + 15 * s)]),
             WHITE)
    return img


# ---------------------------------------------------------------- marks


def product_mark(width, height):
    """A leaf-topped ring in the two accents."""
    img = Image(width, height)
    cx, cy = width / 2.0, height / 2.0
    r = min(width, height) / 2.0 - 3.0
    fill(img, circle(cx, cy, r + 1.5), rgb("#1F2329"))
    fill(img, arc(cx, cy, r - 1.5, 120, 180, 3.2 * r / 19.0), SMART)
    fill(img, arc(cx, cy, r - 1.5, -60, 180, 3.2 * r / 19.0), FULL)
    k = r / 19.0
    lens = intersect(circle(cx + 7.0 * k, cy + 7.0 * k, 14.0 * k), circle(cx - 7.0 * k, cy - 7.0 * k, 14.0 * k))
    fill(img, lens, WHITE)
    fill(img, stroke([(cx - 7.0 * k, cy + 7.0 * k), (cx + 4.0 * k, cy - 4.0 * k)], 1.2 * k + 0.4), rgb("#1F2329"))
    return img


def program_icon():
    img = Image(48, 48)
    img.draw(product_mark(48, 48), 0, 0)
    # The shortcut badge: a white tile with a curved arrow, bottom left.
    tile = rounded_rect(1, 31, 17, 47, 2.5)
    fill(img, tile, rgb("#F4F6F8"))
    fill(img, outline(tile, rounded_rect(2, 32, 16, 46, 1.5)), rgb("#7A828E"))
    fill(img, arc(12.5, 43.5, 7.0, 180, 90, 2.2), rgb("#2B6FCF"))
    fill(img, polygon([(10.2, 33.0), (15.8, 36.5), (10.2, 40.0)]), rgb("#2B6FCF"))
    return img


def led():
    img = Image(48, 48)
    cx = cy = 24.0
    fill(img, circle(cx, cy, 21.0), vertical_gradient(rgb("#3A4049"), rgb("#15181C"), 3, 45))
    fill(img, circle(cx, cy, 17.5), rgb("#0E1013"))
    glow(img, cx, cy, 17.0, SMART, 0.55)
    fill(img, circle(cx, cy, 10.0), vertical_gradient(rgb("#8BF0B6"), SMART, 14, 34))
    fill(img, circle(cx - 3.0, cy - 3.5, 3.2), rgb("#FFFFFF", 0.55))
    return img


def tray_glyph():
    """The notification area's battery, as the help page names it (16 x 13)."""
    img = Image(16, 13)
    fill(img, rounded_rect(0.5, 2.5, 13.5, 10.5, 1.5), WHITE)
    fill(img, rounded_rect(1.5, 3.5, 12.5, 9.5, 0.8), DARK_EDGE)
    fill(img, rounded_rect(2.5, 4.5, 9.5, 8.5, 0.5), SMART)
    fill(img, rounded_rect(13.5, 5.0, 15.5, 8.0, 0.6), WHITE)
    return img


def tray_battery(colour, level):
    """16 x 16 tray icon: a filled battery with a 1-px dark edge, readable on a
    white tray and on a dark one."""
    img = Image(16, 16)
    fill(img, rounded_rect(0, 3, 14, 13, 1.5), DARK_EDGE)
    fill(img, rounded_rect(13, 5.5, 16, 10.5, 1.0), DARK_EDGE)
    fill(img, rounded_rect(1, 4, 13, 12, 0.8), rgb("#E8ECF1"))
    fill(img, rounded_rect(14, 6.5, 15, 9.5, 0), rgb("#E8ECF1"))
    fill(img, rounded_rect(1, 4, 1 + 12 * level, 12, 0.8), colour)
    return img


# ---------------------------------------------------------------- files


def png_bytes(img):
    raw = img.rgba_bytes()
    stride = img.w * 4
    rows = b"".join(b"\x00" + raw[y * stride:(y + 1) * stride] for y in range(img.h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", img.w, img.h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def ico_bytes(images):
    """An icon file of 32-bpp DIB entries (BGRA bottom-up plus an AND mask)."""
    entries = []
    for img in images:
        raw = img.rgba_bytes()
        xor = bytearray()
        for y in range(img.h - 1, -1, -1):
            for x in range(img.w):
                i = (y * img.w + x) * 4
                xor += bytes((raw[i + 2], raw[i + 1], raw[i], raw[i + 3]))
        mask_stride = ((img.w + 31) // 32) * 4
        mask = bytearray()
        for y in range(img.h - 1, -1, -1):
            row = bytearray(mask_stride)
            for x in range(img.w):
                if raw[(y * img.w + x) * 4 + 3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        header = struct.pack("<IiiHHIIiiII", 40, img.w, img.h * 2, 1, 32, 0,
                             len(xor) + len(mask), 0, 0, 0, 0)
        entries.append((img.w, img.h, header + bytes(xor) + bytes(mask)))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for w, h, data in entries:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _w, _h, data in entries:
        out += data
    return out


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- the set


def program_art():
    """(resource id, kind, image) in resource order."""
    art = [
        (180, "png", panel(200, 230, 12, hairline=100)),
        (149, "png", panel(200, 120, 12)),
        (187, "png", panel(300, 180, 12, band=32)),
        (193, "png", panel(400, 590, 14, band=48)),
        (181, "png", help_button()),
        (195, "png", circular_arrow(24, 24)),
        (179, "png", close_button()),
        (190, "png", circular_arrow(24, 25)),
        (182, "png", mode_ring(False)),
        (183, "png", mode_ring(True)),
        (197, "png", battery(114, 67, 0.8, SMART, "leaf")),
        (196, "png", battery(114, 67, 1.0, FULL, "bolt")),
        (188, "png", battery(100, 60, 0.8, SMART, "leaf")),
        (199, "png", battery(100, 60, 1.0, FULL, "bolt")),
        (184, "png", pill(True)),
        (185, "png", pill(False)),
        (186, "png", product_mark(54, 44)),
        (189, "png", program_icon()),
        (191, "png", led()),
        (194, "png", tray_glyph()),
        (128, "ico", product_mark(48, 48)),
        (152, "ico", tray_battery(SMART, 0.6)),
        (198, "ico", tray_battery(FULL, 1.0)),
    ]
    return art


def solid(width, height, colour):
    img = Image(width, height)
    fill(img, rounded_rect(0, 0, width, height, 0), colour)
    return img


def fixture_art():
    """Images of the kit tests: four distinct opaque state images, a two-colour
    picture (its halves show where it was drawn) and a PNG that is not one."""
    picture = solid(40, 30, rgb("#FF00FF"))
    fill(picture, rounded_rect(20, 0, 40, 30, 0), rgb("#00FFFF"))
    return [
        (901, "png", solid(30, 20, rgb("#C83232"))),  # normal
        (902, "png", solid(30, 20, rgb("#32C832"))),  # hover
        (903, "png", solid(30, 20, rgb("#3232C8"))),  # pressed
        (904, "png", solid(30, 20, rgb("#808080"))),  # disabled
        (905, "png", picture),
    ]


CORRUPT_ID = 906


def contact_sheet(art):
    """Every image at 1:1 on a mid-grey grid, for review."""
    pad, cell_gap = 12, 12
    col_width = 420
    x, y, row_h = pad, pad, 0
    places = []
    for _id, _kind, img in art:
        if x + img.w > col_width + pad and x > pad:
            x, y, row_h = pad, y + row_h + cell_gap, 0
        places.append((x, y, img))
        x += img.w + cell_gap
        row_h = max(row_h, img.h)
    width = col_width + 2 * pad
    height = y + row_h + pad
    sheet = Image(width, height)
    fill(sheet, rounded_rect(0, 0, width, height, 0), rgb("#808080"))
    for gx in range(0, width, 16):
        fill(sheet, rounded_rect(gx, 0, gx + 1, height, 0), rgb("#888888"))
    for gy in range(0, height, 16):
        fill(sheet, rounded_rect(0, gy, width, gy + 1, 0), rgb("#888888"))
    for px, py, img in places:
        sheet.draw(img, px, py)
    return sheet


def rc_path(path):
    return os.path.abspath(path).replace("\\", "/")


def write_set(out, art, rc_name, header):
    lines = [header]
    for rid, kind, img in art:
        if kind == "png":
            path = os.path.join(out, "%d.png" % rid)
            write(path, png_bytes(img))
            lines.append('%d PNG "%s"' % (rid, rc_path(path)))
        else:
            path = os.path.join(out, "icon%d.ico" % rid)
            write(path, ico_bytes([img]))
            lines.append('%d ICON "%s"' % (rid, rc_path(path)))
    return lines


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the images and .rc fragments")
    parser.add_argument("--fixtures", action="store_true", help="also write the kit tests' images")
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)

    art = program_art()
    lines = write_set(args.out, art, "voltmind_art.rc",
                      "// Drawn by battery/art/make_art.py; included by the program's .rc.")
    write(os.path.join(args.out, "voltmind_art.rc"), ("\n".join(lines) + "\n").encode("ascii"))
    write(os.path.join(args.out, "contact-sheet.png"), png_bytes(contact_sheet(art)))

    if args.fixtures:
        fixtures_dir = os.path.join(args.out, "fixtures")
        os.makedirs(fixtures_dir, exist_ok=True)
        lines = write_set(fixtures_dir, fixture_art(), "kit_fixtures.rc",
                          "// Drawn by battery/art/make_art.py --fixtures; the kit tests' images.")
        corrupt = os.path.join(fixtures_dir, "%d.png" % CORRUPT_ID)
        # A PNG signature over bytes that are no chunk: decoders must refuse it.
        write(corrupt, b"\x89PNG\r\n\x1a\n" + b"not a picture" * 4)
        lines.append('%d PNG "%s"' % (CORRUPT_ID, rc_path(corrupt)))
        write(os.path.join(args.out, "kit_fixtures.rc"), ("\n".join(lines) + "\n").encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
