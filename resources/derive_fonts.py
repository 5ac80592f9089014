#!/usr/bin/python3
"""Derives the embedded Kelmor faces from Jost (SIL Open Font License, no
reserved font name).

Source: the npm package @expo-google-fonts/jost (Jost 400 and 700 weights).
    mkdir /tmp/jost && cd /tmp/jost && npm install @expo-google-fonts/jost
    /usr/bin/python3 resources/derive_fonts.py /tmp/jost/node_modules/@expo-google-fonts/jost resources

What changes: the family is renamed to "Kelmor" (styles "Book" and "Bold"),
and three glyphs the editor draws are added: U+FB01 and U+FB02 as composites
of f+i and f+l (labels and buttons replace "fi" and "fl" by them), and U+2009
thin space (a fifth of an em, no outline). Needs python3-fonttools.
"""

import os
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

FAMILY = "Kelmor"
FACES = [
    ("400Regular/Jost_400Regular.ttf", "Kelmor-Book.ttf", "Book", "Regular"),
    ("700Bold/Jost_700Bold.ttf", "Kelmor-Bold.ttf", "Bold", "Bold"),
]


def add_composite(font, name, codepoint, parts):
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    glyph = Glyph()
    glyph.components = []
    x = 0
    for part in parts:
        component = GlyphComponent()
        component.glyphName = part
        component.x, component.y = x, 0
        component.flags = 0
        glyph.components.append(component)
        x += hmtx[part][0]
    glyph.numberOfContours = -1
    glyf[name] = glyph
    glyph.recalcBounds(glyf)
    hmtx[name] = (x, glyph.xMin)
    return name, codepoint


def add_space(font, name, codepoint, advance):
    glyph = Glyph()
    glyph.numberOfContours = 0
    font["glyf"][name] = glyph
    font["hmtx"][name] = (advance, 0)
    return name, codepoint


def rename(font, style, ribbi_style):
    name = font["name"]
    copyright_text = name.getDebugName(0)
    version = name.getDebugName(5)
    # Drop the old family names, including the variation-axis names that the
    # style table points to.
    name.names = [n for n in name.names if n.nameID in (0, 5, 13, 14)]
    if "STAT" in font:
        del font["STAT"]
    ps_name = f"{FAMILY}-{style}"
    records = {
        0: copyright_text + ". Modified and renamed: Kelmor",
        1: FAMILY,
        2: ribbi_style,
        3: f"{version};{ps_name}",
        4: f"{FAMILY} {style}",
        6: ps_name,
        16: FAMILY,
        17: style,
    }
    for name_id, text in records.items():
        name.setName(text, name_id, 3, 1, 0x409)


def derive(source, target, style, ribbi_style):
    font = TTFont(source)
    cmap_entries = [
        add_composite(font, "fi", 0xFB01, ["f", "i"]),
        add_composite(font, "fl", 0xFB02, ["f", "l"]),
        add_space(font, "uni2009", 0x2009, font["head"].unitsPerEm // 5),
    ]
    order = font.getGlyphOrder()
    font.setGlyphOrder(order + [n for n, _ in cmap_entries if n not in order])
    for table in font["cmap"].tables:
        if table.isUnicode():
            for glyph_name, codepoint in cmap_entries:
                if table.format in (4,) and codepoint > 0xFFFF:
                    continue
                table.cmap[codepoint] = glyph_name
    font["maxp"].numGlyphs = len(font.getGlyphOrder())
    rename(font, style, ribbi_style)
    font.save(target)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: derive_fonts.py <jost package folder> <output folder>")
    package, out = sys.argv[1], sys.argv[2]
    for source, target, style, ribbi_style in FACES:
        derive(os.path.join(package, source), os.path.join(out, target), style, ribbi_style)


if __name__ == "__main__":
    main()
