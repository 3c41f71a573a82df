#!/usr/bin/env python3
"""Writes the scene "platformer" (assets/scenes/platformer.json: the hero, the camera and the touch
controls) and the first draft of its level, the map assets/maps/platformer.tmj, from the blocks
below (world units; a tile is half a unit). The map is then re-saved by the map editor (tiled,
headless) so that the file is the editor's own; later edits of the level are made in the editor.

  tools/assets/make-platformer-scene.py            the scene only (keeps the map as edited)
  tools/assets/make-platformer-scene.py --map      the scene and a new map from the blocks
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "assets", "scenes", "platformer.json")
MAP = os.path.join(ROOT, "assets", "maps", "platformer.tmj")

GROUND_LAYER = 8
HERO_LAYER = 11
TILE_IDS = {"grass": 1, "dirt": 2, "plank": 3, "grassLeft": 4, "grassRight": 5, "stone": 6}  # platformer.tsj
UNITS_PER_TILE = 0.5
MAP_ORIGIN = (-14, -4)   # world position of the map's lower left corner
MAP_SIZE = (196, 30)     # tiles
HERO = "sprites/platformer/hero.sheet.json#"

# Solid blocks: name, left x, right x, top y, bottom y, kind ("ground" is grass on dirt, "stone",
# "platform" wooden planks).
BLOCKS = [
    ("WallLeft", -14, -12, 10, -3, "stone"),
    ("GroundStart", -12, 20, 0, -3, "ground"),
    # a 3-unit gap over a shallow pit that a jump gets out of
    ("Pit1", 20, 23, -2.5, -3.5, "stone"),
    ("GroundMiddle", 23, 44, 0, -3, "ground"),
    ("Ledge1", 27, 31, 2.5, 2.0, "platform"),
    ("Ledge2", 33, 36, 4.5, 4.0, "platform"),
    ("Step", 44, 58, 1, -3, "ground"),
    ("Ceiling", 46, 56, 7.5, 6.5, "stone"),
    # a second gap and pit
    ("Pit2", 58, 61, -2.5, -3.5, "stone"),
    ("GroundEnd", 61, 82, 0, -3, "ground"),
    ("WallRight", 82, 84, 10, -3, "stone"),
]


def sprite(name, x, y, sprite_name, size=(1, 1), order=0, color=None, extra=None):
    comp = {"type": "SpriteRenderer", "sprite": sprite_name, "size": list(size), "sortingOrder": order}
    if color:
        comp["color"] = color
    o = {"name": name, "position": [x, y, 0], "components": [comp]}
    if extra:
        o.update(extra)
    return o


def tile_rows():
    """The solid layer as rows of tile ids, top row first (the editor's order)."""
    cols, rows = MAP_SIZE
    grid = [[0] * cols for _ in range(rows)]
    for _, x0, x1, top, bottom, kind in BLOCKS:
        c0 = round((x0 - MAP_ORIGIN[0]) / UNITS_PER_TILE)
        c1 = round((x1 - MAP_ORIGIN[0]) / UNITS_PER_TILE)
        r0 = round((bottom - MAP_ORIGIN[1]) / UNITS_PER_TILE)
        r1 = round((top - MAP_ORIGIN[1]) / UNITS_PER_TILE)
        for c in range(c0, c1):
            for r in range(r0, r1):
                if kind == "stone":
                    name = "stone"
                elif kind == "platform":
                    name = "plank"
                elif r == r1 - 1:
                    name = "grassLeft" if c == c0 else "grassRight" if c == c1 - 1 else "grass"
                else:
                    name = "dirt"
                grid[rows - 1 - r][c] = TILE_IDS[name]
    return grid


def write_map():
    cols, rows = MAP_SIZE
    data = [t for row in tile_rows() for t in row]
    doc = {
        "compressionlevel": -1, "height": rows, "width": cols, "infinite": False,
        "orientation": "orthogonal", "renderorder": "right-down", "tilewidth": 64, "tileheight": 64,
        "tiledversion": "1.8.2", "type": "map", "version": "1.8", "nextlayerid": 2, "nextobjectid": 1,
        "properties": [{"name": "unitsPerTile", "type": "float", "value": UNITS_PER_TILE}],
        "tilesets": [{"firstgid": 1, "source": "platformer.tsj"}],
        "layers": [{"id": 1, "name": "Ground", "type": "tilelayer", "x": 0, "y": 0, "width": cols, "height": rows,
                    "opacity": 1, "visible": True, "data": data,
                    "properties": [{"name": "solid", "type": "bool", "value": True},
                                   {"name": "physicsLayer", "type": "int", "value": GROUND_LAYER}]}],
    }
    with open(MAP, "w") as f:
        json.dump(doc, f)
        f.write("\n")
    # Let the editor re-save it: the checked-in map is then the editor's own file.
    tiled = shutil.which("tiled")
    if tiled:
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "platformer.tmj")
            shutil.copy(os.path.join(os.path.dirname(MAP), "platformer.tsj"), tmp)
            shutil.copy(os.path.join(os.path.dirname(MAP), "platformer-tiles.png"), tmp)
            shutil.copy(MAP, os.path.join(tmp, "draft.tmj"))
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            subprocess.run([tiled, "--export-map", "json", os.path.join(tmp, "draft.tmj"), out], check=True, env=env)
            shutil.copy(out, MAP)
    else:
        print("make-platformer-scene.py: no tiled: the map is the script's draft", file=sys.stderr)


def rect(anchor, pos, size, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def portrait(element, anchor, pos, size, pivot=(0.5, 0.5)):
    """Gives an element of the landscape layout another rectangle on a portrait window: the scene's
    own rectangle is the portrait one, the landscape one goes to its LandscapeRect."""
    own = next(c for c in element["components"] if c["type"] == "RectTransform")
    element["components"].append({"type": "LandscapeRect", **{k: own[k] for k in ("anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta")}})
    own.update(rect(anchor, pos, size, pivot))
    return element


def label(text, size, font, pos=(0, 0), color="#ffffff"):
    return {"name": "Label", "components": [
        rect((0.5, 0.5), pos, size),
        {"type": "Text", "text": text, "fontSize": font, "color": color, "alignment": "MiddleCenter", "raycastTarget": False}]}


# The pressed look of every on-screen control: a light blue tint and a slight shrink while held.
PRESS_LOOK = {"type": "PressLook", "pressedColor": "#9fd8ffff", "pressedScale": 0.9}


def pad_button(name, method, pos, face, size=150):
    pad = "Canvas/Pad"
    return {
        "name": name,
        "components": [
            rect((0, 0), pos, (size, size)),
            {"type": "Image", "sprite": f"sprites/platformer/ui/arrow-{face}.png", "color": "#ffffff", "raycastTarget": True},
            {"type": "PointerBindings",
             "onPress": [{"target": pad, "component": "AnjianManager", "method": method}],
             "onRelease": [{"target": pad, "component": "AnjianManager", "method": "guanbiChangan"}]},
            PRESS_LOOK,
        ],
    }


# The key buttons' captions come from the text table in the player's language (the text in the scene
# is what shows before the first frame).
CAPTION_KEYS = {"攻击": "KeyAttack", "冲刺": "KeyDash", "翻转": "KeyFlip", "拉远": "KeyZoomOut", "拉近": "KeyZoomIn",
                "对话": "KeyTalk", "上": "KeyUp", "下": "KeyDown", "左": "KeyLeft", "右": "KeyRight"}


def caption_label(caption, width, height):
    """The caption of a key `width` x `height`: it stands just above the key's bottom border and grows
    upwards, so that a caption wrapped to two lines (or one line of a script with tall lines, Arabic)
    stays inside the key, reaching behind the lower part of the key name's line."""
    doc = dict(label(caption, (width, height * 0.5), max(30, int(height * 0.2)), (0, -height * 0.17), "#cfe3ff"), name="Caption")
    doc["components"][1]["alignment"] = "LowerCenter"
    if caption in CAPTION_KEYS:
        doc["components"].append({"type": "DuoyuWenben", "key": CAPTION_KEYS[caption]})
    return doc


def key_button(name, key, caption, anchor, pos, size=150, width=None):
    """A key button `size` tall and `width` (default: as tall) wide: the key's name in its upper
    part, its caption below."""
    width = width or size
    return {
        "name": name,
        "components": [
            rect(anchor, pos, (width, size)),
            {"type": "Image", "sprite": "sprites/platformer/ui/key.png", "color": "#ffffff", "raycastTarget": True},
            {"type": "KeyButton", "key": key, "pressedColor": PRESS_LOOK["pressedColor"]},
            dict(PRESS_LOOK, tint=False),
        ],
        "children": [label(key, (width, size * 0.45), int(size * 0.34), (0, size * 0.275 - 2)),
                     caption_label(caption, width, size)],
    }


def hero():
    ghost = lambda i, x, alpha: {
        "name": f"Ghost{i}", "active": False, "position": [x, 0.75, 0],
        "components": [{"type": "SpriteRenderer", "sprite": "sprites/platformer/ghost.png", "size": [1.6, 1.6],
                        "color": [1, 1, 1, alpha], "sortingOrder": 4}]}
    return {
        "name": "PlayerSp2",
        "tag": "Player",
        "layer": HERO_LAYER,
        "position": [0, 0, 0],
        "components": [
            {"type": "Rigidbody2D", "gravityScale": 3, "freezeRotation": True, "mass": 1},
            {"type": "BoxCollider2D", "size": [0.6, 1.0], "offset": [0, 0.5], "friction": 0},
            {"type": "Animator", "controller": "anim/hero.json"},
            {"type": "PlayerAtkManager", "an": "PlayerSp2", "xiandingTime": 2},
            {"type": "PlayerAnimatornContorl", "an": "PlayerSp2"},
            {"type": "PlayerWeibaManager", "weibaList": [], "tuoweiList": ["PlayerSp2/Trail/Ghost0", "PlayerSp2/Trail/Ghost1", "PlayerSp2/Trail/Ghost2"]},
            {"type": "PlayerContorl",
             "rid": "PlayerSp2",
             "jumpFoce": 12, "jumpErduanFoce": 9, "chongci": 8,
             "anjian": "Canvas/Pad",
             "speed": 2.4,
             "zuojiaoX": -0.25, "youjiaoX": 0.25, "changdu": 0.2,
             "shexianOn": "#00ff00", "shexianOff": "#ff0000",
             "layer": 1 << GROUND_LAYER,
             "isYunxuChongci": True, "isduoduan": True, "cishu": 1,
             "isfanzhuan": True, "shidian": "PlayerSp2/Shidian",
             "zhongli": 3, "playerSc": 1, "lineZuli": 10},
        ],
        "children": [
            sprite("Body", 0, 0.75, HERO + "idle0", (1.6, 1.6), 5),
            {"name": "Weapon", "tag": "wuqi", "layer": HERO_LAYER, "position": [0, 0, 0],
             "components": [{"type": "BoxCollider2D", "isTrigger": True, "enabled": False, "size": [1.0, 0.9], "offset": [0.75, 0.6]}]},
            {"name": "Shidian", "position": [0.4, 0.6, 0]},
            {"name": "Trail", "children": [ghost(0, -0.35, 0.55), ghost(1, -0.7, 0.35), ghost(2, -1.05, 0.2)]},
        ],
    }


def canvas():
    pad_centre = (270, 270)
    step = 165
    dirs = [
        ("Left", "left", (-1, 0), "left"), ("Right", "right", (1, 0), "right"),
        ("Top", "top", (0, 1), "up"), ("Bottom", "bottom", (0, -1), "down"),
        ("Zuoshang", "zuoshang", (-1, 1), "upleft"), ("Youshang", "youshang", (1, 1), "upright"),
        ("Zuoxia", "zuoxia", (-1, -1), "downleft"), ("Youxia", "youxia", (1, -1), "downright"),
    ]
    pad_children = []
    for name, method, (dx, dy), face in dirs:
        size = 150 if dx == 0 or dy == 0 else 110
        pad_children.append(pad_button(name, method, (pad_centre[0] + dx * step, pad_centre[1] + dy * step), face, size=size))
    jump = {
        "name": "Jump",
        "components": [
            rect((1, 0), (-170, 170), (200, 200)),
            {"type": "Image", "sprite": "sprites/platformer/ui/jump.png", "color": "#ffffff", "raycastTarget": True},
            {"type": "PointerBindings", "onPress": [{"target": "Canvas/Pad", "component": "AnjianManager", "method": "jump"}]},
            PRESS_LOOK,
        ],
    }
    return {
        "name": "Canvas",
        # Expanding: the whole reference stays on screen and the corner controls hang from their corners.
        # Held upright the phone lays the controls out on a portrait reference of the same short
        # side, so that they keep their size (touch-sized) instead of shrinking with the long side.
        "components": [{"type": "Canvas", "screenMatchMode": "Expand", "referenceResolution": [1080, 1920]},
                       {"type": "LandscapeCanvas", "referenceResolution": [1920, 1080]}],
        "children": [
            {"name": "Pad", "components": [rect((0, 0), (0, 0), (0, 0), (0, 0)), {"type": "AnjianManager", "tran": "PlayerSp2"}],
             "children": pad_children},
            jump,
            key_button("KeyJ", "J", "攻击", (1, 0), (-420, 150)),
            key_button("KeyC", "C", "冲刺", (1, 0), (-170, 420)),
            key_button("KeyZ", "Z", "翻转", (1, 0), (-420, 390)),
            # The top-right corner is the pause button's: the zoom keys sit beside it, wide enough
            # for a caption of one long word ("Aproximar").
            key_button("KeyV", "V", "拉远", (1, 1), (-468, -90), 120, 160),
            key_button("KeyX", "X", "拉近", (1, 1), (-300, -90), 120, 160),
            # Upright, the hint wraps in the top-left corner, left of the zoom keys.
            portrait({"name": "Hint", "components": [
                rect((0, 1), (30, -40), (1320, 60), (0, 0.5)),
                {"type": "Text", "text": "A D 走  Space 跳  J 攻击  C/Shift 冲刺  Z 重力  V/X 缩放",
                 "fontSize": 30, "color": "#ffffffd0", "alignment": "MiddleLeft", "raycastTarget": False},
                {"type": "DuoyuWenben", "key": "HintPlatformer"},
                # Speaks of the on-screen controls until a key is used.
                {"type": "InputHint", "touchKey": "HintPlatformerTouch"}]}, (0, 1), (30, -30), (495, 220), (0, 1)),
        ],
    }


def scene():
    objects = [
        {"name": "Main Camera", "tag": "MainCamera", "position": [2, 2.5, -10], "components": [
            {"type": "Camera", "orthographicSize": 4.5, "backgroundColor": "#79b4ea"},
            # The view of the reference shape stays whole on any screen: the hero with room ahead.
            {"type": "CameraFit"},
            {"type": "CameraManager", "trgger": "PlayerSp2", "player": "PlayerSp2", "x": 2, "y": 2.5,
             "speed": 0.12, "suofangsudu": 0.03, "juli": 0.2, "minSize": 2, "maxSize": 7.5}],
         # The sky's pieces ride with the camera, far behind the level.
         "children": [sprite("Sun", 5.5, 2.6, "sprites/platformer/sun.png", (2.2, 2.2), -100, extra={"position": [5.5, 2.6, 10]}),
                      sprite("Cloud0", -5, 2.8, "sprites/platformer/cloud.png", (3.2, 1.4), -99, extra={"position": [-5, 2.8, 10]}),
                      sprite("Cloud1", 1.5, 3.4, "sprites/platformer/cloud.png", (2.4, 1.05), -99, extra={"position": [1.5, 3.4, 10]})]},
        {"name": "HitFx", "components": [{"type": "PlayerAtkSceneManager"}]},
        {"name": "Level", "position": [MAP_ORIGIN[0], MAP_ORIGIN[1], 0],
         "components": [{"type": "TileMap", "map": "maps/platformer.tmj"}]},
        hero(),
        canvas(),
        # The pause button and layer that every game scene holds (tools/assets/make-phone-ui.py).
        {"name": "PauseLayer", "template": "ui/PauseLayer"},
    ]
    return {
        "_": "The side-view platformer: walk, jump the gaps, dash, attack and turn gravity upside down. Written by tools/assets/make-platformer-scene.py.",
        "settings": {"referenceResolution": [1920, 1080], "physics": {"gravity": [0, -9.81]}},
        "objects": objects,
    }


def main():
    if "--map" in sys.argv:
        write_map()
    with open(OUT, "w") as f:
        json.dump(scene(), f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
