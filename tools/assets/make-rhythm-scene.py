#!/usr/bin/env python3
"""Writes the rhythm scene assets/scenes/rhythm.json and its chart.

The chart is written as beats of the music (tools/assets/make-rhythm-music.py: 120 beats a minute, the
first downbeat 1.25 s in) and turned into the spawner's data: each note must reach its lane's end
point on its beat, so it spawns earlier by the time its speed needs to close most of the lane
(notes close speed/60 of the remaining distance a tick). Gaps are ticks of 1/60 s: a gap of n is
n + 1 ticks. Run: python3 tools/assets/make-rhythm-scene.py
"""
import json
import math
from pathlib import Path

TICKS_PER_BEAT = 30          # 120 beats a minute at 60 ticks a second
FIRST_BEAT_TICK = 150        # 2.5 s
LANE_X = [-450 + 150 * i for i in range(7)]
# On a landscape window the canvas is scaled to the window's height, so the lanes spread wider there
# and the keys grow to a thumb's size; the lanes keep their length (the chart's timing is measured
# along it). The field stands FIELD_SHIFT right of the middle there, so that the hint to turn the
# phone, in the band left of it for the first seconds, covers no lane even on a 4:3 tablet.
FIELD_SHIFT = 210
LANE_X_LANDSCAPE = [FIELD_SHIFT - 660 + 220 * i for i in range(7)]
KEY_LANDSCAPE = 204          # over 44 CSS pixels (196 here) at the scale of a phone held sideways
START_Y, END_Y = 690, -620
LETTERS = ["Q", "W", "E", "R", "J", "K", "L"]
ARRIVE = 60                  # "arrived": within this many pixels of the end point


def travel_ticks(speed):
    """Ticks a note of `speed` needs to come within ARRIVE of its end point."""
    return math.ceil(math.log(ARRIVE / (START_Y - END_Y)) / math.log(1 - speed / 60))


# (beat, lane letter, speed): twelve bars, slow then faster notes, runs over all seven lanes.
chart = []
sections = [("QWERJKL", 2.0), ("LKJREWQ", 2.5), ("QERKWJL", 3.0), ("JKLQWER", 3.5),
            ("QWQWERER", 3.0), ("JKJKLKLK", 2.5)]
beat = 0.0
for pattern, speed in sections:
    for i, letter in enumerate(pattern):
        chart.append((beat, letter, speed))
        beat += 1.0 if len(pattern) == 7 else 0.5
    beat = math.ceil(beat)
# A closing run of chords in eighths, alternating speeds.
for i, letter in enumerate("QJWKELRJQLWKEJ"):
    chart.append((beat + i * 0.5, letter, 2.0 if i % 2 else 4.0))
beat = chart[-1][0] + 1
for letter in "RJKL":
    chart.append((beat, letter, 3.0))
    beat += 1
for letter in "LKJRQW":
    chart.append((beat, letter, 2.5))
    beat += 0.5

spawns = []
hits = []
for beat, letter, speed in chart:
    hit_tick = FIRST_BEAT_TICK + round(beat * TICKS_PER_BEAT)
    spawns.append((hit_tick - travel_ticks(speed), letter, speed))
    hits.append((hit_tick, letter))
spawns.sort(key=lambda s: s[0])
# Two notes cannot spawn on one tick: later ones move on by a tick.
for i in range(1, len(spawns)):
    if spawns[i][0] <= spawns[i - 1][0]:
        spawns[i] = (spawns[i - 1][0] + 1,) + spawns[i][1:]
assert len(spawns) >= 60, len(spawns)

first = spawns[0][0]
kaichang = first - 1                       # the first note spawns on frame kaichang + 1
gaps = [b[0] - a[0] - 1 for a, b in zip(spawns, spawns[1:])] + [0]
assert kaichang >= 0 and min(gaps) >= 0


def rect(pos, size, anchor=None):
    c = {"type": "RectTransform", "anchoredPosition": pos, "sizeDelta": size}
    return c


def landscape(pos, size, font=0, anchor_min=(0.5, 0.5), anchor_max=(0.5, 0.5)):
    """The element's rectangle (and font size) on a landscape window."""
    c = {"type": "LandscapeRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
         "pivot": [0.5, 0.5], "anchoredPosition": pos, "sizeDelta": size}
    if font:
        c["fontSize"] = font
    return c


# On a landscape window the title and the hint fill the band left of the lanes: stretched across
# the left half of the canvas, less the part of the field left of the middle and a margin at
# either end of the band. The score and the combo stand over the lanes' tops, as upright.
FIELD_LEFT = LANE_X_LANDSCAPE[0] - KEY_LANDSCAPE // 2     # the keys' outer edge, from the middle
FIELD_RIGHT = LANE_X_LANDSCAPE[-1] + KEY_LANDSCAPE // 2
MARGIN = 40


def left_band(y, height, font):
    return landscape([FIELD_LEFT // 2, y], [FIELD_LEFT - 2 * MARGIN, height], font, (0, 0.5), (0.5, 0.5))


def image(color, sprite=None, raycast=False):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    return c


def text(t, size, color=(1, 1, 1, 1), align="MiddleCenter"):
    return {"type": "Text", "text": t, "fontSize": size, "alignment": align, "color": list(color),
            "raycastTarget": False}


def button(name, pos, color, method):
    """A results panel button: its caption is set from the text table by the score keeper."""
    return {"name": name, "components": [
        rect(pos, [380, 130]), image(color, "shape:roundbox", raycast=True),
        {"type": "Button", "onClick": [{"target": "Chart", "component": "YinyouJifen", "method": method}]}],
        "children": [{"name": "Label", "components": [rect([0, 0], [380, 130]), text("", 52)]}]}


# The score, the combo and the hit word above the lanes' ends; the results panel, hidden until the
# chart has run out and every note is hit or missed.
hud = [
    {"name": "Score", "components": [rect([-280, 735], [380, 60]), text("", 40, (1, 0.86, 0.45, 1), "MiddleLeft"),
                                     landscape([(FIELD_LEFT + FIELD_SHIFT) // 2, 865], [FIELD_SHIFT - FIELD_LEFT, 80], 56)]},
    {"name": "Combo", "components": [rect([280, 735], [380, 60]), text("", 40, (0.55, 0.9, 1, 1), "MiddleRight"),
                                     landscape([(FIELD_SHIFT + FIELD_RIGHT) // 2, 865], [FIELD_RIGHT - FIELD_SHIFT, 80], 56)]},
    {"name": "HitWord", "components": [rect([0, -430], [900, 110]), text("", 80, (1, 1, 1, 1)),
                                       landscape([FIELD_SHIFT, -430], [900, 110])]},
]
results = {"name": "Results", "active": False, "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    image([0.02, 0.03, 0.06, 0.72], raycast=True)], "children": [
    # Room for six lines of results in the font with the tallest lines (Arabic).
    {"name": "Panel", "components": [rect([0, 0], [860, 1040]), image([0.16, 0.19, 0.29, 1], "shape:roundbox")], "children": [
        {"name": "Title", "components": [rect([0, 420], [800, 100]), text("", 72, (1, 0.86, 0.45, 1))]},
        {"name": "Lines", "components": [rect([0, 45], [760, 600]), text("", 48)]},
        button("Replay", [-205, -390], [0.25, 0.66, 0.36, 1], "chongwan"),
        button("Back", [205, -390], [0.36, 0.41, 0.56, 1], "fanhui"),
    ]}]}


def landscape_larger(obj, factor):
    """The playfield stays portrait-shaped on a landscape window, where the canvas
    is scaled to the window's height; the results panel and everything on it are `factor` larger there
    (LandscapeRect), so that it reads and takes a finger as it does on a phone held upright."""
    for c in list(obj["components"]):
        if c["type"] == "RectTransform" and "anchoredPosition" in c:
            l = {"type": "LandscapeRect", "anchoredPosition": [round(v * factor) for v in c["anchoredPosition"]],
                 "sizeDelta": [round(v * factor) for v in c["sizeDelta"]]}
            font = next((t["fontSize"] for t in obj["components"] if t["type"] == "Text"), 0)
            if font:
                l["fontSize"] = round(font * factor)
            obj["components"].append(l)
    for child in obj.get("children", []):
        landscape_larger(child, factor)


# Nearly the 16/9 by which the canvas shrinks on a 16:9 window sideways, less a margin to the edges.
landscape_larger(results["children"][0], 1.7)


lane_height = START_Y - END_Y + 160
field_children = []
for i, (x, lx) in enumerate(zip(LANE_X, LANE_X_LANDSCAPE)):
    field_children.append({"name": f"Lane{LETTERS[i]}", "components": [
        rect([x, (START_Y + END_Y) / 2], [132, lane_height]),
        image([0.17, 0.2, 0.3, 1], "shape:roundbox"),
        {"type": "Animator", "controller": "anim/rhythm-lane.json"},
        landscape([lx, (START_Y + END_Y) / 2], [180, lane_height])]})
for i, (x, lx) in enumerate(zip(LANE_X, LANE_X_LANDSCAPE)):
    field_children.append({"name": f"Start{LETTERS[i]}", "components": [
        rect([x, START_Y], [10, 10]), landscape([lx, START_Y], [10, 10])]})
for i, (x, lx) in enumerate(zip(LANE_X, LANE_X_LANDSCAPE)):
    field_children.append({"name": f"End{LETTERS[i]}", "components": [
        rect([x, END_Y], [128, 26]), image([1, 0.78, 0.3, 0.9], "shape:roundbox"), landscape([lx, END_Y], [176, 26])]})
field_children.append({"name": "Notes", "components": [rect([0, 0], [1080, 1920])]})

buttons = []
for i, (x, lx) in enumerate(zip(LANE_X, LANE_X_LANDSCAPE)):
    buttons.append({"name": f"Key{LETTERS[i]}", "components": [
        rect([x, -800], [136, 150]),
        image([0.32, 0.36, 0.5, 1], "shape:roundbox", raycast=True),
        {"type": "KeyButton", "key": LETTERS[i], "pressedColor": "#9fd8ffff"},
        {"type": "PressLook", "tint": False, "pressedScale": 0.9},
        landscape([lx, -800], [KEY_LANDSCAPE, KEY_LANDSCAPE])],
        "children": [{"name": "Label", "components": [rect([0, 0], [136, 150]), text(LETTERS[i], 64),
                                                      landscape([0, 0], [KEY_LANDSCAPE, KEY_LANDSCAPE], 72)]}]})

lane_paths = lambda prefix: [f"Canvas/Field/{prefix}{l}" for l in LETTERS]
scene = {
    "_comment": "The rhythm game: seven lanes on Q W E R J K L with a key button each, and a chart of "
                f"{len(spawns)} notes played with assets/sounds/rhythm.wav. Made by tools/assets/make-rhythm-scene.py.",
    "settings": {"referenceResolution": [1080, 1920]},
    "objects": [
        {"name": "Main Camera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 9.6, "backgroundColor": [0.07, 0.08, 0.13, 1]}]},
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/rhythm.wav", "volume": 0.7, "playOnAwake": True}]},
        {"name": "Canvas", "components": [{"type": "Canvas", "screenMatchMode": "Expand"}, rect([0, 0], [1080, 1920])], "children": [
            {"name": "Title", "components": [rect([0, 880], [760, 90]), text("节奏 · Rhythm", 60),
                                             {"type": "DuoyuWenben", "key": "RhythmTitle"}, left_band(760, 120, 72)]},
            {"name": "Hint", "components": [rect([0, 810], [760, 50]),
                                            text("Q W E R J K L", 34, (0.75, 0.8, 0.92, 1)),
                                            {"type": "DuoyuWenben", "key": "RhythmHint"},
                                            {"type": "InputHint", "touchKey": "RhythmHintTouch"},
                                            left_band(470, 320, 56)]},
            {"name": "Field", "components": [rect([0, 0], [1080, 1920])], "children": field_children},
            {"name": "Buttons", "components": [rect([0, 0], [1080, 1920])], "children": buttons},
        ] + hud + [results]},
        {"name": "HitSound", "components": [{"type": "AudioSource", "clip": "sounds/note.wav", "volume": 0.7}]},
        {"name": "Chart", "components": [{
            "type": "YinyouContorl",
            "q": "Canvas/Field/LaneQ", "w": "Canvas/Field/LaneW", "e": "Canvas/Field/LaneE",
            "r": "Canvas/Field/LaneR", "one": "Canvas/Field/LaneJ", "two": "Canvas/Field/LaneK",
            "three": "Canvas/Field/LaneL",
            "donghua": lane_paths("Lane"),
            "fuleiJihe": lane_paths("Start"),
            "jieshudian": lane_paths("End"),
            "fulei": "Canvas/Field/Notes",
            "yuzhiti": "rhythm/Note",
            "kaichangdaojishi": kaichang,
            "str": [s[1] for s in spawns],
            "timeList": gaps,
            "speed": [s[2] for s in spawns],
        }, {
            "type": "YinyouJifen", "kongzhi": "Chart",
            "fenshuText": "Canvas/Score", "lianjiText": "Canvas/Combo", "pingjiaText": "Canvas/HitWord",
            "jieguo": "Canvas/Results", "jieguoText": "Canvas/Results/Panel/Lines",
            "biaotiText": "Canvas/Results/Panel/Title", "chongwanText": "Canvas/Results/Panel/Replay/Label",
            "fanhuiText": "Canvas/Results/Panel/Back/Label", "yinxiao": "HitSound",
        }]},
        # The pause button and layer that every game scene holds (tools/assets/make-phone-ui.py).
        {"name": "PauseLayer", "template": "ui/PauseLayer"},
    ],
}

root = Path(__file__).resolve().parents[2]
out = root / "assets/scenes/rhythm.json"
out.write_text(json.dumps(scene, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
# A recorded play of the whole chart for the replay test, to its results panel: each note's key on
# its beat (frames count ticks at 60 frames a second), some a little early (a "Great" instead of a
# "Perfect"), and a few notes left alone on purpose: ones with no other note of their lane near
# them, so that no other press takes them and they are missed.
ordered = sorted(hits)
play = []
left_alone = 0
for i, (tick, letter) in enumerate(ordered):
    alone = all(abs(t - tick) > 60 for j, (t, l) in enumerate(ordered) if l == letter and j != i)
    if i % 6 == 4 and alone:
        left_alone += 1
        continue
    at = tick - 6 if i % 4 == 1 else tick
    play.append({"frame": at, "key": letter, "action": "down"})
    play.append({"frame": at + 1, "key": letter, "action": "up"})
assert left_alone >= 3, left_alone
play.sort(key=lambda e: e["frame"])
fixture = root / "tests/fixtures/rhythm/play.json"
fixture.parent.mkdir(parents=True, exist_ok=True)
fixture.write_text("[\n" + ",\n".join(json.dumps(e) for e in play) + "\n]\n", encoding="utf-8")

print(f"{out.name}: {len(spawns)} notes, first on frame {kaichang + 1}, last spawn tick {spawns[-1][0]}, "
      f"last beat on frame {ordered[-1][0]}; the replay leaves {left_alone} notes alone")
