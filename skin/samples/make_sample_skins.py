#!/usr/bin/env python3
"""Writes the four sample skins: AurelSound.zip, AurelVoice.zip,
AurelVoicePro.zip and ZyraHD.zip.

    make_sample_skins.py OUTDIR [--png-dir DIR]

Each archive holds the layout <Base>.xml, Nuv_Global_Strings.xml, the base
settings <Base>_Settings.xml, the translation table Nuv_Translations.txt and
its PNG images. --png-dir also writes every image loose, one folder per
skin, for review. Standard library only; the same script writes
byte-identical archives every time (docs/skin-format.md has the rules the
skins follow).
"""

import argparse
import io
import os
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skinpaint as sp  # noqa: E402

ARCHIVE_TIME = (2024, 1, 1, 0, 0, 0)
LANGUAGES = ("de-DE", "fr-FR", "es-ES")

# ---------------------------------------------------------------- look

WHITE = (1.0, 1.0, 1.0, 1.0)
GLYPH_LIGHT = (0.80, 0.82, 0.86, 1.0)
FACE_TOP = (0.262, 0.274, 0.298, 1.0)
FACE_BOTTOM = (0.184, 0.192, 0.210, 1.0)
EDGE = (0.066, 0.070, 0.078, 1.0)
WINDOW_TOP = (0.176, 0.186, 0.204, 1.0)
WINDOW_BOTTOM = (0.110, 0.117, 0.130, 1.0)
CARD = (0.125, 0.132, 0.146, 1.0)
CARD_EDGE = (0.078, 0.082, 0.092, 1.0)
TRACK = (0.082, 0.086, 0.096, 1.0)

STATES_TOGGLE = ("Off", "On", "Hover_Off", "Hover_On", "Disabled_Off", "Disabled_On")
STATES_ACTION = ("Off", "Hover_Off", "Disabled_Off")
STATES_SLIDER = ("Off", "On", "Disabled_Off", "Disabled_On")


def hex_colour(argb):
    return "#%08X" % argb


class Look:
    """One state of a button face."""

    def __init__(self, state, accent):
        self.on = state.endswith("_On") or state == "On"
        self.hover = state.startswith("Hover")
        self.disabled = state.startswith("Disabled")
        top, bottom, edge = FACE_TOP, FACE_BOTTOM, EDGE
        glyph = GLYPH_LIGHT
        if self.on:
            top, bottom = sp.mix(top, accent, 0.22), sp.mix(bottom, accent, 0.12)
            edge = sp.mix(EDGE, accent, 0.80)
            glyph = sp.lighten(accent, 0.25)
        if self.hover:
            top, bottom = sp.lighten(top, 0.10), sp.lighten(bottom, 0.07)
            glyph = WHITE if not self.on else sp.lighten(accent, 0.45)
        if self.disabled:
            top, bottom = sp.darken(top, 0.32), sp.darken(bottom, 0.30)
            edge = sp.darken(edge, 0.2)
            glyph = sp.mix(glyph, bottom, 0.62)
        self.top, self.bottom, self.edge, self.glyph = top, bottom, edge, glyph
        self.highlight = sp.lighten(top, 0.04 if self.disabled else 0.16 if self.hover else 0.11)


def face(picture, x0, y0, x1, y1, r, look):
    """A raised face: dark edge, 1-px top highlight, soft vertical gradient."""
    sp.fill_rounded(picture, x0, y0, x1, y1, r, look.edge)
    sp.fill_rounded(picture, x0 + 1, y0 + 1, x1 - 1, y1 - 1, r - 1, look.highlight)
    sp.fill_rounded(picture, x0 + 1, y0 + 2, x1 - 1, y1 - 1, r - 1, sp.vertical(look.top, look.bottom))


class Artwork:
    """The images of one skin, each painted once and shared by name."""

    def __init__(self, accent):
        self.accent = accent
        self.images = {}
        self._masks = {}

    def _mask(self, glyph, size):
        key = (glyph, size)
        if key not in self._masks:
            self._masks[key] = sp.glyph_mask(glyph, size)
        return self._masks[key]

    def _keep(self, name, paint):
        if name not in self.images:
            self.images[name] = paint()
        return name

    def toggle(self, width, height, glyph, state):
        """A raised button with its glyph in the middle: speakers, contents."""
        def paint():
            p = sp.Picture(width, height)
            look = Look(state, self.accent)
            face(p, 0, 0, width, height, min(width, height) * 0.23, look)
            g = min(width, height) // 2 + 2
            sp.draw_mask(p, self._mask(glyph, g), g, (width - g) // 2, (height - g) // 2, look.glyph)
            return p
        return self._keep("toggle%dx%d_%s_%s.png" % (width, height, glyph, state.lower()), paint)

    def power(self, size, state):
        def paint():
            p = sp.Picture(size, size)
            look = Look(state, self.accent)
            face(p, 0, 0, size, size, size / 2.0, look)
            if look.on and not look.disabled:
                ring = lambda x, y: abs(sp.sd_circle(x, y, size / 2.0, size / 2.0, size / 2.0 - 4.5)) - 0.9
                sp.fill_shape(p, ring, sp.with_alpha(sp.lighten(self.accent, 0.2), 0.85))
            g = size // 2
            sp.draw_mask(p, self._mask("power", g), g, (size - g) // 2, (size - g) // 2, look.glyph)
            return p
        return self._keep("power%d_%s.png" % (size, state.lower()), paint)

    def action(self, size, glyph, state, danger=False):
        """A title-bar button: a glyph, with a soft plate on hover."""
        def paint():
            p = sp.Picture(size, size)
            look = Look(state, self.accent)
            if look.hover:
                plate = (0.78, 0.22, 0.20, 0.92) if danger else (1.0, 1.0, 1.0, 0.10)
                sp.fill_rounded(p, 0, 0, size, size, 6, plate)
            g = size - 8
            colour = WHITE if look.hover else sp.mix(GLYPH_LIGHT, WINDOW_TOP, 0.55 if look.disabled else 0.12)
            sp.draw_mask(p, self._mask(glyph, g), g, 4, 4, colour)
            return p
        return self._keep("action%d_%s_%s.png" % (size, glyph, state.lower()), paint)

    def square(self, size, glyph, state):
        """A small raised button: presets, advanced."""
        def paint():
            p = sp.Picture(size, size)
            look = Look(state, self.accent)
            face(p, 0, 0, size, size, 8, look)
            g = size - 14
            sp.draw_mask(p, self._mask(glyph, g), g, 7, 7, look.glyph)
            return p
        return self._keep("square%d_%s_%s.png" % (size, glyph, state.lower()), paint)

    def pill(self, width, height, glyph, state):
        """A wide button whose caption the engine writes; glyph at the left."""
        def paint():
            p = sp.Picture(width, height)
            look = Look(state, self.accent)
            face(p, 0, 0, width, height, 9, look)
            if look.on and not look.disabled:
                sp.fill_rounded(p, 5, height // 2 - 7, 8, height // 2 + 7, 1.5, sp.lighten(self.accent, 0.2))
            g = height - 16
            sp.draw_mask(p, self._mask(glyph, g), g, 13, (height - g) // 2, look.glyph)
            return p
        return self._keep("pill%dx%d_%s_%s.png" % (width, height, glyph, state.lower()), paint)

    def switch(self, width, height, state):
        def paint():
            p = sp.Picture(width, height)
            look = Look(state, self.accent)
            r = height / 2.0
            track = sp.mix(self.accent, FACE_BOTTOM, 0.15) if look.on else (0.20, 0.21, 0.235, 1.0)
            if look.hover:
                track = sp.lighten(track, 0.10)
            if look.disabled:
                track = sp.darken(track, 0.45)
            sp.fill_rounded(p, 0, 0, width, height, r, EDGE)
            sp.fill_rounded(p, 1, 1, width - 1, height - 1, r - 1, track)
            cx = width - r if look.on else r
            knob_top = (0.93, 0.94, 0.96, 1.0) if not look.disabled else (0.45, 0.46, 0.48, 1.0)
            knob_bottom = sp.darken(knob_top, 0.18)
            sp.fill_shape(p, lambda x, y: sp.sd_circle(x, y, cx, r, r - 3.0),
                          lambda x, y: sp.mix(knob_top, knob_bottom, y / height))
            return p
        return self._keep("switch%d_%s.png" % (width, state.lower()), paint)

    def slider(self, width, height, state):
        """The track the engine splits at the level: "On" left of it, "Off" right."""
        def paint():
            p = sp.Picture(width, height)
            look = Look(state, self.accent)
            top, bottom = height / 2.0 - 3.0, height / 2.0 + 3.0
            sp.fill_rounded(p, 0, bottom - 5.0, width, bottom + 1.0, 3.0, (1.0, 1.0, 1.0, 0.06))
            sp.fill_rounded(p, 0, top, width, bottom, 3.0, EDGE)
            if look.on:
                fill = sp.vertical(sp.lighten(self.accent, 0.18), sp.darken(self.accent, 0.12))
                if look.disabled:
                    fill = sp.vertical(sp.mix(self.accent, TRACK, 0.68), sp.mix(self.accent, TRACK, 0.74))
            else:
                fill = TRACK if not look.disabled else sp.darken(TRACK, 0.25)
            sp.fill_rounded(p, 1, top + 1, width - 1, bottom - 1, 2.0, fill)
            return p
        return self._keep("slider%d_%s.png" % (width, state.lower()), paint)

    def pin(self, size):
        def paint():
            p = sp.Picture(size, size)
            c = size / 2.0
            sp.fill_shape(p, lambda x, y: sp.sd_circle(x, y, c, c, c - 0.5), EDGE)
            sp.fill_shape(p, lambda x, y: sp.sd_circle(x, y, c, c, c - 1.5),
                          lambda x, y: sp.mix((0.95, 0.96, 0.97, 1), (0.70, 0.72, 0.76, 1), y / size))
            sp.fill_shape(p, lambda x, y: sp.sd_circle(x, y, c, c, 2.2), self.accent)
            return p
        return self._keep("pin%d.png" % size, paint)

    def meter(self, width, height, lit):
        """Vertical segments; the lit image is drawn below the level."""
        def paint():
            p = sp.Picture(width, height)
            segment, gap = 5, 2
            count = (height + gap) // (segment + gap)
            for i in range(count):
                y1 = height - i * (segment + gap)
                y0 = y1 - segment
                t = i / float(max(1, count - 1))
                if lit:
                    colour = sp.mix(self.accent, sp.lighten(self.accent, 0.75), t * t)
                else:
                    colour = (0.19, 0.20, 0.22, 1.0)
                sp.fill_rounded(p, 0, y0, width, y1, 1.5, colour)
            return p
        return self._keep("meter%dx%d_%s.png" % (width, height, "on" if lit else "off"), paint)

    def tab(self, width, height, hover):
        def paint():
            p = sp.Picture(width, height)
            look = Look("Hover_Off" if hover else "Off", self.accent)
            # Rounded below, flat where it meets the panel above.
            sp.fill_rounded(p, 0, -12, width, height, 10, look.edge)
            sp.fill_rounded(p, 1, -12, width - 1, height - 1, 9, sp.vertical(look.bottom, look.top))
            sp.fill_rounded(p, 18, height - 3, width - 18, height - 1, 1, sp.with_alpha(self.accent, 0.9))
            return p
        return self._keep("tab%d%s.png" % (width, "_hover" if hover else ""), paint)

    def inset(self, name, width, height):
        """A sunken box: behind the meters."""
        def paint():
            p = sp.Picture(width, height)
            sp.fill_rounded(p, 0, 1, width, height + 1, 9, (1.0, 1.0, 1.0, 0.05))
            sp.fill_rounded(p, 0, 0, width, height, 9, CARD_EDGE)
            sp.fill_rounded(p, 1, 1, width - 1, height - 1, 8, sp.vertical(sp.darken(CARD, 0.25), CARD))
            return p
        return self._keep(name, paint)

    def panel(self, name, width, height, cards, title_bar):
        """A window's background: a rounded graphite body, inset cards, and
        on the main window a title bar with an accent mark."""
        def paint():
            p = sp.Picture(width, height)
            sp.fill_rounded(p, 0, 0, width, height, 14, EDGE)
            sp.fill_rounded(p, 1, 1, width - 1, height - 1, 13, sp.lighten(WINDOW_TOP, 0.10))
            sp.fill_rounded(p, 1, 2, width - 1, height - 1, 13, sp.vertical(WINDOW_TOP, WINDOW_BOTTOM))
            if title_bar:
                sp.fill_rounded(p, 14, title_bar - 1, width - 14, title_bar, 0, (0.0, 0.0, 0.0, 0.35))
                sp.fill_rounded(p, 14, title_bar, width - 14, title_bar + 1, 0, (1.0, 1.0, 1.0, 0.05))
                sp.fill_rounded(p, 18, 14, 22, 30, 2, self.accent)
            for x, y, w, h in cards:
                sp.fill_rounded(p, x, y + 1, x + w, y + h + 1, 10, (1.0, 1.0, 1.0, 0.04))
                sp.fill_rounded(p, x, y, x + w, y + h, 10, CARD_EDGE)
                sp.fill_rounded(p, x + 1, y + 1, x + w - 1, y + h - 1, 9, CARD)
            return p
        return self._keep(name, paint)

    def overlay(self, width, height):
        """Covers a slider that cannot be used: a hatched, dim track."""
        def paint():
            p = sp.Picture(width, height)
            sp.fill_rounded(p, 0, 0, width, height, height / 2.0, (0.10, 0.105, 0.118, 0.92))
            hatch = lambda x, y: abs(((x + y) % 8.0) - 4.0) - 1.0
            sp.fill_shape(p, lambda x, y: max(hatch(x, y), sp.sd_box(x, y, 2, 2, width - 2, height - 2, height / 2.0 - 2)),
                          (1.0, 1.0, 1.0, 0.05))
            return p
        return self._keep("overlay%dx%d.png" % (width, height), paint)


# ---------------------------------------------------------------- layout

class Item:
    def __init__(self, name, x=None, y=None, w=None, h=None, text=None, tip=None, images=None, font=None,
                 props=None, clip=None, children=None, vertical_position=None):
        self.name = name
        self.x, self.y, self.w, self.h = x, y, w, h
        self.vertical_position = vertical_position
        self.text = text
        self.tip = tip
        self.images = images or []  # (state or None, file)
        self.font = font or {}
        self.props = props or []
        self.clip = clip
        self.children = children or []

    def add(self, *items):
        self.children.extend(items)
        return self

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def xml(self, indent):
        pad = "  " * indent
        out = [pad + "<Item Name=%s>" % quoteattr(self.name)]
        inner = pad + "  "
        if self.x is not None or self.vertical_position is not None:
            vertical = self.vertical_position if self.vertical_position is not None else str(self.y)
            out.append(inner + "<Position><Horizontal>%s</Horizontal><Vertical>%s</Vertical></Position>" %
                       (self.x, vertical))
        if self.w is not None:
            out.append(inner + "<Dimensions><Horizontal>%d</Horizontal><Vertical>%d</Vertical></Dimensions>" %
                       (self.w, self.h))
        if self.clip:
            out.append(inner + "<Clipping Rounded=\"%d\">%s</Clipping>" % self.clip)
        for name, value in self.props:
            out.append(inner + "<Property Name=%s>%s</Property>" % (quoteattr(name), escape(value)))
        for state, file in self.images:
            attribute = " State=%s" % quoteattr(state) if state else ""
            out.append(inner + "<Image%s>%s</Image>" % (attribute, file))
        if self.font:
            parts = "".join("<%s>%s</%s>" % (k, escape(v), k) for k, v in self.font.items())
            out.append(inner + "<Font>%s</Font>" % parts)
        if self.text is not None:
            out.append(inner + "<Text>%s</Text>" % escape(self.text))
        if self.tip is not None:
            out.append(inner + "<ToolTip>%s</ToolTip>" % escape(self.tip))
        for child in self.children:
            out.extend(child.xml(indent + 1))
        out.append(pad + "</Item>")
        return out


TITLE_FONT = {"Size": "11pt", "Style": "bold", "Color": "#FFEEF1F5"}
LABEL_FONT = {"Size": "8pt", "Color": "#FFA4ABB5", "Alignment": "center"}
CAPTION_FONT = {"Color": "#FFE2E6EC", "Alignment": "center"}
SMALL_FONT = {"Size": "7pt", "Color": "#FF8C939D"}
TAB_FONT = {"Size": "8pt", "Style": "bold", "Color": "#FFDCE1E8", "Alignment": "center"}
DISABLED_GREY = "#FF5E636B"


def toggle_images(art, kind, *args):
    return [(state, getattr(art, kind)(*args, state)) for state in STATES_TOGGLE]


def action_images(art, kind, *args, **kwargs):
    return [(state, getattr(art, kind)(*args, state, **kwargs)) for state in STATES_ACTION]


def title_bar(art, edition, width):
    """The title text and the buttons at the top right."""
    items = [Item("Title Label", 30, 11, 260, 22, text=edition["name"], font=TITLE_FONT)]
    x = width - 14 - 22
    for name, glyph, tip in (("Close Button", "close", "Close"), ("Minimize Button", "minimize", "Minimize"),
                             ("Options Button", "gear", "Options and devices"), ("Help Button", "help", "Help")):
        items.append(Item(name, x, 11, 22, 22, tip=tip,
                          images=action_images(art, "action", 22, glyph, danger=glyph == "close")))
        x -= 26
    return items


SPEAKER_TIPS = {
    "Headphones Button": "Headphones",
    "Headset Button": "Headset",
    "External Speakers Button": "External speakers",
    "Internal Speakers Button": "Built-in speakers",
}
CONTENT_TIPS = {
    "Music Button": "Tuned for music",
    "Movie Button": "Tuned for movies",
    "Game Button": "Tuned for games",
    "3D Button": "Virtual 3D sound",
    "Voice Button": "Tuned for voice calls",
    "Multimedia Button": "Tuned for music and movies",
}


# The content buttons of the older layout that the current one no longer has.
OLDER_CONTENT_TIPS = {
    "Normal Button": "No content tuning",
    "3D Cinema Button": "Virtual 3D sound",
}


def sound_main(art, edition, normal_buttons=False):
    """Aurel Sound and Zyra HD: a speaker row and a content row of square
    buttons with labels below them, and the meters at the right.

    normal_buttons: the layout of the older skins, which the panel still
    reads: a "Normal Button" beside the "Game Button", the 3D button named
    "3D Cinema Button", and "Movie No Game Offset" written as a vertical one."""
    width, height = 520, 270
    pitch, size = 76, 52
    speaker_card, content_card = (104, 54, 340, 94), (104, 156, 340, 94)
    meter_box = (456, 56, 48, 192)
    window = Item("Application Window", 0, 0, width, height, clip=(28, "0,0,%d,%d" % (width, height)),
                  props=[("Title", edition["name"])],
                  images=[(None, art.panel("main_background.png", width, height, [speaker_card, content_card],
                                           title_bar=44))])
    window.add(*title_bar(art, edition, width))
    window.add(Item("Power Button", 26, 62, 60, 60, tip="Turn the sound enhancement on or off",
                    images=[(s, art.power(60, s)) for s in STATES_TOGGLE]))
    window.add(Item("Presets Button", 19, 182, 34, 34, tip="Presets",
                    images=action_images(art, "square", 34, "list")))
    window.add(Item("Advanced Button", 59, 182, 34, 34, tip="Advanced settings",
                    images=action_images(art, "square", 34, "sliders")))

    def row(card, names, y):
        start = card[0] + (card[2] - ((len(names) - 1) * pitch + size)) // 2
        xs = []
        for i, (name, glyph, label) in enumerate(names):
            x = start + i * pitch
            xs.append(x)
            tip = SPEAKER_TIPS.get(name) or CONTENT_TIPS.get(name) or OLDER_CONTENT_TIPS[name]
            window.add(Item(name, x, y, size, size, tip=tip, images=toggle_images(art, "toggle", size, size, glyph)))
            window.add(Item(name + " Label", x - (pitch - size) // 2, y + size + 4, pitch, 18, text=label,
                            font=LABEL_FONT))
        return xs

    speakers = row(speaker_card, [("Internal Speakers Button", "laptop", "Internal"),
                                  ("External Speakers Button", "speaker", "External"),
                                  ("Headphones Button", "headphones", "Headphones")], 62)
    if normal_buttons:
        contents = row(content_card, [("Music Button", "note", "Music"), ("Movie Button", "film", "Movie"),
                                      ("Normal Button", "speaker", "Normal"), ("Game Button", "gamepad", "Game"),
                                      ("3D Cinema Button", "cube", "3D")], 164)
    else:
        contents = row(content_card, [("Music Button", "note", "Music"), ("Movie Button", "film", "Movie"),
                                      ("Game Button", "gamepad", "Game"), ("3D Button", "cube", "3D")], 164)

    x, y, w, h = meter_box
    window.add(Item("Meter Background", x, y, w, h, images=[(None, art.inset("meter_background.png", w, h))]))
    for name, mx in (("Left Meter", x + 11), ("Right Meter", x + 27)):
        window.add(Item(name, mx, y + 12, 10, 148, tip="Output level",
                        images=[("On", art.meter(10, 148, True)), ("Off", art.meter(10, 148, False))]))
        window.add(Item(name + " Label", mx - 5, y + 166, 20, 16, text=name[0], font=LABEL_FONT))

    # A hidden button closes its row up: the remaining ones take the places
    # the layout gives them, centred where three stood, or shifted over the
    # game button's place. Written the way the panel reads them: "0x.." is
    # horizontal, and every number is hexadecimal.
    half = (speakers[1] - speakers[0]) // 2
    offsets = [
        ("Ext No Int Offset", -half, True), ("Headphone No Int Offset", -half, True),
        ("Int No Ext Offset", half, True), ("Headphone No Ext Offset", -half, True),
        ("Music No Game Offset", contents[2] - contents[1], True),
        ("Movie No Game Offset", 0x20, False) if normal_buttons else
        ("Movie No Game Offset", contents[2] - contents[1], True),
    ]
    return window, (width, height), offsets


def speaker_column(art, window, x, width, names):
    ys = []
    for i, (name, glyph, caption) in enumerate(names):
        y = 58 + i * 44
        ys.append(y)
        window.add(Item(name, x, y, width, 38, text=caption, tip=SPEAKER_TIPS[name], font=CAPTION_FONT,
                        images=toggle_images(art, "pill", width, 38, glyph)))
    return ys


def meters(art, window, box, height):
    x, y, w, h = box
    window.add(Item("Meter Background", x, y, w, h, images=[(None, art.inset("meter_background.png", w, h))]))
    for name, mx in (("Left Meter", x + w // 2 - 11), ("Right Meter", x + w // 2 + 3)):
        window.add(Item(name, mx, y + 10, 8, height, tip="Output level",
                        images=[("On", art.meter(8, height, True)), ("Off", art.meter(8, height, False))]))


def voice_pro_main(art, edition):
    """Aurel Voice Pro: speakers in a column (the panel moves them only up
    and down), the content indicators and the content buttons beside them."""
    width, height = 524, 206
    window = Item("Application Window", 0, 0, width, height, clip=(28, "0,0,%d,%d" % (width, height)),
                  props=[("Title", edition["name"])],
                  images=[(None, art.panel("main_background.png", width, height, [], title_bar=44))])
    window.add(*title_bar(art, edition, width))
    window.add(Item("Power Button", 24, 62, 60, 60, tip="Turn the sound enhancement on or off",
                    images=[(s, art.power(60, s)) for s in STATES_TOGGLE]))
    window.add(Item("Presets Button", 17, 148, 34, 34, tip="Presets",
                    images=action_images(art, "square", 34, "list")))
    window.add(Item("Advanced Button", 57, 148, 34, 34, tip="Advanced settings",
                    images=action_images(art, "square", 34, "sliders")))
    ys = speaker_column(art, window, 104, 196, [("Internal Speakers Button", "laptop", "Internal Speakers"),
                                                ("External Speakers Button", "speaker", "External Speakers"),
                                                ("Headphones Button", "headphones", "Headphones")])
    internal = [i for i in window.children if i.name == "Internal Speakers Button"][0]
    # The badge sits just above the button's top right corner: inside the
    # button it would share the box of the caption, which a longer language
    # fills.
    internal.add(Item("Internal Speakers Button Label", 96, -13, 90, 12, text="Built-in",
                      font=dict(SMALL_FONT, Alignment="right")))
    for i, (name, glyph, caption) in enumerate((("Voice Button", "voice", "Voice"),
                                                ("Multimedia Button", "multimedia", "Multimedia"))):
        window.add(Item(name, 316, 58 + 44 * i, 140, 38, text=caption, tip=CONTENT_TIPS[name], font=CAPTION_FONT,
                        images=toggle_images(art, "pill", 140, 38, glyph)))
    for i, (name, glyph) in enumerate((("Music Button", "note"), ("Movie Button", "film"),
                                       ("Game Button", "gamepad"))):
        window.add(Item(name, 316 + 48 * i, 146, 44, 38, tip=CONTENT_TIPS[name],
                        images=toggle_images(art, "toggle", 44, 38, glyph)))
    meters(art, window, (470, 56, 38, 128), 108)
    pitch = ys[1] - ys[0]
    # The column closes up at the top; the internal button never moves, so
    # its label (its own child) stays with it.
    offsets = [("Ext No Int Offset", -pitch, False), ("Headphone No Int Offset", -pitch, False),
               ("Headphone No Ext Offset", -pitch, False), ("Int No Ext Offset", 0, False)]
    return window, (width, height), offsets


def voice_main(art, edition):
    """Aurel Voice: three speaker buttons that carry their captions."""
    width, height = 440, 206
    window = Item("Application Window", 0, 0, width, height, clip=(28, "0,0,%d,%d" % (width, height)),
                  props=[("Title", edition["name"])],
                  images=[(None, art.panel("main_background.png", width, height, [], title_bar=44))])
    window.add(*title_bar(art, edition, width))
    window.add(Item("Power Button", 24, 62, 60, 60, tip="Turn the voice enhancement on or off",
                    images=[(s, art.power(60, s)) for s in STATES_TOGGLE]))
    window.add(Item("Presets Button", 37, 148, 34, 34, tip="Presets",
                    images=action_images(art, "square", 34, "list")))
    speaker_column(art, window, 104, 240, [("Internal Speakers Button", "laptop", "Internal Speakers"),
                                           ("External Speakers Button", "speaker", "External Speakers"),
                                           ("Headset Button", "headset", "Headset")])
    meters(art, window, (366, 56, 50, 128), 108)
    return window, (width, height), []


def slider(art, name, x, y, width, tip, label=None):
    item = Item(name, x, y, width, 20, tip=tip,
                images=[(s, art.slider(width, 20, s)) for s in STATES_SLIDER])
    item.add(Item("Pin", 0, None, None, None, images=[(None, art.pin(16))], vertical_position="center"))
    if label:
        item.add(Item(label[0], 0, -20, width, 16, text=label[1], font=dict(LABEL_FONT, Alignment="left")))
    return item


ROW_PITCH = 50


def group(art, name, x, y, entries, header=None):
    """Sliders as the group's direct children, each with its label, in two columns."""
    g = Item(name, x, y, 436, 160)
    top = 0
    if header:
        g.add(Item(header[0], 0, 0, 200, 16, text=header[1], font=dict(SMALL_FONT, Style="bold")))
        top = 20
    for i, entry in enumerate(entries):
        column, line = i // 3, i % 3
        cx, cy = column * 236, top + line * ROW_PITCH
        if entry[0].endswith("Label"):
            g.add(Item(entry[0], cx, cy, 200, 16, text=entry[1], font=dict(LABEL_FONT, Alignment="left")))
            continue
        slider_name, caption, tip = entry
        g.add(Item(slider_name.replace("Slider", "Label"), cx, cy, 200, 16, text=caption,
                   font=dict(LABEL_FONT, Alignment="left")))
        g.add(slider(art, slider_name, cx, cy + 20, 200, tip))
    return g


ZYRAHD_SLIDERS = [
    ("ZYRAHD Definition Level Slider", "Definition", "Clarity of high frequencies"),
    ("ZYRAHD RIVOV Level Slider", "Dialogue", "Makes speech stand out"),
    ("ZYRAHD Basquo Level Slider", "Bass", "Bass boost"),
    ("ZYRAHD Basquo Size Slider", "Speaker size", "Size of the speakers, for the bass"),
    ("ZYRAHD Nuv Space Level Slider", "Space", "Width of the sound stage"),
    ("ZYRAHD Nuv Center Level Slider", "Centre", "Level of the centre channel"),
]


def four(prefix):
    return [
        (prefix + " Basquo Level Slider", "Bass", "Bass boost"),
        (prefix + " Basquo Size Slider", "Speaker size", "Size of the speakers, for the bass"),
        (prefix + " Definition Level Slider", "Definition", "Clarity of high frequencies"),
        (prefix + " Speechlift Level Slider", "Speech lift", "Lifts voices in the mix"),
    ]


def settings_buttons(art, window, y, user=True):
    window.add(Item("Default Settings Button", 20, y, 120, 30, text="Default", tip="Back to the default settings",
                    font=CAPTION_FONT, images=toggle_images(art, "pill", 120, 30, "list")))
    if user:
        window.add(Item("User Settings Button", 148, y, 120, 30, text="Custom", tip="Your own settings",
                        font=CAPTION_FONT, images=toggle_images(art, "pill", 120, 30, "sliders")))


def switch_row(art, window, x, y, button, tip, caption, labels):
    """A caption, "Off", the switch and "On"."""
    window.add(Item(labels[0], x, y, 76, 22, text=caption, font=dict(LABEL_FONT, Alignment="right", Size="9pt")))
    window.add(Item(labels[1], x + 78, y, 26, 22, text="Off", font=dict(LABEL_FONT, Alignment="right")))
    window.add(Item(button, x + 108, y, 40, 22, tip=tip, images=toggle_images(art, "switch", 40, 22)))
    window.add(Item(labels[2], x + 150, y, 26, 22, text="On", font=dict(LABEL_FONT, Alignment="left")))


def advanced_frame(art, width, content, card):
    """The drawer: the content, with the tab at its bottom edge, and one card
    behind the controls that change with the technology."""
    tab_width, tab_height = 128, 26
    height = content + tab_height
    window = Item("Advanced Window", 0, 0, width, height, clip=(24, "0,0,%d,%d" % (width, height)),
                  images=[(None, art.panel("advanced_background.png", width, content, [(12, 10, width - 24, card)],
                                           title_bar=0))])
    tab = Item("Tab", (width - tab_width) // 2, content, tab_width, tab_height, text="Advanced", font=TAB_FONT,
               tip="Show or hide the advanced settings",
               images=[(None, art.tab(tab_width, tab_height, False)), ("Hover", art.tab(tab_width, tab_height, True))])
    return window, tab


def sound_advanced(art, edition):
    width, content = 472, 228
    window, tab = advanced_frame(art, width, content, 164)
    for name, entries in (("Advanced ZYRAHD Controls", ZYRAHD_SLIDERS), ("Advanced AMHD Controls", four("AMHD")),
                          ("Advanced RDHP Controls", four("RDHP")), ("Advanced RC3D Controls", four("RC3D"))):
        window.add(group(art, name, 20, 20, entries))
    settings_buttons(art, window, 186)
    switch_row(art, window, 284, 190, "Steadvol Button", "Keeps the volume steady", "Steadvol",
               ("Steadvol Label", "Steadvol Off Label", "Steadvol On Label"))
    window.add(tab)
    return window


def voice_pro_advanced(art, edition):
    width, content = 476, 238
    window, tab = advanced_frame(art, width, content, 168)
    vxl = [
        ("AURVOICE Definition Level Slider", "Definition", "Clarity of the voice"),
        ("Clarity Level Slider", "Clarity", "Voice clarity"),
        ("Ambient Sensitivity Slider", "Ambient sensitivity", "How strongly ambient noise is reduced"),
        ("AURVOICE Basquo Level Slider", "Bass", "Bass of the voice"),
        ("AURVOICE Basquo Size Slider", "Speaker size", "Size of the speakers, for the bass"),
        ("AURVOICE RIVOV Level Label", "Dialogue"),
    ]
    window.add(group(art, "Advanced ZYRAHD Controls", 20, 22, ZYRAHD_SLIDERS),
               group(art, "Advanced AMHD Controls", 20, 22, four("AMHD")),
               group(art, "Advanced RDHP Controls", 20, 22, four("RDHP")),
               group(art, "Advanced VXL Controls", 20, 14, vxl, header=("SPEECH", "SPEECH")))
    settings_buttons(art, window, 194)
    window.add(Item("Ambient Noise Label", 286, 182, 176, 12, text="Ambient noise",
                    font=dict(SMALL_FONT, Alignment="right", Style="bold")))
    switch_row(art, window, 286, 198, "Ambient Noise Monitoring Button", "Monitors the noise around you",
               "Monitoring", ("Ambient Noise Monitoring Label", "Ambient Noise Monitoring Off Label",
                              "Ambient Noise Monitoring On Label"))
    window.add(tab)
    return window


def voice_advanced(art, edition):
    width, content = 392, 212
    window, tab = advanced_frame(art, width, content, 156)
    column = 166
    rows = (34, 84, 134)
    entries = [
        ("Definition Level Slider", 20, rows[0], "Definition", "Clarity of the voice"),
        ("Clarity Level Slider", 20, rows[1], "Clarity", "Voice clarity"),
        ("Extra VXL Level Slider", 20, rows[1], "Extra clarity", "Voice clarity while noise is monitored"),
        ("Basquo Level Slider", 206, rows[0], "Bass", "Bass of the voice"),
        ("Basquo Size Slider", 206, rows[1], "Speaker size", "Size of the speakers, for the bass"),
        ("Ambient Sensitivity Slider", 20, rows[2], "Ambient sensitivity", "How strongly ambient noise is reduced"),
    ]
    for name, x, y, caption, tip in entries:
        window.add(slider(art, name, x, y, column, tip, (name.replace("Slider", "Label"), caption)))
    overlay = Item("Ambient Sensitivity Overlay", 20, rows[2], column, 20, text="Monitoring off",
                   font=dict(SMALL_FONT, Alignment="center"), images=[(None, art.overlay(column, 20))])
    overlay.add(Item("Ambient Sensitivity Overlay Label", 0, -20, column, 16, text="Ambient sensitivity",
                     font=dict(LABEL_FONT, Alignment="left", Color=DISABLED_GREY)))
    window.add(overlay)
    window.add(Item("Ambient Noise On/Off Button", 206, rows[2], 40, 22, tip="Monitors the noise around you",
                    images=toggle_images(art, "switch", 40, 22)))
    window.add(Item("Ambient Noise Label", 252, rows[2], 120, 22, text="Noise monitoring",
                    font=dict(LABEL_FONT, Alignment="left", Size="9pt")))
    window.add(Item("Default Settings Button", 252, 174, 120, 28, text="Default", tip="Back to the default settings",
                    font=CAPTION_FONT, images=toggle_images(art, "pill", 120, 28, "list")))
    window.add(tab)
    return window


# ---------------------------------------------------------------- editions

SPEAKERS = {
    "Internal": {"en": "internal speakers", "de-DE": "interne Lautsprecher", "fr-FR": "haut-parleurs internes",
                 "es-ES": "altavoces internos"},
    "InternalSurround": {"en": "internal surround", "de-DE": "interner Surround", "fr-FR": "surround interne",
                         "es-ES": "envolvente interno"},
    "External": {"en": "external speakers", "de-DE": "externe Lautsprecher", "fr-FR": "haut-parleurs externes",
                 "es-ES": "altavoces externos"},
    "Headphone": {"en": "headphones", "de-DE": "Kopfh\u00f6rer", "fr-FR": "casque", "es-ES": "auriculares"},
    "Headset": {"en": "headset", "de-DE": "Headset", "fr-FR": "micro-casque", "es-ES": "auriculares con micro"},
}
CONTENTS = {
    "Movie": {"en": "Movie", "de-DE": "Film", "fr-FR": "Film", "es-ES": "Pel\u00edcula"},
    "Music": {"en": "Music", "de-DE": "Musik", "fr-FR": "Musique", "es-ES": "M\u00fasica"},
    "Game": {"en": "Game", "de-DE": "Spiel", "fr-FR": "Jeu", "es-ES": "Juego"},
    "3D": {"en": "3D", "de-DE": "3D", "fr-FR": "3D", "es-ES": "3D"},
    "Voice": {"en": "Voice", "de-DE": "Sprache", "fr-FR": "Voix", "es-ES": "Voz"},
}

# Every visible text and tooltip in the three further languages.
TRANSLATIONS = {
    "Aurel Sound": ("Aurel Sound", "Aurel Sound", "Aurel Sound"),
    "Aurel Voice": ("Aurel Voice", "Aurel Voice", "Aurel Voice"),
    "Aurel Voice Pro": ("Aurel Voice Pro", "Aurel Voice Pro", "Aurel Voice Pro"),
    "Zyra HD": ("Zyra HD", "Zyra HD", "Zyra HD"),
    "Close": ("Schlie\u00dfen", "Fermer", "Cerrar"),
    "Minimize": ("Minimieren", "R\u00e9duire", "Minimizar"),
    "Options and devices": ("Optionen und Ger\u00e4te", "Options et p\u00e9riph\u00e9riques", "Opciones y dispositivos"),
    "Help": ("Hilfe", "Aide", "Ayuda"),
    "Turn the sound enhancement on or off": ("Klangverbesserung ein- oder ausschalten",
                                             "Activer ou d\u00e9sactiver l'am\u00e9lioration du son",
                                             "Activar o desactivar la mejora de sonido"),
    "Turn the voice enhancement on or off": ("Sprachverbesserung ein- oder ausschalten",
                                             "Activer ou d\u00e9sactiver l'am\u00e9lioration de la voix",
                                             "Activar o desactivar la mejora de voz"),
    "Presets": ("Voreinstellungen", "Pr\u00e9r\u00e9glages", "Preajustes"),
    "Advanced settings": ("Erweiterte Einstellungen", "Param\u00e8tres avanc\u00e9s", "Ajustes avanzados"),
    "Headphones": ("Kopfh\u00f6rer", "Casque", "Auriculares"),
    "Headset": ("Headset", "Micro-casque", "Auriculares con micro"),
    "External speakers": ("Externe Lautsprecher", "Haut-parleurs externes", "Altavoces externos"),
    "Built-in speakers": ("Eingebaute Lautsprecher", "Haut-parleurs int\u00e9gr\u00e9s", "Altavoces integrados"),
    "Internal Speakers": ("Interne Lautsprecher", "Haut-parleurs internes", "Altavoces internos"),
    "External Speakers": ("Externe Lautsprecher", "Haut-parleurs externes", "Altavoces externos"),
    "Internal": ("Intern", "Internes", "Internos"),
    "External": ("Extern", "Externes", "Externos"),
    "Built-in": ("Eingebaut", "Int\u00e9gr\u00e9s", "Integrados"),
    "Music": ("Musik", "Musique", "M\u00fasica"),
    "Movie": ("Film", "Film", "Pel\u00edcula"),
    "Game": ("Spiel", "Jeu", "Juego"),
    "3D": ("3D", "3D", "3D"),
    "Voice": ("Sprache", "Voix", "Voz"),
    "Multimedia": ("Multimedia", "Multim\u00e9dia", "Multimedia"),
    "Tuned for music": ("F\u00fcr Musik abgestimmt", "R\u00e9gl\u00e9 pour la musique", "Ajustado para m\u00fasica"),
    "Tuned for movies": ("F\u00fcr Filme abgestimmt", "R\u00e9gl\u00e9 pour les films", "Ajustado para pel\u00edculas"),
    "Tuned for games": ("F\u00fcr Spiele abgestimmt", "R\u00e9gl\u00e9 pour les jeux", "Ajustado para juegos"),
    "Virtual 3D sound": ("Virtueller 3D-Klang", "Son 3D virtuel", "Sonido 3D virtual"),
    "Tuned for voice calls": ("F\u00fcr Gespr\u00e4che abgestimmt", "R\u00e9gl\u00e9 pour les appels",
                              "Ajustado para llamadas"),
    "Tuned for music and movies": ("F\u00fcr Musik und Filme abgestimmt", "R\u00e9gl\u00e9 pour la musique et les films",
                                   "Ajustado para m\u00fasica y pel\u00edculas"),
    "Output level": ("Ausgangspegel", "Niveau de sortie", "Nivel de salida"),
    "L": ("L", "G", "I"),
    "R": ("R", "D", "D"),
    "Advanced": ("Erweitert", "Avanc\u00e9", "Avanzado"),
    "Show or hide the advanced settings": ("Erweiterte Einstellungen ein- oder ausblenden",
                                           "Afficher ou masquer les param\u00e8tres avanc\u00e9s",
                                           "Mostrar u ocultar los ajustes avanzados"),
    "Definition": ("Brillanz", "D\u00e9finition", "Definici\u00f3n"),
    "Clarity of high frequencies": ("Klarheit der H\u00f6hen", "Clart\u00e9 des aigus", "Claridad de los agudos"),
    "Dialogue": ("Dialog", "Dialogue", "Di\u00e1logo"),
    "Makes speech stand out": ("Hebt Sprache hervor", "Fait ressortir les voix", "Destaca las voces"),
    "Bass": ("Bass", "Basses", "Graves"),
    "Bass boost": ("Bassverst\u00e4rkung", "Renforcement des basses", "Refuerzo de graves"),
    "Speaker size": ("Lautsprechergr\u00f6\u00dfe", "Taille des haut-parleurs", "Tama\u00f1o de altavoz"),
    "Size of the speakers, for the bass": ("Gr\u00f6\u00dfe der Lautsprecher, f\u00fcr den Bass",
                                           "Taille des haut-parleurs, pour les basses",
                                           "Tama\u00f1o de los altavoces, para los graves"),
    "Space": ("Raum", "Espace", "Espacio"),
    "Width of the sound stage": ("Breite der Klangb\u00fchne", "Largeur de la sc\u00e8ne sonore",
                                 "Amplitud del escenario sonoro"),
    "Centre": ("Mitte", "Centre", "Centro"),
    "Level of the centre channel": ("Pegel des Mittenkanals", "Niveau du canal central", "Nivel del canal central"),
    "Speech lift": ("Sprachanhebung", "Voix en avant", "Realce de voz"),
    "Lifts voices in the mix": ("Hebt Stimmen im Mix an", "Met les voix en avant", "Realza las voces en la mezcla"),
    "Default": ("Standard", "Par d\u00e9faut", "Predeterminado"),
    "Back to the default settings": ("Zur\u00fcck zu den Standardeinstellungen", "Revenir aux r\u00e9glages par d\u00e9faut",
                                     "Volver a los ajustes predeterminados"),
    "Custom": ("Eigene", "Personnalis\u00e9", "Personalizado"),
    "Your own settings": ("Ihre eigenen Einstellungen", "Vos propres r\u00e9glages", "Sus propios ajustes"),
    "Steadvol": ("Steadvol", "Steadvol", "Steadvol"),
    "Keeps the volume steady": ("H\u00e4lt die Lautst\u00e4rke gleichm\u00e4\u00dfig", "Garde un volume constant",
                                "Mantiene el volumen estable"),
    "Off": ("Aus", "Arr\u00eat", "No"),
    "On": ("Ein", "Marche", "S\u00ed"),
    "SPEECH": ("SPRACHE", "VOIX", "VOZ"),
    "Clarity": ("Klarheit", "Clart\u00e9", "Claridad"),
    "Clarity of the voice": ("Klarheit der Stimme", "Clart\u00e9 de la voix", "Claridad de la voz"),
    "Voice clarity": ("Sprachklarheit", "Clart\u00e9 vocale", "Claridad de voz"),
    "Extra clarity": ("Extra-Klarheit", "Clart\u00e9 renforc\u00e9e", "Claridad extra"),
    "Voice clarity while noise is monitored": ("Sprachklarheit bei Ger\u00e4uscherkennung",
                                               "Clart\u00e9 vocale pendant la surveillance du bruit",
                                               "Claridad de voz con control de ruido"),
    "Ambient sensitivity": ("Umgebungsempfindlichkeit", "Sensibilit\u00e9 ambiante", "Sensibilidad ambiental"),
    "How strongly ambient noise is reduced": ("Wie stark Umgebungsger\u00e4usche gemindert werden",
                                              "Force de la r\u00e9duction du bruit ambiant",
                                              "Cu\u00e1nto se reduce el ruido ambiental"),
    "Bass of the voice": ("Bass der Stimme", "Basses de la voix", "Graves de la voz"),
    "Ambient noise": ("Umgebungsger\u00e4usche", "Bruit ambiant", "Ruido ambiental"),
    "Monitoring": ("\u00dcberwachung", "Surveillance", "Control"),
    "Monitors the noise around you": ("\u00dcberwacht die Ger\u00e4usche um Sie herum", "Surveille le bruit autour de vous",
                                      "Controla el ruido a su alrededor"),
    "Monitoring off": ("\u00dcberwachung aus", "Surveillance arr\u00eat\u00e9e", "Control desactivado"),
    "Noise monitoring": ("Ger\u00e4uschkontrolle", "Contr\u00f4le du bruit", "Control de ruido"),
    # Global strings.
    "About": ("Info", "\u00c0 propos", "Acerca de"),
    "Devices": ("Ger\u00e4te", "P\u00e9riph\u00e9riques", "Dispositivos"),
    "Disable enhancement": ("Verbesserung ausschalten", "D\u00e9sactiver l'am\u00e9lioration", "Desactivar la mejora"),
    "Enable enhancement": ("Verbesserung einschalten", "Activer l'am\u00e9lioration", "Activar la mejora"),
    "Open control panel": ("Systemsteuerung \u00f6ffnen", "Ouvrir le panneau", "Abrir el panel"),
    "Exit": ("Beenden", "Quitter", "Salir"),
    "(enhancement on)": ("(Verbesserung ein)", "(am\u00e9lioration activ\u00e9e)", "(mejora activada)"),
    "(enhancement off)": ("(Verbesserung aus)", "(am\u00e9lioration d\u00e9sactiv\u00e9e)", "(mejora desactivada)"),
    "Panel version": ("Version der Steuerung", "Version du panneau", "Versi\u00f3n del panel"),
    "Product version": ("Produktversion", "Version du produit", "Versi\u00f3n del producto"),
    "The enhancement is paused: its companion program is not running.": (
        "Die Verbesserung ist angehalten: Ihr Begleitprogramm l\u00e4uft nicht.",
        "L'am\u00e9lioration est en pause : son programme compagnon n'est pas lanc\u00e9.",
        "La mejora est\u00e1 en pausa: su programa complementario no se est\u00e1 ejecutando."),
    "Custom preset": ("Eigene Voreinstellung", "Pr\u00e9r\u00e9glage personnalis\u00e9", "Preajuste personalizado"),
    "The audio device did not pass the playback test.": (
        "Das Audioger\u00e4t hat den Wiedergabetest nicht bestanden.",
        "Le p\u00e9riph\u00e9rique audio n'a pas r\u00e9ussi le test de lecture.",
        "El dispositivo de audio no super\u00f3 la prueba de reproducci\u00f3n."),
    "Select audio device": ("Audioger\u00e4t ausw\u00e4hlen", "Choisir le p\u00e9riph\u00e9rique audio",
                            "Seleccionar dispositivo de audio"),
    "Test": ("Testen", "Tester", "Probar"),
    "Choose the device to enhance, then press Test to hear it.": (
        "W\u00e4hlen Sie das Ger\u00e4t und dr\u00fccken Sie Testen, um es zu h\u00f6ren.",
        "Choisissez le p\u00e9riph\u00e9rique, puis appuyez sur Tester pour l'\u00e9couter.",
        "Elija el dispositivo y pulse Probar para escucharlo."),
    "Use this device": ("Dieses Ger\u00e4t verwenden", "Utiliser ce p\u00e9riph\u00e9rique", "Usar este dispositivo"),
    "Audio enhancement for notebooks.\nCopyright (C) Nuv Labs. All rights reserved.": (
        "Klangverbesserung f\u00fcr Notebooks.\nCopyright (C) Nuv Labs. Alle Rechte vorbehalten.",
        "Am\u00e9lioration audio pour ordinateurs portables.\nCopyright (C) Nuv Labs. Tous droits r\u00e9serv\u00e9s.",
        "Mejora de audio para port\u00e1tiles.\nCopyright (C) Nuv Labs. Todos los derechos reservados."),
    "www.example.com": ("www.example.com", "www.example.com", "www.example.com"),
}


def translate(text, language):
    return TRANSLATIONS[text][LANGUAGES.index(language)]


def preset_display(speaker, content, language="en"):
    words = CONTENTS[content]
    places = SPEAKERS[speaker]
    return "%s \u2013 %s" % (words[language], places[language])


def global_items(edition):
    strings = [
        ("Application Title", edition["name"]),
        ("Menu Help", "Help"),
        ("Menu About", "About"),
        ("Menu Devices", "Devices"),
        ("Tray Disable Process", "Disable enhancement"),
        ("Tray Enable Process", "Enable enhancement"),
        ("Tray Restore Panel", "Open control panel"),
        ("Tray Exit", "Exit"),
        ("Tray Hover Enabled", "(enhancement on)"),
        ("Tray Hover Disabled", "(enhancement off)"),
        ("About Panel Version", "Panel version"),
        ("About Product Version", "Product version"),
        ("Watchdog Warning", "The enhancement is paused: its companion program is not running."),
        ("GlobalString_UserPreset", "Custom preset"),
        ("Kern_DeviceTestFail", "The audio device did not pass the playback test."),
        ("DevSel Title", "Select audio device"),
        ("DevSel Test Button", "Test"),
        ("DevSel Instructions", "Choose the device to enhance, then press Test to hear it."),
        ("DevSel Use Button", "Use this device"),
    ]
    return [Item(key, text=text) for key, text in strings]


SOUND_PRESET_SPEAKERS = ("Internal", "InternalSurround", "External", "Headphone")
SOUND_PRESET_CONTENTS = ("Movie", "Music", "Game", "3D")

EDITIONS = [
    {"base": "AurelSound", "name": "Aurel Sound", "accent": (0.16, 0.58, 0.96, 1.0), "kind": "sound",
     "speakers": SOUND_PRESET_SPEAKERS, "contents": SOUND_PRESET_CONTENTS},
    {"base": "AurelVoice", "name": "Aurel Voice", "accent": (0.18, 0.78, 0.56, 1.0), "kind": "voice",
     "speakers": ("Internal", "External", "Headphone"), "contents": ("Voice",)},
    {"base": "AurelVoicePro", "name": "Aurel Voice Pro", "accent": (0.60, 0.44, 0.98, 1.0), "kind": "voicepro",
     "speakers": ("Internal", "External", "Headphone"), "contents": ("Music", "Voice")},
    {"base": "ZyraHD", "name": "Zyra HD", "accent": (0.98, 0.56, 0.16, 1.0), "kind": "sound",
     "speakers": SOUND_PRESET_SPEAKERS, "contents": SOUND_PRESET_CONTENTS},
]


def hex_offset(value, horizontal):
    """Skin properties read numbers as hexadecimal; "0x" marks a horizontal offset."""
    sign = "-" if value < 0 else ""
    return ("%s0x%X" if horizontal else "%s%X") % (sign, abs(value))


def application_properties(edition, offsets):
    props = [("Application", edition["name"]), ("KernelController", "false"), ("TrayIcon", "true"),
             ("UserPresets", "true"), ("DisableFontColor", DISABLED_GREY)]
    for name, value, horizontal in offsets:
        props.append((name, hex_offset(value, horizontal)))
    if edition["kind"] == "sound":
        props.append(("ContentSpeakerDefaults", "false"))
    if edition["base"] == "ZyraHD":
        props.append(("DefaultSetting", "Internal_Movie_Default"))
    if edition["base"] == "AurelSound":
        # With the tray icon: the program's default skin starts at logon.
        props.append(("RunOnStatup", "true"))
    return props


def plain_properties(props):
    plain = [(name, "false" if name == "TrayIcon" else value) for name, value in props if name != "UserPresets"]
    return plain + [("MinimizeOnClose", "true")]


def layout_document(application, items, font=True):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<NuvLabs>", "  <Application>"]
    for name, value in application:
        out.append("    <Property Name=%s>%s</Property>" % (quoteattr(name), escape(value)))
    if font:
        out.append("    <Font><Face>Tahoma</Face><Size>9pt</Size><Color>#FFD6DAE0</Color></Font>")
    out += ["  </Application>", "  <UserInterface>"]
    for item in items:
        out.extend(item.xml(2))
    out += ["  </UserInterface>", "</NuvLabs>", ""]
    return "\r\n".join(out).encode("utf-8")


def speaker_word(edition, speaker):
    return "Headset" if edition["kind"] == "voice" and speaker == "Headphone" else speaker


def data_items(edition):
    items = [Item("Help Topic", text="html/%s.htm" % edition["base"].lower()),
             Item("About Info", text="Audio enhancement for notebooks.\nCopyright (C) Nuv Labs. All rights reserved."),
             Item("About Link", text="www.example.com"),
             Item("About Link URL", text="https://www.example.com/")]
    for speaker in edition["speakers"]:
        for content in edition["contents"]:
            items.append(Item("%s_%s_Default" % (speaker, content),
                              text=preset_display(speaker_word(edition, speaker), content)))
    return items


# ---------------------------------------------------------------- settings

SIZES = {"Internal": "Basquo-150Hz", "InternalSurround": "Basquo-150Hz", "External": "Basquo-60Hz",
         "Headphone": "Basquo-40Hz"}
RDHP_SIZES = {"Internal": "Basquo-100Hz", "InternalSurround": "Basquo-100Hz", "External": "Basquo-60Hz",
              "Headphone": "Basquo-40Hz"}
LEVELS = {  # content: definition, dialogue, bass, space, centre, speech lift
    "Music": (60, 20, 60, 40, 50, 20),
    "Movie": (50, 60, 70, 60, 60, 60),
    "Game": (60, 40, 70, 70, 40, 30),
    "3D": (50, 40, 60, 90, 50, 30),
    "Voice": (70, 70, 30, 20, 70, 80),
}


def render_controls(speaker, content):
    definition, dialogue, bass, space, centre, lift = LEVELS[content]
    if speaker == "Internal" or speaker == "InternalSurround":
        bass = max(0, bass - 20)
    mode = "NUV3D-Extreme" if content in ("Movie", "3D") else "NUV3D-Stereo"
    return [
        ("AMHD-Basquo Speaker Size", SIZES[speaker]), ("AMHD-Basquo Level", bass),
        ("AMHD-Definition Front Level", definition), ("AMHD-Speechlift Level", lift),
        ("ZYRAHD-Basquo Speaker Size", SIZES[speaker]), ("ZYRAHD-Basquo Level", bass),
        ("ZYRAHD-Definition Level", definition), ("ZYRAHD-RIVOV Level", dialogue),
        ("ZYRAHD-Nuv 3D Space Level", space), ("ZYRAHD-Nuv 3D Center Level", centre), ("ZYRAHD-Nuv 3D Mode", mode),
        ("RDHP-Basquo Speaker Size", RDHP_SIZES[speaker]), ("RDHP-Basquo Level", bass),
        ("RDHP-Definition Level", definition), ("RDHP-Speechlift Level", lift),
    ]


def voice_controls(speaker, content):
    definition, dialogue, bass, _, _, lift = LEVELS["Voice"]
    return [
        ("AURVOICE-Plus Enable", 1 if speaker != "Headphone" else 0),
        ("AURVOICE-Basquo Speaker Size", SIZES[speaker]), ("AURVOICE-Basquo Level", bass),
        ("AURVOICE-Definition Level", definition), ("AURVOICE-VXL Level", dialogue),
        ("AURVOICE-Environment Sensitivity Level", 50 if speaker == "Internal" else 40),
    ]


def preset_controls(edition, speaker, content):
    if edition["kind"] == "sound":
        definition, _, bass, _, _, lift = LEVELS[content]
        return render_controls(speaker, content) + [
            ("RC3D-Basquo Speaker Size", SIZES[speaker]), ("RC3D-Basquo Level", bass),
            ("RC3D-Definition Level", definition), ("RC3D-Speechlift Level", lift),
            ("LVW-Process Enable", 1 if content in ("Movie", "Game") else 0)]
    if edition["kind"] == "voicepro":
        return render_controls(speaker, content) + voice_controls(speaker, content)
    return voice_controls(speaker, content) + [("AURVOICE-Extra VXL Processing Level", 60)]


CONFIGURATION = [("CONFIG-Unlock Speakers", 1), ("CONFIG-Steadvol Internal Button", 1), ("CONFIG-Korvia", 0),
                 ("CONFIG-Hide External Speakers", 0), ("CONFIG-Disable Meters", 0), ("CONFIG-Desktop System", 0),
                 ("CONFIG-Internal Surround", 0), ("CONFIG-Property Page Options", 0)]


def settings_document(edition):
    """A preset list file in the writer's own layout (CR LF, tabs)."""
    presets = []
    for speaker in edition["speakers"]:
        for content in edition["contents"]:
            presets.append(("%s_%s_Default" % (speaker, content), preset_controls(edition, speaker, content)))
    if edition["base"] == "AurelSound":
        # A base preset of the skin beside the product's defaults; no item
        # names it, so the presets menu shows the tail of its name.
        presets.append(("Internal_Music_Live", preset_controls(edition, "Internal", "Music")))
    if edition["kind"] != "voice":
        presets.append(("Configuration", CONFIGURATION))
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<presetlist>"]
    for name, controls in presets:
        lines += ["\t<preset>", "\t\t<name>%s</name>" % name, "\t\t<controls>"]
        for control, value in controls:
            lines.append('\t\t\t<control name="%s">%s</control>' % (control, value))
        lines += ["\t\t</controls>", "\t</preset>"]
    lines.append("</presetlist>")
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


# ---------------------------------------------------------------- translations

def translation_table(items):
    rows = ["Nuv Translations\ten-US\t" + "\t".join(LANGUAGES)]
    seen = set()

    def cell(text):
        return text.replace("\n", "\\n")

    for item in items:
        for suffix, text in (("", item.text), (" (Tip)", item.tip)):
            if text is None or item.name + suffix in seen:
                continue
            if item.name == "Help Topic" or item.name == "About Link URL":
                continue  # not shown: a topic file name and a web address
            seen.add(item.name + suffix)
            if "_Default" in item.name:
                speaker, content = item.name.split("_")[:2]
                speaker = "Headset" if text.endswith(SPEAKERS["Headset"]["en"]) else speaker
                cells = [preset_display(speaker, content, language) for language in LANGUAGES]
            else:
                if text not in TRANSLATIONS:
                    raise SystemExit("no translation for %r (%s)" % (text, item.name))
                cells = [translate(text, language) for language in LANGUAGES]
            rows.append("\t".join([item.name + suffix, cell(text)] + [cell(c) for c in cells]))
    return b"\xff\xfe" + ("\r\n".join(rows) + "\r\n").encode("utf-16-le")


# ---------------------------------------------------------------- archives

def build(edition):
    art = Artwork(edition["accent"])
    if edition["kind"] == "sound":
        main, size, offsets = sound_main(art, edition)
        advanced = sound_advanced(art, edition)
    elif edition["kind"] == "voicepro":
        main, size, offsets = voice_pro_main(art, edition)
        advanced = voice_pro_advanced(art, edition)
    else:
        main, size, offsets = voice_main(art, edition)
        advanced = voice_advanced(art, edition)
    spawn = Item("Advanced Spawn Point", 24, size[1])
    layout_items = [main, advanced, spawn] + data_items(edition)
    strings = global_items(edition)

    everything = [i for top in layout_items for i in top.walk()] + strings
    # Every slider has its own "Pin": the slider finds it among its children.
    names = [i.name.lower() for i in everything if i.name != "Pin"]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        raise SystemExit("%s: names used twice: %s" % (edition["base"], duplicates))
    for item in everything:
        for _, file in item.images:
            if file not in art.images:
                raise SystemExit("%s: %s names a missing image %s" % (edition["base"], item.name, file))

    entries = [
        (edition["base"] + ".xml", layout_document(application_properties(edition, offsets), layout_items)),
    ]
    if edition["base"] == "AurelSound":
        # The program reads only the entry named after the archive; the
        # tests open this one by name.
        older, _, older_offsets = sound_main(art, edition, normal_buttons=True)
        entries.append((edition["base"] + "_NormalButtons.xml",
                        layout_document(application_properties(edition, older_offsets),
                                        [older, advanced, spawn] + data_items(edition))))
    # Two more entries for the tests: an opaque window, and one drawn only on
    # change whose drawer hides entirely when closed ("Tab Close").
    if edition["kind"] in ("sound", "voicepro"):
        advanced_property = "LowFAVPADVanced" if edition["kind"] == "voicepro" else "LowFPSAdvanced"
        base_properties = application_properties(edition, offsets)
        entries.append((edition["base"] + "_Opaque.xml",
                        layout_document(base_properties + [("Transparency", "false")], layout_items)))
        tab = next(i for i in advanced.walk() if i.name == "Tab")
        tab.name = "Tab Close"
        entries.append((edition["base"] + "_LowFps.xml",
                        layout_document(base_properties + [("Transparency", "false"), ("LowFPS", "true"),
                                                           (advanced_property, "true")], layout_items)))
        tab.name = "Tab"
    if edition["kind"] == "voice":
        # The Voice drawer knows only "Tab": its low-frame-rate entry keeps it.
        # Each entry differs from the program's in its properties alone.
        base_properties = application_properties(edition, offsets)
        for suffix, changes in VOICE_VARIANTS:
            entries.append((edition["base"] + suffix,
                            layout_document(changed_properties(base_properties, changes), layout_items)))
    else:
        # For the tests of a panel without a tray icon that minimises on Close
        # and offers no user presets; the rest as <Base>.xml.
        entries.append((edition["base"] + "_Plain.xml",
                        layout_document(plain_properties(application_properties(edition, offsets)), layout_items)))
    entries += [
        ("Nuv_Global_Strings.xml", layout_document([], strings, font=True)),
        (edition["base"] + "_Settings.xml", settings_document(edition)),
        ("Nuv_Translations.txt", translation_table(everything)),
    ]
    images = sorted(art.images.items())
    return entries, images


# The Voice skin's test entries: (entry suffix, property changes); a value
# of None drops the property.
VOICE_VARIANTS = [
    ("_Opaque.xml", [("Transparency", "false")]),
    ("_LowFps.xml", [("Transparency", "false"), ("LowFPS", "true"), ("LowFPSAdvanced", "true")]),
    ("_Kernel.xml", [("KernelController", "true")]),
    ("_Plain.xml", [("TrayIcon", None), ("UserPresets", "false"), ("MinimizeOnClose", "true")]),
]


def changed_properties(properties, changes):
    """The properties with each change made where the property stands; new ones go last."""
    out = list(properties)
    for name, value in changes:
        at = next((i for i, (n, _) in enumerate(out) if n == name), None)
        if value is None:
            if at is not None:
                del out[at]
        elif at is None:
            out.append((name, value))
        else:
            out[at] = (name, value)
    return out


def write_archive(path, entries, images):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, data in entries + [(name, picture.png()) for name, picture in images]:
            info = zipfile.ZipInfo(name, ARCHIVE_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0x20  # archive bit, as a Windows tool writes it
            archive.writestr(info, data)
    data = buffer.getvalue()
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("outdir")
    parser.add_argument("--png-dir", help="also write every image here, one folder per skin")
    args = parser.parse_args(argv)
    os.makedirs(args.outdir, exist_ok=True)
    for edition in EDITIONS:
        entries, images = build(edition)
        write_archive(os.path.join(args.outdir, edition["base"] + ".zip"), entries, images)
        if args.png_dir:
            folder = os.path.join(args.png_dir, edition["base"])
            os.makedirs(folder, exist_ok=True)
            for name, picture in images:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(picture.png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
