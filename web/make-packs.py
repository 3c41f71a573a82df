#!/usr/bin/env python3
"""Splits the assets of the web build into what the menu needs and packs fetched later.

    make-packs.py --assets ASSETS --fonts PACKAGED_FONTS --out OUT [--first-scene start]

The first download holds only the files of the first scene (the title menu) and those that every
scene may read without naming them in a file: settings/, Resources/ (the text table), the packaged
fonts, and the text files (templates, settings) that no scene names. It is written as a folder,
OUT/core/, that the build packages into tumblet.data (mounted at /assets). Pictures and sounds that
no scene names go into the pack "rest", which every scene but the first needs.

Every other file goes into a pack, OUT/packs/NAME.pack, by the set of scenes that use it: a file
used by one scene alone goes into that scene's pack, files shared by the same scenes go into one
pack of their own. OUT/packs.json says which packs each scene needs:

    {"scenes": {"150": ["boxdrop"], ...}, "packs": {"boxdrop": {"files": 12, "bytes": 34567}}}

What a scene uses is found by following the texts of its file: every double-quoted text of a
scene, template, animation, map or tile set that names a file of the assets (other scenes aside:
a scene opened from another brings its own packs) (by its path, its path
without the extension, or either without the top folder where a folder is left or for a
template, e.g. "boxdrop/Box" for templates/boxdrop/Box.json; "#..." after a sheet's name cut off; paths of a map relative to the
map's own folder), then the texts of those files, and so on. Naming too much costs only bytes; a
file named nowhere stays in the first download.

A pack file: the 4 bytes "TPK1", a 4-byte little-endian length, that many bytes of a JSON list
[[path inside the assets, size], ...], then the files' bytes one after the other in that order.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import struct
import sys

TEXT_KINDS = (".json", ".tmj", ".tsj", ".tmx", ".tsx", ".xml", ".txt", ".csv")
# Sources of the art and notes: not read by the game.
SKIP_DIRS = ("src",)
SKIP_FILES = ("README.md",)
# Read by code by their folder, whatever the scene: always in the first download.
ALWAYS = ("settings/", "Resources/", "fonts/")
QUOTED = re.compile(r'"((?:[^"\\\n]|\\.){1,300})"')


def all_files(assets):
    out = []
    for dirpath, dirnames, filenames in os.walk(assets):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
        for name in sorted(filenames):
            if name in SKIP_FILES or name.endswith(".svg"):
                continue
            out.append(os.path.relpath(os.path.join(dirpath, name), assets).replace(os.sep, "/"))
    return out


def index_of(files):
    keys = {}
    for f in files:
        # Scenes are opened by name when the game goes there, each with its own packs: a scene
        # that names another (a menu's buttons) does not carry the other's files.
        if f.startswith("scenes/"):
            continue
        base, _ = os.path.splitext(f)
        forms = {f, base}
        # Without the top folder ("boxdrop/Box" for templates/boxdrop/Box.json): only where a
        # folder is left, or for templates (named by their bare names); a bare word such as
        # "rhythm" names a scene, not sounds/rhythm.wav.
        if "/" in f:
            rest = f.split("/", 1)[1]
            if "/" in rest or f.startswith("templates/"):
                forms |= {rest, os.path.splitext(rest)[0]}
        # A sheet named with its own extension ("critters.sheet.json"): also without it.
        if base.endswith(".sheet"):
            forms.add(base[: -len(".sheet")])
        for k in forms:
            keys.setdefault(k, set()).add(f)
    return keys


def named_by(assets, f, keys):
    if not f.endswith(TEXT_KINDS):
        return set()
    with open(os.path.join(assets, f), encoding="utf-8", errors="replace") as fh:
        text = fh.read()
    here = os.path.dirname(f)
    found = set()
    for m in QUOTED.finditer(text):
        s = m.group(1).replace("\\/", "/").split("#", 1)[0].strip()
        if not s or len(s) > 200:
            continue
        for candidate in (s, os.path.normpath(os.path.join(here, s)).replace(os.sep, "/")):
            found |= keys.get(candidate, set())
    found.discard(f)
    return found


def closure(assets, start, keys, cache):
    seen = {start}
    todo = [start]  # the scene's own file, then what it names
    while todo:
        f = todo.pop()
        if f not in cache:
            cache[f] = named_by(assets, f, keys)
        for g in cache[f]:
            if g not in seen:
                seen.add(g)
                todo.append(g)
    return seen


def write_pack(path, assets, files):
    header = json.dumps([[f, os.path.getsize(os.path.join(assets, f))] for f in files], ensure_ascii=False).encode()
    with open(path, "wb") as out:
        out.write(b"TPK1" + struct.pack("<I", len(header)) + header)
        for f in files:
            with open(os.path.join(assets, f), "rb") as fh:
                out.write(fh.read())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True)
    ap.add_argument("--fonts", required=True, help="the packaged (subset) fonts, mounted at fonts/")
    ap.add_argument("--out", required=True)
    ap.add_argument("--first-scene", default="start")
    a = ap.parse_args()

    files = all_files(a.assets)
    keys = index_of(files)
    cache = {}
    scenes = sorted(os.path.splitext(f)[0].split("/", 1)[1] for f in files
                    if f.startswith("scenes/") and f.endswith(".json") and f.count("/") == 1)
    uses = {s: closure(a.assets, f"scenes/{s}.json", keys, cache) for s in scenes}
    named = set().union(*uses.values()) if uses else set()

    core = set(uses.get(a.first_scene, set()))
    core |= {f for f in files if f.startswith(ALWAYS) or (f not in named and f.endswith(TEXT_KINDS))}
    # Pictures and sounds that no scene names (made for later, or read by code by name): one pack
    # that every scene but the first needs, fetched while the first one runs.
    rest = [f for f in files if f not in core and f not in named]
    by_set = {}
    for f in files:
        if f in core or f in rest:
            continue
        users = frozenset(s for s in scenes if f in uses[s])
        by_set.setdefault(users, []).append(f)
    if rest:
        by_set[frozenset(s for s in scenes if s != a.first_scene)] = rest

    shutil.rmtree(a.out, ignore_errors=True)
    os.makedirs(os.path.join(a.out, "packs"))
    for f in sorted(core):
        dst = os.path.join(a.out, "core", f)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copyfile(os.path.join(a.assets, f), dst)
    fonts_dst = os.path.join(a.out, "core", "fonts")
    os.makedirs(fonts_dst, exist_ok=True)
    for name in sorted(os.listdir(a.fonts)):
        if not name.startswith("."):
            shutil.copyfile(os.path.join(a.fonts, name), os.path.join(fonts_dst, name))

    packs = {}
    scene_packs = {s: [] for s in scenes}
    for users, members in sorted(by_set.items(), key=lambda kv: sorted(kv[0])):
        names = sorted(users)
        name = ("rest" if members is rest else names[0] if len(names) == 1
                else "shared-" + hashlib.sha256(",".join(names).encode()).hexdigest()[:8])
        members.sort()
        write_pack(os.path.join(a.out, "packs", name + ".pack"), a.assets, members)
        packs[name] = {"files": len(members), "bytes": sum(os.path.getsize(os.path.join(a.assets, f)) for f in members),
                       "scenes": names}
        for s in names:
            scene_packs[s].append(name)
    with open(os.path.join(a.out, "packs.json"), "w", encoding="utf-8") as fh:
        json.dump({"first": a.first_scene, "scenes": scene_packs, "packs": packs}, fh, indent=1, sort_keys=True)
        fh.write("\n")
    core_bytes = sum(os.path.getsize(os.path.join(dp, n)) for dp, _, ns in os.walk(os.path.join(a.out, "core")) for n in ns)
    print(f"make-packs: first download {len(core)} files ({core_bytes} bytes with the fonts), "
          f"{len(packs)} packs ({sum(p['bytes'] for p in packs.values())} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
