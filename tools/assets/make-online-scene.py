#!/usr/bin/env python3
"""Writes the scene "online" (assets/scenes/online.json), the networked hero template "PlayerSp"
(assets/templates/PlayerSp.json) and the small level they stand on (assets/maps/online.tmj, from
the blocks below; re-saved by the map editor when it is installed, as the platformer's map is).

The hero is the platformer's (tools/assets/make-platformer-scene.py): the same body, animations, trail,
controller, attack and dash, with its on-screen pad and key buttons inside the template, so that
every copy brings its own controls; the copy's network view lists them as the owner's own, and the
room service switches them off on copies that other players own. The scene holds the camera, the
level, the spawn point and Lang, which joins the room "rooms" and spawns this player's "PlayerSp".

  tools/assets/make-online-scene.py
"""

import importlib.util
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCENE = os.path.join(ROOT, "assets", "scenes", "online.json")
TEMPLATE = os.path.join(ROOT, "assets", "templates", "PlayerSp.json")
MAP = os.path.join(ROOT, "assets", "maps", "online.tmj")

source = importlib.util.spec_from_file_location("platformer_scene", os.path.join(ROOT, "tools", "assets", "make-platformer-scene.py"))
platformer = importlib.util.module_from_spec(source)
source.loader.exec_module(platformer)

HERO_LAYER = platformer.HERO_LAYER
SPAWN = (-2, 0.5)
MAP_ORIGIN = (-20, -4)   # world position of the map's lower left corner
MAP_SIZE = (80, 32)      # tiles of half a unit: 40 x 16 units
# Solid blocks: name, left x, right x, top y, bottom y, kind (as in the platformer's script). The
# walls are half a view wide, so that the camera, which follows the hero to them, shows no void.
BLOCKS = [
    ("WallLeft", -20, -11, 12, -4, "stone"),
    ("Ground", -11, 11, 0, -4, "ground"),
    ("LedgeLeft", -8.5, -5.5, 2.5, 2.0, "platform"),
    ("LedgeMiddle", -1.5, 1.5, 4.5, 4.0, "platform"),
    ("LedgeRight", 5.5, 8.5, 2.5, 2.0, "platform"),
    ("WallRight", 11, 20, 12, -4, "stone"),
]


def renamed(doc, old, new, paths_only=False):
    """The document with every path from the root `old` (and, unless `paths_only`, the name itself)
    written from `new`."""
    text = json.dumps(doc, ensure_ascii=False).replace(f'"{old}/', f'"{new}/')
    return json.loads(text if paths_only else text.replace(f'"{old}"', f'"{new}"'))


def template():
    hero = renamed(platformer.hero(), "PlayerSp2", "PlayerSp")
    controls = renamed(renamed(platformer.canvas(), "PlayerSp2", "PlayerSp"), "Canvas", "PlayerSp/Controls", paths_only=True)
    controls["name"] = "Controls"
    for c in hero["components"]:
        if c["type"] == "PlayerContorl":
            c["anjian"] = "PlayerSp/Controls/Pad"
    # A marker over our own hero tells it from the others' at a glance (they look alike otherwise);
    # a triangle stays one when the hero turns (its scale x is mirrored).
    marker = {"name": "Marker", "position": [0, 1.85, 0], "components": [
        {"type": "TextMesh", "text": "▼", "fontSize": 4, "color": "#ffe066", "sortingOrder": 12}]}
    hero["components"].insert(0, {"type": "NetworkView", "localOnly": ["PlayerSp/Controls", "PlayerSp/Marker"]})
    # Each player's hero in a colour of its own, and our own copy stepped aside from the spawn point.
    hero["components"].append({"type": "ZaixianWanjia", "step": 1.2,
                               "tinted": ["PlayerSp/Body", "PlayerSp/Trail/Ghost0", "PlayerSp/Trail/Ghost1", "PlayerSp/Trail/Ghost2"],
                               "colors": ["#ffffffff", "#ff9a8cff", "#8cf0a0ff", "#ffd966ff"]})
    # Our own hero's jump and swings are heard: each entry into those animation states plays its sound.
    hero["components"].append({"type": "DonghuaYinxiao", "animator": "PlayerSp",
                               "states": ["jump", "atk1", "atk2", "atk3"],
                               "sounds": ["PlayerSp/Sounds/Jump", "PlayerSp/Sounds/Swing", "PlayerSp/Sounds/Swing", "PlayerSp/Sounds/Swing"]})
    sounds = {"name": "Sounds", "children": [
        {"name": "Jump", "components": [{"type": "AudioSource", "clip": "sounds/jump.wav", "volume": 0.7}]},
        {"name": "Swing", "components": [{"type": "AudioSource", "clip": "sounds/swing.wav", "volume": 0.7}]}]}
    hero["children"] += [marker, controls, sounds]
    hero["_"] = ("The networked hero of the scene \"online\": the platformer's hero with its touch controls, which only "
                 "its owner's copy keeps. Written by tools/assets/make-online-scene.py.")
    return {"_": hero.pop("_"), **hero}


def scene():
    sprite = platformer.sprite
    # Upright, the room label and the error sit below the hero's hint and zoom keys, which take the
    # top row there (the hero's controls, tools/assets/make-platformer-scene.py).
    room_label = platformer.portrait({"name": "RoomLabel", "components": [
        platformer.rect((0, 1), (30, -105), (1100, 60), (0, 0.5)),
        {"type": "Text", "text": "当前房间:", "fontSize": 40, "color": "#fff6c8", "alignment": "MiddleLeft", "raycastTarget": False}]},
        (0, 1), (30, -300), (1020, 60), (0, 0.5))
    # What went wrong with the room, in the player's language, under the room label (which keeps
    # its last text); upright it has room for two lines.
    net_error = platformer.portrait({"name": "NetError", "components": [
        platformer.rect((0, 1), (30, -165), (1400, 60), (0, 0.5)),
        {"type": "Text", "text": "", "fontSize": 36, "color": "#a3201a", "alignment": "MiddleLeft", "raycastTarget": False},
        {"type": "WangluoTishi", "label": "RoomCanvas/NetError", "room": True}]},
        (0, 1), (30, -400), (1020, 120), (0, 0.5))
    objects = [
        {"name": "Main Camera", "tag": "MainCamera", "position": [SPAWN[0], SPAWN[1] + 2, -10], "components": [
            {"type": "Camera", "orthographicSize": 4.5, "backgroundColor": "#79b4ea"},
            # The view of the reference shape stays whole on any screen: the hero with room ahead.
            {"type": "CameraFit"},
            {"type": "OwnHeroCamera", "camera": "Main Camera"},
            {"type": "CameraManager", "x": 0, "y": 2, "speed": 0.12, "suofangsudu": 0.03, "juli": 0.2,
             "minSize": 2, "maxSize": 7.5}],
         "children": [sprite("Sun", 5.5, 2.6, "sprites/platformer/sun.png", (2.2, 2.2), -100, extra={"position": [5.5, 2.6, 10]}),
                      sprite("Cloud0", -5, 2.8, "sprites/platformer/cloud.png", (3.2, 1.4), -99, extra={"position": [-5, 2.8, 10]}),
                      sprite("Cloud1", 1.5, 3.4, "sprites/platformer/cloud.png", (2.4, 1.05), -99, extra={"position": [1.5, 3.4, 10]})]},
        {"name": "Level", "position": [MAP_ORIGIN[0], MAP_ORIGIN[1], 0],
         "components": [{"type": "TileMap", "map": "maps/online.tmj"}]},
        {"name": "SpawnPoint", "position": [SPAWN[0], SPAWN[1], 0]},
        # Like the hero's controls, upright on a portrait reference of the same short side.
        {"name": "RoomCanvas", "components": [{"type": "Canvas", "screenMatchMode": "Expand", "sortingOrder": 1, "referenceResolution": [1080, 1920]},
                                              {"type": "LandscapeCanvas", "referenceResolution": [1920, 1080]}],
         "children": [room_label, net_error]},
        {"name": "Lang", "components": [{"type": "Lang", "shengcdian": "SpawnPoint", "z": -10, "text": "RoomCanvas/RoomLabel"}]},
        # A chime when this game gets into the room and whenever another player comes in.
        {"name": "Sounds", "components": [{"type": "JiaruYinxiao", "sound": "Sounds/Join"}], "children": [
            {"name": "Join", "components": [{"type": "AudioSource", "clip": "sounds/join.wav", "volume": 0.8}]}]},
        # The pause button and layer that every game scene holds (tools/assets/make-phone-ui.py).
        {"name": "PauseLayer", "template": "ui/PauseLayer"},
    ]
    return {
        "_": ("The online room: each game joins the room \"rooms\" and spawns its own \"PlayerSp\" at the spawn point; the "
              "others' heroes move and animate as their owners play. Written by tools/assets/make-online-scene.py."),
        # Heroes pass through each other: two of them spawn at the same point.
        "settings": {"referenceResolution": [1920, 1080],
                     "physics": {"gravity": [0, -9.81], "ignoreLayers": [[HERO_LAYER, HERO_LAYER]]}},
        "objects": objects,
    }


def write(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    # The platformer's map writer, pointed at this level's blocks and file.
    platformer.BLOCKS, platformer.MAP_ORIGIN, platformer.MAP_SIZE, platformer.MAP = BLOCKS, MAP_ORIGIN, MAP_SIZE, MAP
    platformer.write_map()
    write(TEMPLATE, template())
    write(SCENE, scene())


if __name__ == "__main__":
    main()
