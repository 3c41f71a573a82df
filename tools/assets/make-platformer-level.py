#!/usr/bin/env python3
"""Writes the platformer's level objects: their templates (assets/templates/platformer/), the
monsters' and the picture's animation controllers (assets/anim/), the object and death-zone
layers of the level maps, the second level "platformer2" (its map and scene), and the level set-up
of the scene "platformer" (the hero's hurt area, health bar and weapon link, the checkpoint list,
the replay service, the control module, and the key buttons for E and the arrows).

Run it after tools/assets/make-platformer-scene.py, which writes the hero, the camera and the pad:

  tools/assets/make-platformer-scene.py && tools/assets/make-platformer-level.py

The maps are re-saved by the map editor (tiled, headless) when it is installed, so the files stay
the editor's own; positions below are world units (the maps' lower left corners sit at ORIGIN).
"""

import copy
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ASSETS = os.path.join(ROOT, "assets")
ART = "sprites/platformer/level/"

scene_script = importlib.util.spec_from_file_location("platformer_scene", os.path.join(ROOT, "tools", "assets", "make-platformer-scene.py"))
base = importlib.util.module_from_spec(scene_script)
scene_script.loader.exec_module(base)

ORIGIN = base.MAP_ORIGIN
UNITS = base.UNITS_PER_TILE
PX = 64  # map pixels per tile
GROUND_LAYER = base.GROUND_LAYER
HERO_LAYER = base.HERO_LAYER
MONSTER_LAYER = 9
# The hero's weapon has a layer of its own: signs and pick-ups react to the hero's layer (11), and a
# swing that leaves a sign's area must not close it.
WEAPON_LAYER = 12


def write_json(rel, doc):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


def sprite(path, size, order=2, color=None):
    c = {"type": "SpriteRenderer", "sprite": ART + path + ".png", "size": list(size), "sortingOrder": order}
    if color:
        c["color"] = color
    return c


def box(size, trigger=False, offset=(0, 0), friction=None):
    c = {"type": "BoxCollider2D", "size": list(size), "isTrigger": trigger}
    if offset != (0, 0):
        c["offset"] = list(offset)
    if friction is not None:
        c["friction"] = friction
    return c


def text(t, size=4, color="#1b2430", order=12):
    return {"type": "TextMesh", "text": t, "fontSize": size, "color": color, "sortingOrder": order}


# --- templates -------------------------------------------------------------------------------------

def templates():
    # The flying monster, drawn at scale 3 (its facing is the sign of x): every child size below is
    # a third of its size in the world.
    write_json("templates/platformer/Bat.json", {
        "_": "A flying monster: holds, patrols around its home point, chases the hero inside its detection area and attacks; its weapon-hit receiver and detection area are children of their own. Beaten (life 0 or less), it falls and fades, its bar goes and it leaves a gem.",
        "name": "Bat", "tag": "guaiwu", "layer": MONSTER_LAYER, "scale": [3, 3, 1],
        "components": [
            {"type": "Rigidbody2D", "gravityScale": 0, "freezeRotation": True, "drag": 6},
            {"type": "CircleCollider2D", "radius": 0.14, "isTrigger": True},
            {"type": "Animator", "controller": "anim/bat.json"},
            {"type": "FeixingGuaiwu", "life": 30, "lifeMax": 30, "atk": 0.15, "speed": 0.06, "gangti": "Bat", "an": "Bat"},
            {"type": "GuaiwuAn", "an": "Bat", "guaiwu": "Bat"},
            {"type": "XueTiaoKongzhi", "xuetiao": "platformer/HealthBar", "xiaozhunX": 0, "xiaozhunY": -75},
            {"type": "AudioSource", "clip": "sounds/defeat.wav", "volume": 0.8},
            {"type": "GuaiwuJibai", "guaiwu": "Bat", "xuetiao": "Bat", "yinxiao": "Bat", "jizhong": "Bat/Body",
             "diaoluo": "platformer/Gem", "xiaoshiTime": 1}],
        "children": [
            {"name": "Body", "components": [sprite("bat-fly0", (0.42, 0.42), 6),
                                            {"type": "AudioSource", "clip": "sounds/hit.wav", "volume": 0.6}]},
            {"name": "Detect", "layer": MONSTER_LAYER,
             "components": [{"type": "CircleCollider2D", "radius": 1.25, "isTrigger": True},
                            {"type": "GuaiwuJiance", "mubiao": "Player", "binding": "Bat"}]},
            {"name": "HitArea", "layer": MONSTER_LAYER,
             "components": [box((0.32, 0.32), True), {"type": "GuaiwuShouji", "guaiwu": "Bat", "xuetiao": "Bat", "juli": 5}]},
        ]})
    write_json("templates/platformer/HealthBar.json", {
        "_": "A health bar on a canvas: a dark frame and the red fill that shows the life fraction.",
        "name": "HealthBar",
        "components": [{"type": "RectTransform", "sizeDelta": [132, 20]},
                       {"type": "Image", "sprite": "shape:roundbox", "color": "#1b2430d0", "raycastTarget": False},
                       {"type": "XuetiaoManager", "xuetiao": "HealthBar/Fill"}],
        "children": [{"name": "Fill", "components": [
            {"type": "RectTransform", "sizeDelta": [124, 12]},
            {"type": "Image", "color": "#e2413b", "raycastTarget": False}]}]})
    write_json("templates/platformer/HeroBar.json", {
        "_": "The hero's health bar: green, a little wider than a monster's.",
        "name": "HeroBar",
        "components": [{"type": "RectTransform", "sizeDelta": [150, 22]},
                       {"type": "Image", "sprite": "shape:roundbox", "color": "#1b2430d0", "raycastTarget": False},
                       {"type": "XuetiaoManager", "xuetiao": "HeroBar/Fill"}],
        "children": [{"name": "Fill", "components": [
            {"type": "RectTransform", "sizeDelta": [142, 14]},
            {"type": "Image", "color": "#46d160", "raycastTarget": False}]}]})
    write_json("templates/platformer/BarCanvas.json", {
        "_": "The canvas that the monsters' health bars are copied under (placed in the map; monsters name it).",
        "name": "BarCanvas",
        "components": [{"type": "Canvas", "sortingOrder": -1}, {"type": "RectTransform", "sizeDelta": [1920, 1080]}]})
    write_json("templates/platformer/Checkpoint.json", {
        "_": "A checkpoint: touching it stores its index (suoyin, set per map object) in the save file.",
        "name": "Checkpoint",
        "components": [box((1, 2.4), True, (0, 1.2)), {"type": "Cundang", "suoyin": 0}],
        "children": [{"name": "Flag", "position": [0, 1, 0], "components": [sprite("flag-on", (1, 2), 1)]}]})
    write_json("templates/platformer/Platform.json", {
        "_": "A moving platform: slides along its x between Xweizhi and XweizhiEnd, carrying what stands on it.",
        "name": "Platform", "tag": "pingtai", "layer": GROUND_LAYER,
        "components": [{"type": "Rigidbody2D", "bodyType": 1}, box((2, 0.5), friction=5),
                       sprite("platform", (2, 0.5), 1), {"type": "PingTaiMove", "Xweizhi": 0, "XweizhiEnd": 0, "yundongTime": 3}]})
    write_json("templates/platformer/Spring.json", {
        "_": "A bounce box: throws the hero up and recovers for huifuTime seconds. It starts ready, showing its on picture.",
        "name": "Spring",
        "components": [box((1, 0.6), True, (0, 0.3)), sprite("spring-on", (1, 1), 1),
                       {"type": "TansheBox", "huifuTime": 2, "tu": "Spring", "on": ART + "spring-on.png",
                        "off": ART + "spring-off.png", "tanshe": "Spring", "chufadian": "Spring/Ready", "jumpF": 16}],
        "children": [{"name": "Ready", "position": [0, 0, 0], "components": [sprite("spring-on", (1, 1), 2)]}]})
    write_json("templates/platformer/Crate.json", {
        "_": "A crate held in the air until a switch releases it (gravity 0 until then).",
        "name": "Crate", "layer": GROUND_LAYER,
        "components": [{"type": "Rigidbody2D", "gravityScale": 0, "freezeRotation": True, "mass": 3},
                       box((1, 1)), sprite("crate", (1, 1), 1)]})
    write_json("templates/platformer/Switch.json", {
        "_": "A one-shot switch: the hero's first touch flips it and drops its crate (the map object names the crate).",
        "name": "Switch",
        "components": [box((1, 1), True, (0, 0.5)), sprite("switch-off", (1, 1), 1),
                       {"type": "KaiguanManager", "img": "Switch", "tu": ART + "switch-on.png"}]})
    write_json("templates/platformer/Sign.json", {
        "_": "A talking sign: E shows its lines one by one while the hero stands by it.",
        "name": "Sign",
        "components": [box((2.4, 2), True, (0, 1)),
                       {"type": "DuihuaDialogContorl", "duihua": "Sign/Box/Line", "duihuak": "Sign/Box", "e": "Sign/Prompt",
                        "duihuaList": ["…"], "layer": HERO_LAYER}],
        "children": [
            {"name": "Art", "position": [0, 0.6, 0], "components": [sprite("sign", (1.2, 1.2), 1)]},
            {"name": "Prompt", "active": False, "position": [0, 1.7, 0], "components": [
                {"type": "SpriteRenderer", "sprite": "sprites/platformer/ui/key.png", "size": [0.6, 0.6], "sortingOrder": 11},
                text("E", 4, "#ffffff", 12)]},
            {"name": "Box", "active": False, "position": [1.6, 2.6, 0], "components": [sprite("bubble", (4.4, 1.65), 11)],
             "children": [{"name": "Line", "position": [0, 0.15, 0], "components": [text("", 3)]}]},
        ]})
    write_json("templates/platformer/Gem.json", {
        "_": "A pick-up: gone when anything on layer 11 (the hero) touches it.",
        "name": "Gem",
        "components": [{"type": "CircleCollider2D", "radius": 0.3, "isTrigger": True}, sprite("gem", (0.6, 0.6), 3),
                       {"type": "HuoquWuContorl"}]})
    write_json("templates/platformer/Picture.json", {
        "_": "A picture that keeps turning by the tilt of its rocking pin.",
        "name": "Picture",
        "components": [{"type": "Baochibuxuanzhuan", "fulei": "Picture/Pin", "xuanzhuantu": "Picture/Art"}],
        "children": [
            {"name": "Pin", "position": [0, 1.1, 0], "components": [sprite("pin", (0.3, 0.3), 3),
                                                                   {"type": "Animator", "controller": "anim/rocking-pin.json"}]},
            {"name": "Art", "components": [sprite("picture", (1.6, 1.6), 2)]}]})
    write_json("templates/platformer/Exit.json", {
        "_": "The level's exit: the next level starts at its first checkpoint.",
        "name": "Exit",
        "components": [box((1.2, 2), True, (0, 1)), sprite("door", (1.2, 2), 1), {"type": "GuanqiaChukou", "suoyin": 0}]})


def controllers():
    frames = lambda names, step: [{"time": round(i * step, 3), "value": ART + n + ".png"} for i, n in enumerate(names)]
    body = lambda keys: {"path": "Body", "property": "sprite", "keys": keys}
    write_json("anim/bat.json", {
        "_": "The flying monster: hold (slow wing beats) then fly; two attacks whose events set and clear isAtk; the hit state \"shouji\", whose events set and clear the hit flag.",
        "parameters": [{"name": "atk1", "type": "trigger"}, {"name": "atk2", "type": "trigger"}, {"name": "shouji", "type": "trigger"}],
        "defaultState": "hold",
        "states": [
            {"name": "hold", "clip": "hold", "transitions": [{"to": "fly", "exitTime": 1}]},
            {"name": "fly", "clip": "fly"},
            {"name": "atk1", "clip": "atk1", "transitions": [{"to": "fly", "exitTime": 1}]},
            {"name": "atk2", "clip": "atk2", "transitions": [{"to": "fly", "exitTime": 1}]},
            {"name": "shouji", "clip": "shouji", "transitions": [{"to": "fly", "exitTime": 1}]}],
        "anyState": [
            {"to": "shouji", "conditions": [{"parameter": "shouji"}], "toSelf": True},
            {"to": "atk1", "conditions": [{"parameter": "atk1"}]},
            {"to": "atk2", "conditions": [{"parameter": "atk2"}]}],
        "clips": {
            "hold": {"length": 1.2, "curves": [body(frames(["bat-fly0", "bat-fly1"] * 2, 0.3))]},
            "fly": {"length": 0.3, "loop": True, "curves": [body(frames(["bat-fly0", "bat-fly1"], 0.15))]},
            "atk1": {"length": 0.36, "curves": [body(frames(["bat-atk0", "bat-atk1", "bat-atk0"], 0.12))],
                     "events": [{"time": 0, "method": "setTrueAtk"}, {"time": 0.36, "method": "setFlaseAtk"}]},
            "atk2": {"length": 0.4, "curves": [body(frames(["bat-atk1", "bat-atk0", "bat-atk1", "bat-atk0"], 0.1)),
                                               {"path": "Body", "property": "localScale", "keys": [
                                                   {"time": 0, "value": [1, 1]}, {"time": 0.2, "value": [1.25, 1.25]},
                                                   {"time": 0.4, "value": [1, 1]}]}],
                     "events": [{"time": 0, "method": "setTrueAtk"}, {"time": 0.4, "method": "setFlaseAtk"}]},
            "shouji": {"length": 0.5, "curves": [body(frames(["bat-hit"], 0.5)),
                                                 {"path": "Body", "property": "color", "keys": [
                                                     {"time": 0, "value": [1, 0.45, 0.45, 1]}, {"time": 0.5, "value": [1, 1, 1, 1]}]}],
                       "events": [{"time": 0, "method": "setTrueShouji"}, {"time": 0.5, "method": "setFlaseShouji"}]}}})
    write_json("anim/rocking-pin.json", {
        "_": "The picture's pin rocks about x and y, so the picture below it keeps turning.",
        "parameters": [],
        "states": [{"name": "rock", "clip": "rock"}],
        "clips": {"rock": {"length": 3, "loop": True, "curves": [{"property": "localRotation", "keys": [
            {"time": 0, "value": [20, 10, 0]}, {"time": 1.5, "value": [-20, -10, 0]}, {"time": 3, "value": [20, 10, 0]}]}]}}})


# --- maps ------------------------------------------------------------------------------------------

class ObjectLayer:
    """Map objects placed by world position; ids continue after the map's own (first_id)."""

    def __init__(self, map_height_tiles, first_id):
        self.height_px = map_height_tiles * PX
        self.next_id = first_id
        self.objects = []

    def add(self, cls, x, y, name="", props=None):
        oid = self.next_id
        self.next_id += 1
        px = (x - ORIGIN[0]) / UNITS * PX
        py = self.height_px - (y - ORIGIN[1]) / UNITS * PX
        o = {"id": oid, "name": name, "type": cls, "x": round(px, 2), "y": round(py, 2), "width": 0, "height": 0,
             "rotation": 0, "visible": True, "point": True}
        if props:
            o["properties"] = props
        self.objects.append(o)
        return oid


def first_free_id(layers):
    """The id after every object of `layers` (group layers included): the objects the map has of its
    own, so that this script's objects get the same ids on every run."""
    ids = [0]
    for l in layers:
        ids += [o["id"] for o in l.get("objects", [])]
        ids.append(first_free_id(l.get("layers", [])) - 1)
    return max(ids) + 1


def prop(name, kind, value):
    return {"name": name, "type": kind, "value": value}


def dead_layer(doc, spans, layer_id):
    cols, rows = doc["width"], doc["height"]
    data = [0] * (cols * rows)
    for x0, x1, y0, y1 in spans:
        for c in range(round((x0 - ORIGIN[0]) / UNITS), round((x1 - ORIGIN[0]) / UNITS)):
            for r in range(round((y0 - ORIGIN[1]) / UNITS), round((y1 - ORIGIN[1]) / UNITS)):
                data[(rows - 1 - r) * cols + c] = base.TILE_IDS["stone"]
    return {"id": layer_id, "name": "Dead", "type": "tilelayer", "x": 0, "y": 0, "width": cols, "height": rows,
            "opacity": 1, "visible": False, "data": data,
            "properties": [prop("solid", "bool", True), prop("trigger", "bool", True), prop("tag", "string", "dead")]}


def resave(path):
    tiled = shutil.which("tiled")
    if not tiled:
        print(f"make-platformer-level.py: no tiled: {os.path.basename(path)} is the script's draft", file=sys.stderr)
        return
    folder = os.path.dirname(path)
    with tempfile.TemporaryDirectory() as tmp:
        for f in ("platformer.tsj", "platformer-tiles.png"):
            shutil.copy(os.path.join(folder, f), tmp)
        draft = os.path.join(tmp, "draft.tmj")
        out = os.path.join(tmp, "out.tmj")
        shutil.copy(path, draft)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        subprocess.run([tiled, "--export-map", "json", draft, out], check=True, env=env)
        shutil.copy(out, path)


def level_objects(layer, bats, signs, gems, springs, platforms, switches, pictures, checkpoints, exit_at):
    bars = layer.add("platformer/BarCanvas", ORIGIN[0], ORIGIN[1], "Bars")
    for i, (x, y, mode) in enumerate(bats):
        props = [prop("XueTiaoKongzhi.canvas", "object", bars)]
        if mode:
            props.append(prop("xingwei", "int", mode))
        layer.add("platformer/Bat", x, y, f"Bat{i}", props)
    for i, (x, lines) in enumerate(signs):
        layer.add("platformer/Sign", x, 0, f"Sign{i}", [prop("duihuaList", "string", json.dumps(lines, ensure_ascii=False))])
    for x, y in gems:
        layer.add("platformer/Gem", x, y, "Gem")
    for x, y in springs:
        layer.add("platformer/Spring", x, y, "Spring")
    for i, (x, y, a, b) in enumerate(platforms):
        layer.add("platformer/Platform", x, y, f"Platform{i}",
                  [prop("Xweizhi", "float", a), prop("XweizhiEnd", "float", b)])
    for i, (x, crate_x, crate_y) in enumerate(switches):
        crate = layer.add("platformer/Crate", crate_x, crate_y, f"Crate{i}")
        layer.add("platformer/Switch", x, 0, f"Switch{i}", [prop("box", "object", crate)])
    for x, y in pictures:
        layer.add("platformer/Picture", x, y, "Picture")
    for i, (x, y) in enumerate(checkpoints):
        layer.add("platformer/Checkpoint", x, y, f"Checkpoint{i}", [prop("suoyin", "int", i)])
    layer.add("platformer/Exit", exit_at[0], exit_at[1], "Exit")


def add_layers(map_rel, dead_spans, place):
    path = os.path.join(ASSETS, map_rel)
    with open(path) as f:
        doc = json.load(f)
    doc["layers"] = [l for l in doc["layers"] if l["name"] not in ("Dead", "Objects")]
    # The ground gives no grip, like the hero's own box: only platforms grip the hero's feet.
    for l in doc["layers"]:
        if l["name"] == "Ground":
            l["properties"] = [p for p in l.get("properties", []) if p["name"] != "friction"] + [prop("friction", "float", 0)]
    next_layer = max(l["id"] for l in doc["layers"]) + 1
    doc["layers"].append(dead_layer(doc, dead_spans, next_layer))
    layer = ObjectLayer(doc["height"], first_free_id(doc["layers"]))
    place(layer)
    # Monsters and platforms read their local positions as world ones (the hero's is one): the
    # layer's copies go to the scene's root.
    doc["layers"].append({"id": next_layer + 1, "name": "Objects", "type": "objectgroup", "x": 0, "y": 0,
                          "opacity": 1, "visible": True, "draworder": "topdown", "objects": layer.objects,
                          "properties": [prop("atSceneRoot", "bool", True)]})
    doc["nextlayerid"] = next_layer + 2
    doc["nextobjectid"] = layer.next_id
    with open(path, "w") as f:
        json.dump(doc, f)
        f.write("\n")
    resave(path)


# --- scenes ----------------------------------------------------------------------------------------

def checkpoint_spots(points):
    return [{"name": f"Spawn{i}", "position": [x, y, 0]} for i, (x, y) in enumerate(points)]


def level_setup(scene, spawns, next_scene, module=None):
    """Adds the level's own objects to a scene written by make-platformer-scene.py."""
    objs = scene["objects"]
    hero = next(o for o in objs if o["name"] == "PlayerSp2")
    canvas = next(o for o in objs if o["name"] == "Canvas")
    # The hero's hurt area (health, contact damage, death zones), its health bar, the weapon's link,
    # and feet with friction so that moving platforms carry it (its body box has none).
    hero["components"] = [c for c in hero["components"] if c["type"] != "XueTiaoKongzhi"]
    hero["components"].append({"type": "XueTiaoKongzhi", "canvas": "Canvas/Bars", "xuetiao": "platformer/HeroBar",
                               "xiaozhunX": 0, "xiaozhunY": -150})
    hero["children"] = [c for c in hero["children"] if c["name"] not in ("Hurt", "Feet")]
    hero["children"].append({"name": "Hurt", "layer": HERO_LAYER, "components": [
        box((0.5, 0.9), True, (0, 0.5)),
        {"type": "PlayerJibenManager", "xuetiao": "PlayerSp2"},
        {"type": "PlayerDeadManager"}]})
    # The feet reach a hair below the body's box, so that they, not the frictionless box, carry the
    # hero's weight (with both on one plane Box2D may load the box alone).
    hero["children"].append({"name": "Feet", "layer": HERO_LAYER, "components": [box((0.5, 0.06), False, (0, 0.02), friction=5)]})
    for child in hero["children"]:
        if child["name"] == "Weapon":
            child["layer"] = WEAPON_LAYER
            child["components"] = [c for c in child["components"] if c["type"] != "WepenManager"]
            child["components"].append({"type": "WepenManager", "jibenMsg": "PlayerSp2/Hurt"})
    hero_sounds(hero)
    objs[:] = [o for o in objs if not o["name"].startswith("Spawn") and o["name"] not in ("Checkpoints", "Replay", "Module", "Lift", "Bridge")]
    objs.extend(checkpoint_spots(spawns))
    objs.append({"name": "Checkpoints", "components": [
        {"type": "CundangGuanli", "player": "PlayerSp2", "cundangList": [f"Spawn{i}" for i in range(len(spawns))]}]})
    objs.append({"name": "Replay", "components": [{"type": "CundangManager", "changjingName": next_scene, "v2": [0, 0, 0]}]})
    if module:
        objs.extend(module)
    canvas["children"] = [c for c in canvas["children"] if c["name"] not in ("Bars", "KeyE", "KeyUp", "KeyDown", "KeyLeft", "KeyRight", "Respawn")]
    canvas["children"].insert(0, {"name": "Bars", "components": [base.rect((0.5, 0.5), (0, 0), (1920, 1080))]})
    # Beside J in landscape; upright, where the pad takes the bottom-left, above Z.
    canvas["children"].append(base.portrait(base.key_button("KeyE", "E", "对话", (1, 0), (-640, 150), 130), (1, 0), (-420, 600), (130, 130)))
    # The arrows drive the control module: where there is one, a phone player needs them.
    for name, key, arrow, caption, pos in [] if not module else (
            # A cross of touch-sized keys whose corners meet, clear of C below and the zoom keys above.
            ("KeyUp", "Up", "↑", "上", (-260, -280)), ("KeyDown", "Down", "↓", "下", (-260, -520)),
            # Left and right are wider, outwards, for their longer captions ("Izquierda").
            ("KeyLeft", "Left", "←", "左", (-395, -400)), ("KeyRight", "Right", "→", "右", (-125, -400))):
        button = base.key_button(name, key, caption, (1, 1), pos, 120, 150 if name in ("KeyLeft", "KeyRight") else None)
        # An arrow instead of the key's name, which does not fit a small button.
        button["children"][0]["components"][1]["text"] = arrow
        canvas["children"].append(button)
    canvas["children"].append(respawn_notice())
    return scene


# The hero's sounds, each on an object the hero already has (a reference names an object's first
# source; new children would move the objects of the checked-in recorded play): the jump on the hero,
# the swing on the weapon, the hurt on the hurt area, the pick-up on the body's picture, the
# checkpoint on the feet.
HERO_SOUNDS = {"": ("jump", 0.7), "Weapon": ("swing", 0.7), "Hurt": ("hurt", 0.7), "Body": ("pickup", 0.6),
               "Feet": ("checkpoint", 0.6)}


def hero_sounds(hero):
    """Jump and swings from the animator's states, hurt, pick-up and checkpoint from the hero's own
    behaviour (a strike on a monster is the monster's sound)."""
    ours = ("AudioSource", "DonghuaYinxiao", "PlayerYinxiao")
    for child in [hero] + hero["children"]:
        name = "" if child is hero else child["name"]
        if name in HERO_SOUNDS:
            clip, volume = HERO_SOUNDS[name]
            child["components"] = [c for c in child["components"] if c["type"] not in ours]
            child["components"].append({"type": "AudioSource", "clip": f"sounds/{clip}.wav", "volume": volume})
    path = lambda name: "PlayerSp2/" + name if name else "PlayerSp2"
    swing = path("Weapon")
    hero["components"] += [
        {"type": "DonghuaYinxiao", "animator": "PlayerSp2", "states": ["jump", "atk1", "atk2", "atk3"],
         "sounds": ["PlayerSp2", swing, swing, swing]},
        {"type": "PlayerYinxiao", "jiben": "PlayerSp2/Hurt", "shoushang": path("Hurt"), "shiqu": path("Body"),
         "cundian": path("Feet")}]


def respawn_notice():
    """How the level opens, after a death too: a fade from black, the checkpoint's line, a sound.
    Drawn over everything; it takes no presses, so the pad works from the first frame."""
    stretch = {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    return {"name": "Respawn", "components": [
        dict(stretch), {"type": "AudioSource", "clip": "sounds/respawn.wav", "volume": 0.8},
        {"type": "ChongshengTishi", "mengban": "Canvas/Respawn/Fade", "wenzi": "Canvas/Respawn/Line",
         "wenziZu": "Canvas/Respawn/Line", "yinxiao": "Canvas/Respawn"}],
        "children": [
            {"name": "Fade", "components": [dict(stretch), {"type": "Image", "color": "#0b0f18", "raycastTarget": False},
                                            {"type": "CanvasGroup", "alpha": 1, "blocksRaycasts": False}]},
            # Upright, below the hint and the arrow keys of the top-right corner.
            base.portrait({"name": "Line", "components": [
                base.rect((0.5, 1), (0, -240), (900, 110)),
                {"type": "Text", "text": "", "fontSize": 64, "color": "#ffe08a", "alignment": "MiddleCenter", "raycastTarget": False},
                {"type": "CanvasGroup", "alpha": 1, "blocksRaycasts": False}]}, (0.5, 1), (0, -700), (900, 110))]}


def module_objects(x, lift, bridge):
    """A control module at x on the ground; the arrows raise and lower the lift and slide the bridge."""
    block = lambda name, at, size: {
        "name": name, "tag": "pingtai", "layer": GROUND_LAYER, "position": [at[0], at[1], 0],
        "components": [{"type": "Rigidbody2D", "bodyType": 1}, box(size, friction=1),
                       sprite("platform", size, 1)]}
    return [
        block("Lift", lift, (2, 0.5)),
        block("Bridge", bridge, (3, 0.5)),
        {"name": "Module", "position": [x, 0, 0], "components": [
            box((1.6, 1.2), True, (0, 0.6)), sprite("button-off", (1.2, 0.6), 1),
            {"type": "KongzhiMokuai", "upList": ["Lift"], "downList": ["Lift"], "leftList": ["Bridge"], "rightList": ["Bridge"],
             "speed": 0.05, "anniu": "Module", "anOn": ART + "button-on.png", "anOff": ART + "button-off.png"}],
         "children": [{"name": "Arrows", "position": [0, 1.4, 0], "components": [sprite("arrows", (0.8, 0.8), 2)]}]},
    ]


SIGN1 = ["你好，勇士！前面有蝙蝠。", "J 攻击，连按三次是连击。", "Jump the pits — or ride the platform."]
SIGN2 = ["这是开关：碰一下，箱子就会掉下来。", "The box makes a step to the ledge."]
SIGN3 = ["站在按钮上，用方向键移动平台。", "Up and Down move the lift."]


def platformer():
    # Along the first level (see make-platformer-scene.py's blocks): a sign and gems at the start,
    # a spring, the first bat, a platform over the first pit, the switch and its crate, more bats
    # on the ledges and under the ceiling, a platform over the second pit, the picture, the control
    # module, and the exit.
    add_layers("maps/platformer.tmj", [(20, 23, -2.5, -1.5), (58, 61, -2.5, -1.5)], lambda layer: level_objects(
        layer,
        bats=[(14, 1.2, 0), (32, 3.5, 0), (40, 1.5, 0), (51, 4, 1)],
        signs=[(5.5, SIGN1), (16, SIGN2), (66, SIGN3)],
        gems=[(7.5, 0.6), (8.2, 0.6), (8.9, 0.6), (29, 3.3), (34.5, 5.3), (51, 2), (52, 2)],
        springs=[(10.5, 0)],
        platforms=[(21.5, 3.75, 17.5, 25.5), (59.5, 4.25, 56, 63)],
        switches=[(18, 29, 5.5)],
        pictures=[(46.5, 4.2)],
        checkpoints=[(-3, 0), (25, 0), (63, 0)],
        exit_at=(80.6, 0)))
    with open(base.OUT) as f:
        scene = json.load(f)
    level_setup(scene, [(0, 0), (25, 0), (63, 0)], "platformer2", module_objects(69, (72.5, 2.75), (76, 4.5)))
    with open(base.OUT, "w") as f:
        json.dump(scene, f, ensure_ascii=False, indent=1)
        f.write("\n")


# The second level: a short one with two pits, one of them crossed on a moving platform.
BLOCKS2 = [
    ("WallLeft", -14, -12, 10, -3, "stone"),
    ("Ground1", -12, 14, 0, -3, "ground"),
    ("Pit1", 14, 19, -2.5, -3.5, "stone"),
    ("Ground2", 19, 34, 0, -3, "ground"),
    ("Ledge", 24, 29, 3, 2.5, "platform"),
    ("Pit2", 34, 37, -2.5, -3.5, "stone"),
    ("Ground3", 37, 56, 0, -3, "ground"),
    ("WallRight", 56, 58, 10, -3, "stone"),
]


def platformer2():
    saved = base.BLOCKS, base.MAP, base.MAP_SIZE
    base.BLOCKS = BLOCKS2
    base.MAP = os.path.join(ASSETS, "maps", "platformer2.tmj")
    base.MAP_SIZE = (144, 30)
    try:
        base.write_map()
        add_layers("maps/platformer2.tmj", [(14, 19, -2.5, -1.5), (34, 37, -2.5, -1.5)], lambda layer: level_objects(
            layer,
            bats=[(9, 1.2, 0), (27, 4.5, 1), (44, 1.5, 0)],
            signs=[(3, ["第二关！", "Level two: the checkpoints here are new ones."])],
            gems=[(6, 0.6), (7, 0.6), (26, 3.8), (27, 3.8)],
            springs=[(22, 0)],
            platforms=[(15, -0.255, 15, 18)],
            switches=[(40, 46, 4)],
            pictures=[(31, 4)],
            checkpoints=[(0, 0), (21, 0)],
            exit_at=(53, 0)))
        scene = base.scene()
        for o in scene["objects"]:
            if o["name"] == "Level":
                o["components"][0]["map"] = "maps/platformer2.tmj"
        scene["_"] = "The platformer's second level. Written by tools/assets/make-platformer-level.py."
        level_setup(scene, [(0, 0), (21, 0)], "platformer")
        write_json("scenes/platformer2.json", scene)
    finally:
        base.BLOCKS, base.MAP, base.MAP_SIZE = saved


def main():
    templates()
    controllers()
    if "--second-only" not in sys.argv:
        platformer()
    platformer2()


if __name__ == "__main__":
    main()
