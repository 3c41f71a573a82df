#!/usr/bin/env python3
"""The fonts of the web build.

The page cannot ask fontconfig for fonts, so the build packages one file per script (the table in
docs/web.md). Only the Latin font is in the first download (--out); the others go to --full, and
the page fetches each when a text first needs it, or before the start for a game in its language.
The CJK font is 5 MB: it is cut down to the characters that the assets (scenes, templates, the
text table) use, plus CJK punctuation; the whole CJK font is copied to --full as well, for texts
that arrive at run time (chat, network messages, player names) with characters the subset lacks.

The Latin font keeps the Latin blocks (with Vietnamese), punctuation, currency and the characters
of the assets; the Thai and Arabic fonts go whole. Font files are found through fontconfig on the
build machine (the packages that scripts/install-deps.sh installs).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

# (family asked from fontconfig, file name, what to keep: "latin" (packaged), "assets" (the subset,
# fetched later), "all" (packaged whole) or "later" (fetched later, whole))
FONTS = [
    ("DejaVu Sans", "DejaVuSans.ttf", "latin"),
    ("WenQuanYi Micro Hei", "wqy-microhei-subset.ttf", "assets"),
    ("Noto Sans Thai", "NotoSansThai-Regular.ttf", "later"),
    ("Noto Sans Arabic", "NotoSansArabic-Regular.ttf", "later"),
]
FULL_CJK = "wqy-microhei.ttc"

# The scripts of the languages the game is in (Latin with Vietnamese and Turkish letters), and
# whatever the assets use; Greek, Cyrillic and symbols that arrive at run time come from the whole
# CJK font, which has them.
LATIN_RANGES = "U+0020-024F,U+0300-036F,U+1E00-1EFF,U+2000-206F,U+20A0-20CF,U+FFFD"
CJK_EXTRA = "U+3000-303F,U+FF00-FFEF,U+0020-007E"

TEXT_SUFFIXES = (".json", ".txt", ".xml", ".tmx", ".tsx", ".csv", ".md")


def font_file(family):
    out = subprocess.run(["fc-match", "-f", "%{file}", family], check=True, capture_output=True, text=True)
    path = out.stdout.strip()
    if not path or not os.path.exists(path):
        sys.exit(f"make-fonts: no font file for {family}")
    return path


def asset_characters(assets):
    chars = set()
    for folder, _, files in os.walk(assets):
        for name in files:
            if not name.endswith(TEXT_SUFFIXES):
                continue
            try:
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    text = f.read()
            except UnicodeDecodeError:
                continue
            chars.update(text)
            # JSON escapes (\u4f60) are characters too.
            chars.update(chr(int(h, 16)) for h in re.findall(r"\\u([0-9a-fA-F]{4})", text))
    return {c for c in chars if ord(c) >= 0x20}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True)
    ap.add_argument("--out", required=True, help="the packaged fonts")
    ap.add_argument("--full", required=True, help="the fonts the page fetches later")
    args = ap.parse_args()
    # Nothing of an earlier run stays (a font that moved to --full must leave the package).
    for d in (args.out, args.full):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    chars = asset_characters(args.assets)
    chars_file = os.path.join(args.out, "..", "asset-characters.txt")
    with open(chars_file, "w", encoding="utf-8") as f:
        f.write("".join(sorted(chars)))
    for family, name, keep in FONTS:
        src = font_file(family)
        dst = os.path.join(args.full if keep == "assets" else args.out, name)
        if keep == "all":
            shutil.copyfile(src, dst)
            continue
        if keep == "later":
            shutil.copyfile(src, os.path.join(args.full, name))
            continue
        cmd = ["pyftsubset", src, f"--output-file={dst}", "--layout-features=*", "--no-hinting",
               "--desubroutinize", "--name-IDs=*", "--font-number=0", "--notdef-outline"]
        if keep == "latin":
            cmd += [f"--unicodes={LATIN_RANGES}", f"--text-file={chars_file}"]
        else:
            cmd += [f"--unicodes={CJK_EXTRA}", f"--text-file={chars_file}"]
        subprocess.run(cmd, check=True)
        if keep == "assets":
            shutil.copyfile(src, os.path.join(args.full, FULL_CJK))
    for d in (args.out, args.full):
        for name in sorted(os.listdir(d)):
            print(f"make-fonts: {os.path.basename(d)}/{name} {os.path.getsize(os.path.join(d, name))} bytes")


if __name__ == "__main__":
    main()
