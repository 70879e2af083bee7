"""A small anti-aliased painter for the sample skins' artwork.

Pictures are pre-multiplied RGBA floats. Shapes are signed distance fields:
a pixel's coverage is how far its centre lies inside the shape's edge, which
anti-aliases every outline without supersampling. Large rounded rectangles
(window and panel backgrounds) take a fast path that evaluates only the rows
and columns near their edges. Standard library only; the results depend on
nothing but the arguments, so the archives come out byte-identical.
"""

import math
import struct
import zlib


def clamp01(value):
    return 0.0 if value < 0.0 else 1.0 if value > 1.0 else value


def mix(a, b, t):
    """Straight RGBA colours mixed component-wise."""
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def lighten(colour, amount):
    return mix(colour, (1.0, 1.0, 1.0, colour[3]), amount)


def darken(colour, amount):
    return mix(colour, (0.0, 0.0, 0.0, colour[3]), amount)


def with_alpha(colour, alpha):
    return (colour[0], colour[1], colour[2], alpha)


class Picture:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [0.0] * (4 * width * height)

    def copy(self):
        other = Picture(self.width, self.height)
        other.pixels = list(self.pixels)
        return other

    def blend(self, x, y, colour, coverage):
        """Source-over of a straight colour at the given coverage."""
        alpha = colour[3] * coverage
        if alpha <= 0.0:
            return
        i = 4 * (y * self.width + x)
        p = self.pixels
        keep = 1.0 - alpha
        p[i] = colour[0] * alpha + p[i] * keep
        p[i + 1] = colour[1] * alpha + p[i + 1] * keep
        p[i + 2] = colour[2] * alpha + p[i + 2] * keep
        p[i + 3] = alpha + p[i + 3] * keep

    def put_row(self, y, x0, x1, colour):
        """An opaque span: plain assignment."""
        if x1 <= x0:
            return
        start = 4 * (y * self.width + x0)
        r, g, b, _ = colour
        self.pixels[start:start + 4 * (x1 - x0)] = [r, g, b, 1.0] * (x1 - x0)

    def draw(self, other, ox, oy):
        """Source-over of another picture with its corner at (ox, oy)."""
        for y in range(other.height):
            ty = oy + y
            if ty < 0 or ty >= self.height:
                continue
            for x in range(other.width):
                tx = ox + x
                if tx < 0 or tx >= self.width:
                    continue
                j = 4 * (y * other.width + x)
                a = other.pixels[j + 3]
                if a <= 0.0:
                    continue
                i = 4 * (ty * self.width + tx)
                p = self.pixels
                q = other.pixels
                keep = 1.0 - a
                p[i] = q[j] + p[i] * keep
                p[i + 1] = q[j + 1] + p[i + 1] * keep
                p[i + 2] = q[j + 2] + p[i + 2] * keep
                p[i + 3] = a + p[i + 3] * keep

    def png(self):
        """An 8-bit RGBA PNG with straight alpha."""
        rows = bytearray()
        p = self.pixels
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                i = 4 * (y * self.width + x)
                a = p[i + 3]
                if a <= 0.0:
                    rows += b"\0\0\0\0"
                    continue
                rows.append(min(255, int(p[i] / a * 255.0 + 0.5)))
                rows.append(min(255, int(p[i + 1] / a * 255.0 + 0.5)))
                rows.append(min(255, int(p[i + 2] / a * 255.0 + 0.5)))
                rows.append(min(255, int(a * 255.0 + 0.5)))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                chunk(b"IEND", b""))


# Signed distances, in the units of the coordinates given.

def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_segment(x, y, ax, ay, bx, by, width):
    """A stroke from a to b with round caps."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else clamp01(((x - ax) * dx + (y - ay) * dy) / length2)
    return math.hypot(x - ax - dx * t, y - ay - dy * t) - width / 2.0


def sd_box(x, y, x0, y0, x1, y1, r=0.0):
    """A rectangle from (x0, y0) to (x1, y1) with corners rounded by r."""
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sd_arc(x, y, cx, cy, radius, width, start, end):
    """A stroke along a circle from angle start to end (degrees,
    anticlockwise on screen, 0 pointing right), round caps."""
    angle = math.degrees(math.atan2(-(y - cy), x - cx))
    while angle < start:
        angle += 360.0
    if angle <= end:
        return abs(math.hypot(x - cx, y - cy) - radius) - width / 2.0
    caps = []
    for a in (start, end):
        px = cx + radius * math.cos(math.radians(a))
        py = cy - radius * math.sin(math.radians(a))
        caps.append(math.hypot(x - px, y - py))
    return min(caps) - width / 2.0


def sd_polygon(x, y, points):
    """A convex polygon given anticlockwise or clockwise; the edge distance
    is exact inside and slightly short outside the corners, which anti-aliasing
    does not notice."""
    n = len(points)
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1] for i in range(n))
    sign = 1.0 if area > 0 else -1.0
    worst = -1e9
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        # Outward normal for the polygon's orientation.
        nx, ny = ey / length * sign, -ex / length * sign
        worst = max(worst, (x - ax) * nx + (y - ay) * ny)
    return worst


def fill_shape(picture, distance, colour, box=None):
    """Paints where distance(x, y) (in pixels, at pixel centres) is negative.
    colour is a straight RGBA tuple or a function of (x, y) giving one."""
    x0, y0, x1, y1 = box if box else (0, 0, picture.width, picture.height)
    x0, y0 = max(0, int(x0)), max(0, int(y0))
    x1, y1 = min(picture.width, int(math.ceil(x1))), min(picture.height, int(math.ceil(y1)))
    solid = not callable(colour)
    for py in range(y0, y1):
        cy = py + 0.5
        for px in range(x0, x1):
            coverage = clamp01(0.5 - distance(px + 0.5, cy))
            if coverage > 0.0:
                picture.blend(px, py, colour if solid else colour(px + 0.5, cy), coverage)


def fill_rounded(picture, x0, y0, x1, y1, r, colour):
    """A rounded rectangle, colour a straight RGBA tuple or a function of the
    vertical position t (0 at the top edge, 1 at the bottom). Opaque interiors
    are written as whole spans."""
    height = float(y1 - y0)
    for py in range(max(0, int(y0)), min(picture.height, int(math.ceil(y1)))):
        cy = py + 0.5
        row = colour((cy - y0) / height) if callable(colour) else colour
        near_cap = cy < y0 + r + 1.0 or cy > y1 - r - 1.0
        if near_cap:
            spans = [(int(x0), int(math.ceil(x1)))]
            inner = None
        else:
            left, right = int(x0 + 1.5), int(x1 - 1.5)
            spans = [(int(x0), left), (right, int(math.ceil(x1)))]
            inner = (left, right)
        for a, b in spans:
            for px in range(max(0, a), min(picture.width, b)):
                coverage = clamp01(0.5 - sd_box(px + 0.5, cy, x0, y0, x1, y1, r))
                if coverage > 0.0:
                    picture.blend(px, py, row, coverage)
        if inner:
            a, b = max(0, inner[0]), min(picture.width, inner[1])
            if row[3] >= 1.0:
                picture.put_row(py, a, b, row)
            else:
                for px in range(a, b):
                    picture.blend(px, py, row, 1.0)


def vertical(top, bottom):
    """A vertical gradient for fill_rounded."""
    return lambda t: mix(top, bottom, t)


# Glyphs: drawn on a 24-unit grid, each a signed distance in grid units.

def _power(x, y):
    ring = sd_arc(x, y, 12, 13, 7.4, 2.4, 130, 410)
    return min(ring, sd_segment(x, y, 12, 3.2, 12, 11.5, 2.4))


def _headphones(x, y):
    band = sd_arc(x, y, 12, 13.5, 8.2, 2.2, 0, 180)
    left = sd_box(x, y, 2.8, 12.5, 7.6, 21, 1.8)
    right = sd_box(x, y, 16.4, 12.5, 21.2, 21, 1.8)
    return min(band, left, right)


def _headset(x, y):
    band = sd_arc(x, y, 12, 12, 7.6, 2.0, 5, 175)
    left = sd_box(x, y, 3.3, 11, 7.6, 17.8, 1.6)
    right = sd_box(x, y, 16.4, 11, 20.7, 17.8, 1.6)
    boom = sd_arc(x, y, 14.2, 16.5, 4.6, 1.7, 240, 350)
    mic = sd_box(x, y, 9.0, 19.6, 13.6, 22.4, 1.4)
    return min(band, left, right, boom, mic)


def _speaker(x, y):
    body = sd_box(x, y, 3, 9, 7.4, 15, 0.8)
    cone = sd_polygon(x, y, [(6, 9), (12.6, 4.2), (12.6, 19.8), (6, 15)])
    near = sd_arc(x, y, 13.2, 12, 4.2, 1.9, -48, 48)
    far = sd_arc(x, y, 13.2, 12, 7.8, 1.9, -52, 52)
    return min(body, cone, near, far)


def _laptop(x, y):
    screen = abs(sd_box(x, y, 5.2, 4.8, 18.8, 15.4, 1.6)) - 0.95
    base = sd_box(x, y, 2.2, 17.4, 21.8, 19.6, 1.1)
    return min(screen, base)


def _note(x, y):
    heads = min(sd_circle(x, y, 7.4, 17.6, 2.9), sd_circle(x, y, 16.6, 15.6, 2.9))
    stems = min(sd_segment(x, y, 9.9, 17.4, 9.9, 5.6, 2.0), sd_segment(x, y, 19.1, 15.4, 19.1, 3.6, 2.0))
    beam = sd_polygon(x, y, [(8.9, 4.4), (20.1, 2.2), (20.1, 5.4), (8.9, 7.6)])
    return min(heads, stems, beam)


def _film(x, y):
    strip = sd_box(x, y, 4.4, 3, 19.6, 21, 1.6)
    window = sd_box(x, y, 8.6, 5, 15.4, 19, 0.8)
    holes = min(sd_box(x, y, hx, hy - 0.95, hx + 1.9, hy + 0.95, 0.4)
                for hx in (5.6, 16.5) for hy in (5.6, 9.9, 14.1, 18.4))
    return max(strip, -window, -holes)


def _gamepad(x, y):
    body = sd_segment(x, y, 7.6, 13, 16.4, 13, 11.2)
    grip = min(sd_circle(x, y, 6.2, 16.2, 3.6), sd_circle(x, y, 17.8, 16.2, 3.6))
    shape = min(body, grip)
    cross = min(sd_box(x, y, 4.4, 12.2, 9.6, 13.8, 0.3), sd_box(x, y, 6.2, 10.4, 7.8, 15.6, 0.3))
    buttons = min(sd_circle(x, y, 15.6, 11.7, 1.25), sd_circle(x, y, 18.2, 14.2, 1.25))
    return max(shape, -cross, -buttons)


def _cube(x, y):
    top, upper_right, lower_right = (12, 3.0), (19.9, 7.5), (19.9, 16.5)
    bottom, lower_left, upper_left, centre = (12, 21.0), (4.1, 16.5), (4.1, 7.5), (12, 12)
    edges = [(top, upper_right), (upper_right, lower_right), (lower_right, bottom), (bottom, lower_left),
             (lower_left, upper_left), (upper_left, top), (centre, upper_left), (centre, upper_right),
             (centre, bottom)]
    return min(sd_segment(x, y, a[0], a[1], b[0], b[1], 1.9) for a, b in edges)


def _voice(x, y):
    capsule = sd_segment(x, y, 12, 6.2, 12, 10.4, 7.0)
    cradle = sd_arc(x, y, 12, 10.6, 6.2, 1.9, 195, 345)
    stem = sd_segment(x, y, 12, 16.8, 12, 20.4, 1.9)
    base = sd_segment(x, y, 8.4, 20.6, 15.6, 20.6, 1.9)
    return min(capsule, cradle, stem, base)


def _multimedia(x, y):
    ring = abs(sd_circle(x, y, 12, 12, 8.6)) - 0.95
    play = sd_polygon(x, y, [(9.8, 7.8), (9.8, 16.2), (16.6, 12)])
    return min(ring, play)


def _close(x, y):
    return min(sd_segment(x, y, 6.8, 6.8, 17.2, 17.2, 2.3), sd_segment(x, y, 17.2, 6.8, 6.8, 17.2, 2.3))


def _minimize(x, y):
    return sd_segment(x, y, 6.8, 14.5, 17.2, 14.5, 2.3)


def _help(x, y):
    hook = sd_arc(x, y, 12, 8.6, 4.3, 2.4, -60, 180)
    end_x = 12 + 4.3 * math.cos(math.radians(-60))
    end_y = 8.6 + 4.3 * math.sin(math.radians(60))
    stem = min(sd_segment(x, y, end_x, end_y, 12, 14.2, 2.4), sd_segment(x, y, 12, 14.2, 12, 15.0, 2.4))
    dot = sd_circle(x, y, 12, 19.2, 1.55)
    return min(hook, stem, dot)


def _gear(x, y):
    dx, dy = x - 12, y - 12
    angle = math.atan2(dy, dx)
    tooth = clamp01((math.cos(8 * angle) + 0.15) * 2.2)
    outer = math.hypot(dx, dy) - (6.4 + 2.3 * tooth)
    return max(outer * 0.8, -(math.hypot(dx, dy) - 2.9))


def _list(x, y):
    rows = (6.8, 12, 17.2)
    bullets = min(sd_circle(x, y, 5.2, r, 1.7) for r in rows)
    lines = min(sd_segment(x, y, 9.6, r, 19.6, r, 2.1) for r in rows)
    return min(bullets, lines)


def _sliders(x, y):
    rows = ((6.5, 8.6), (12, 15.2), (17.5, 7.2))
    lines = min(sd_segment(x, y, 3.6, r, 20.4, r, 1.5) for r, _ in rows)
    knobs = min(sd_circle(x, y, k, r, 2.6) for r, k in rows)
    return min(lines, knobs)


GLYPHS = {
    "power": _power, "headphones": _headphones, "headset": _headset, "speaker": _speaker,
    "laptop": _laptop, "note": _note, "film": _film, "gamepad": _gamepad, "cube": _cube,
    "voice": _voice, "multimedia": _multimedia, "close": _close, "minimize": _minimize,
    "help": _help, "gear": _gear, "list": _list, "sliders": _sliders,
}


def glyph_mask(name, size):
    """The glyph's coverage on a size x size square, as a list of floats."""
    shape = GLYPHS[name]
    scale = 24.0 / size
    mask = [0.0] * (size * size)
    for py in range(size):
        gy = (py + 0.5) * scale
        for px in range(size):
            d = shape((px + 0.5) * scale, gy) / scale
            mask[py * size + px] = clamp01(0.5 - d)
    return mask


def draw_mask(picture, mask, size, ox, oy, colour):
    for py in range(size):
        for px in range(size):
            coverage = mask[py * size + px]
            if coverage > 0.0:
                picture.blend(ox + px, oy + py, colour, coverage)
