#!/usr/bin/python3
"""Cuts the CJK font down to the characters the game's texts use, for the browser build.

usage: web_font.py OUT.ttf SOURCE_ROOT
The font (WenQuanYi Micro Hei, several megabytes) dominates the page's download; the game
shows only its own labels, so printable ASCII plus every other character found in the
scenes, courses and sources is kept.
"""
import pathlib
import sys

from fontTools import subset

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def main():
    out, root = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder in ("Assets", "engine", "vehicle", "ads", "game"):
        for path in (root / folder).rglob("*"):
            if path.suffix in (".json", ".cpp", ".h", ".scn"):
                chars.update(c for c in path.read_text(encoding="utf-8", errors="ignore") if ord(c) > 0x7F)
    chars.update("\u2026\u00b7\u00d7")  # ellipsis and signs the interface builds at run time
    out.parent.mkdir(parents=True, exist_ok=True)
    options = subset.Options()
    options.font_number = 0
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.layout_features = []
    font = subset.load_font(FONT, options)
    sub = subset.Subsetter(options)
    sub.populate(text="".join(sorted(chars)))
    sub.subset(font)
    subset.save_font(font, str(out), options)
    print(f"font: {len(chars)} characters, {out.stat().st_size} bytes", file=sys.stderr)


if __name__ == "__main__":
    main()
