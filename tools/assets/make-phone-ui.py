#!/usr/bin/env python3
"""Writes the app's own screens: the games list (assets/scenes/games.json, with its settings layer)
and the pause layer that every game scene holds (assets/templates/ui/PauseLayer.json).

Both canvases expand (screenMatchMode "Expand"): the reference rectangle is always whole on
screen and what hangs from an edge or corner stays there on longer screens. The pause layer's
reference is a square of 1080, so its controls keep the size they have on a 1080-pixel-wide phone
in either orientation. The games list reflows on a landscape window: its canvas takes the transposed
reference there (LandscapeCanvas) and its tiles, demos and settings their landscape places
(LandscapeRect), so controls keep the size they have on the phone held upright. Texts come from
the text table (labels named "I18n_<key>"); the pictures of the tiles are drawn by
tools/assets/make-game-tiles.sh. Run: python3 tools/assets/make-phone-ui.py
"""
import json
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SAFE = 36  # margin of the safe area from the screen's edges, reference pixels

WHITE = "#ffffff"
PANEL = "#24304a"
BUTTON = "#3f6fd1"
GREEN = "#3fa34d"
RED = "#c0504d"
GREY = "#56607a"


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, anchor_max=None):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
            "pivot": list(pivot or anchor), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}


def label(key, size, font, pos=(0, 0), color=WHITE, align="MiddleCenter", anchor=(0.5, 0.5), name=None):
    return {"name": name or "I18n_" + key, "components": [
        rect(anchor, pos, size, pivot=(0.5, 0.5)),
        {"type": "Text", "text": key, "fontSize": font, "color": color, "alignment": align,
         "raycastTarget": False}]}


def button(name, anchor, pos, size, color, on_click, children=(), pivot=None, shield=False, sprite="shape:roundbox"):
    comps = [rect(anchor, pos, size, pivot=pivot),
             {"type": "Image", "sprite": sprite, "color": color},
             {"type": "Button", "onClick": on_click}]
    if shield:
        comps.append({"type": "PointerShield"})
    return {"name": name, "components": comps, "children": list(children)}


def landscape(obj, pos, size, anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), font=0):
    """Gives a UI element its rectangle (and font size) on a landscape window (LandscapeRect)."""
    c = {"type": "LandscapeRect", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
         "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if font:
        c["fontSize"] = font
    obj["components"].append(c)
    return obj


def call(target, component, method, argument=None):
    b = {"target": target, "component": component, "method": method}
    if argument is not None:
        b["argument"] = argument
    return b


def write(path, doc):
    path.write_text(json.dumps(doc, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


# --- the pause layer ---------------------------------------------------------------------------

def pause_template():
    me = "PauseLayer"
    bar = lambda x: {"name": "Bar", "components": [rect((0.5, 0.5), (x, 0), (18, 56)),
                                                    {"type": "Image", "color": WHITE, "raycastTarget": False}]}
    pause_button = button("PauseButton", (1, 1), (-SAFE, -SAFE), (120, 120), [0.1, 0.12, 0.2, 0.55],
                          [call(me, "PauseLayer", "Pause")], [bar(-16), bar(16)], shield=True)
    mask = {"name": "Mask", "active": False, "components": [
        stretch(), {"type": "Image", "color": [0, 0, 0, 0]}, {"type": "PointerShield"}]}
    rows = [("Resume", GREEN, "Resume"), ("Restart", BUTTON, "Restart"), ("Back", GREY, "Back")]
    buttons = [button(key + "Button", (0.5, 0.5), (0, 130 - 170 * i), (560, 140), color,
                      [call(me, "PauseLayer", method)], [label(key, (540, 130), 52)])
               for i, (key, color, method) in enumerate(rows)]
    panel = {"name": "Panel", "active": False, "components": [
        rect((0.5, 0.5), (0, 0), (700, 860)), {"type": "Image", "sprite": "shape:roundbox", "color": PANEL},
        {"type": "PointerShield"}],
        "children": [label("Paused", (640, 120), 60, pos=(0, 320))] + buttons}
    # Shown while the window's orientation is not the scene's (a landscape game on a portrait phone).
    # On a landscape window (a portrait game) it stands in the free band left of the playfield,
    # clear of the game's own top row (a net error, a score) and of a results panel.
    turn_label = landscape(label("TurnPhone", (860, 140), 44), (0, 0), (320, 270))
    turn = landscape({"name": "TurnHint", "active": False, "components": [
        rect((0.5, 1), (0, -200), (900, 150), pivot=(0.5, 1)),
        {"type": "Image", "sprite": "shape:roundbox", "color": [0.1, 0.12, 0.2, 0.85], "raycastTarget": False}],
        "children": [turn_label]}, (SAFE, 0), (360, 300), anchor=(0, 0.5), pivot=(0, 0.5))
    return {"name": me, "components": [
        {"type": "Canvas", "referenceResolution": [1080, 1080], "screenMatchMode": "Expand", "sortingOrder": 900},
        {"type": "PauseLayer", "layerType": "Scale", "isSuspend": True, "mask": me + "/Mask",
         "activeLayer": me + "/Panel", "turnHint": me + "/TurnHint"}],
        "children": [pause_button, turn, mask, panel]}


# --- the games list ----------------------------------------------------------------------------

GAMES = [  # (picture, scene, text key)
    ("boxdrop", "start", "GameBoxDrop"),
    ("platformer", "platformer", "GamePlatformer"),
    ("rooms", "rooms", "GameRooms"),
    ("rhythm", "rhythm", "GameRhythm"),
    ("topdown", "topdown", "GameTopdown"),
    ("online", "online", "GameOnline"),
]
DEMOS = [("ui", "ui", "DemoUi"), ("net", "net", "DemoNet"), ("animdemo", "animdemo", "DemoAnim")]
# The languages ChangeLanguage offers, by its index (3/6 and 4/7 are the same language: one each).
LANGUAGES = [(0, "LangEnglish"), (8, "LangChinese"), (2, "LangArabic"), (1, "LangTurkish"),
             (3, "LangPortuguese"), (4, "LangSpanish"), (5, "LangFrench"), (9, "LangItalian"),
             (10, "LangIndonesian"), (11, "LangThai")]


def games_scene():
    shell = "Canvas"
    tiles = []
    tile_w, tile_h = 490, 400
    for i, (pic, scene, key) in enumerate(GAMES):
        col, row = i % 2, i // 2
        x = -255 + col * 510
        y = 560 - row * 440
        tile = button("Tile_" + pic, (0.5, 0.5), (x, y), (tile_w, tile_h), [0.16, 0.21, 0.33, 1],
                            [call(shell, "PhoneShell", "OpenScene", scene)], [
            {"name": "Picture", "components": [rect((0.5, 1), (0, -20), (190, 190), pivot=(0.5, 1)),
                                               {"type": "Image", "sprite": "sprites/games/%s.png" % pic,
                                                "raycastTarget": False}]},
            label(key, (460, 64), 44, pos=(0, -45), color="#ffd25a"),
            label(key + "How", (460, 104), 30, pos=(0, -140), color="#d8def0")])
        # Landscape: three columns of two rows.
        tiles.append(landscape(tile, (-490 + (i % 3) * 490, 215 - (i // 3) * 430), (470, tile_h)))
    demos = []
    for i, (pic, scene, key) in enumerate(DEMOS):
        demos.append(landscape(button("Demo_" + pic, (0.5, 0), (-340 + i * 340, 200), (320, 150), [0.2, 0.24, 0.34, 1],
                            [call(shell, "PhoneShell", "OpenScene", scene)], [
            {"name": "Picture", "components": [rect((0, 0.5), (16, 0), (110, 110), pivot=(0, 0.5)),
                                               {"type": "Image", "sprite": "sprites/games/%s.png" % pic,
                                                "raycastTarget": False}]},
            label(key, (180, 130), 34, pos=(60, 0))], pivot=(0.5, 0)),
            # Landscape: a column right of the tiles.
            (764, 110 - i * 180), (320, 150)))
    top = [
        button("BackButton", (0, 1), (SAFE, -SAFE), (240, 120), GREY, [call(shell, "PhoneShell", "Back")],
               [label("Back", (220, 110), 44)], pivot=(0, 1)),
        label("Games", (460, 120), 64, pos=(0, -SAFE - 60), anchor=(0.5, 1), color="#ffd25a"),
        button("SettingsButton", (1, 1), (-SAFE, -SAFE), (120, 120), GREY,
               [call("Canvas/Settings", "SettingsLayer", "OpenLayer")], [
            {"name": "Picture", "components": [rect((0.5, 0.5), (0, 0), (96, 96)),
                                               {"type": "Image", "sprite": "sprites/games/settings.png",
                                                "raycastTarget": False}]}], pivot=(1, 1)),
        landscape(label("Demos", (600, 60), 34, pos=(0, 390), anchor=(0.5, 0), color="#b8c2d8"),
                  (764, 240), (320, 60)),
    ]
    settings = settings_layer("Canvas/Settings")
    canvas = {"name": "Canvas", "components": [
        {"type": "Canvas", "screenMatchMode": "Expand"},
        {"type": "LandscapeCanvas", "referenceResolution": [1080 * 16 // 9, 1080]},
        # With backScene set the shell never opens its layer: its panel is the list itself.
        {"type": "PhoneShell", "backScene": "start", "activeLayer": "Canvas/Tiles"}],
        "children": top + [landscape({"name": "Tiles", "components": [rect((0.5, 0.5), (0, 0), (1080, 1320))],
                                      "children": tiles}, (-170, -56), (1450, 830)),
                           {"name": "Demos", "components": [stretch()], "children": demos},
                           settings]}
    return {"_": "The games list: a tile per game and a row of demos, the way back to the title menu and "
                 "the settings. Written by tools/assets/make-phone-ui.py.",
            "settings": {"referenceResolution": [1080, 1920]},
            "objects": [
                {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
                 "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#1d2b44"}]},
                canvas]}


def settings_layer(path):
    lang_buttons = []
    for i, (index, key) in enumerate(LANGUAGES):
        col, row = i % 2, i // 2
        lang_buttons.append(landscape(
            button("Lang_%d" % index, (0.5, 0.5), (-205 + col * 410, 330 - row * 130), (390, 116),
                   BUTTON, [call(path, "SettingsLayer", "SetLanguage", index)], [label(key, (370, 110), 40)]),
            (-620 + col * 410, 180 - row * 130), (390, 116)))
    sound = [
        label("Sound", (300, 110), 42, pos=(-230, -360), align="MiddleLeft"),
        button("SoundToggle", (0.5, 0.5), (150, -360), (300, 116), GREEN,
               [call(path, "SettingsLayer", "ToggleSound")], [label("SoundOn", (290, 110), 40, name="State")]),
        label("Volume", (300, 110), 42, pos=(-230, -500), align="MiddleLeft"),
        button("VolumeDown", (0.5, 0.5), (0, -500), (116, 116), GREY,
               [call(path, "SettingsLayer", "VolumeDown")], [label("", (110, 110), 56, name="Minus")]),
        label("", (160, 110), 40, pos=(140, -500), name="VolumeValue"),
        button("VolumeUp", (0.5, 0.5), (280, -500), (116, 116), GREY,
               [call(path, "SettingsLayer", "VolumeUp")], [label("", (110, 110), 56, name="Plus")]),
    ]
    # Landscape: the sound rows right of the languages, at the height of their first rows.
    for item, x, y in zip(sound, (290, 660, 290, 510, 650, 790), (180, 180, 40, 40, 40, 40)):
        landscape(item, (x, y), item["components"][0]["sizeDelta"])
    sound[4]["components"][1]["text"] = "100%"
    sound[3]["children"][0]["components"][1]["text"] = "−"
    sound[5]["children"][0]["components"][1]["text"] = "+"
    close = landscape(button("CloseButton", (0.5, 0.5), (0, -660), (400, 116), RED,
                             [call(path, "SettingsLayer", "CloseLayer")], [label("Close", (380, 110), 44)]),
                      (510, -340), (400, 116))
    panel = landscape({"name": "Panel", "active": False, "components": [
        rect((0.5, 0.5), (0, 0), (960, 1560)), {"type": "Image", "sprite": "shape:roundbox", "color": PANEL}],
        "children": [landscape(label("Settings", (800, 110), 60, pos=(0, 680)), (0, 395), (800, 110)),
                     landscape(label("Language", (800, 80), 40, pos=(0, 440), color="#b8c2d8"), (-415, 290), (800, 80))]
                    + lang_buttons + sound + [close]}, (0, 0), (1800, 960))
    mask = {"name": "Mask", "active": False, "components": [stretch(), {"type": "Image", "color": [0, 0, 0, 0]}]}
    return {"name": "Settings", "components": [
        stretch(),
        {"type": "SettingsLayer", "layerType": "Scale", "mask": path + "/Mask", "activeLayer": path + "/Panel",
         "soundLabel": path + "/Panel/SoundToggle/State", "volumeLabel": path + "/Panel/VolumeValue"}],
        "children": [mask, panel]}


if __name__ == "__main__":
    write(ROOT / "assets/templates/ui/PauseLayer.json", pause_template())
    write(ROOT / "assets/scenes/games.json", games_scene())
