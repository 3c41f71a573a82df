#!/usr/bin/env python3
"""Draws the platformer's art as SVG and renders it to PNG with rsvg-convert.

Writes under assets/sprites/platformer/:
  src/*.svg            the SVG sources (generated, checked in with the PNGs)
  hero.png             the hero's frames, a grid of 128 x 128 cells (hero.sheet.json names them)
  ../../maps/platformer-tiles.png, platformer.tsj
                       the level's tileset: grass, dirt, plank, grass edges, stone (64 x 64 tiles)
  cloud.png, sun.png   the sky's pieces (the sky itself is the camera's clear colour)
  ghost.png            a trail piece (the hero's faded silhouette)
  ui/*.png             pad and key button faces

Run from the repository root: tools/assets/make-platformer-art.py (needs python3 and librsvg2-bin).
"""

import json
import math
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "assets", "sprites", "platformer")
SRC = os.path.join(OUT, "src")
MAPS = os.path.join(ROOT, "assets", "maps")

CELL = 128          # hero cell size in pixels
FEET = (64, 120)    # where the hero's feet touch the ground inside a cell
UNIT = 80           # pixels per world unit inside a hero cell (the hero is about 1.1 units tall)

SKIN = "#f2c9a0"
TUNIC = "#3d6fd1"
TUNIC_DARK = "#2a4f9c"
BELT = "#6b4526"
HAIR = "#5a3418"
BOOT = "#3b2a1e"
BLADE = "#dfe8f2"
HILT = "#c99a2e"
SCARF = "#e04848"


def rot(x, y, deg):
    a = math.radians(deg)
    return x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)


def limb(x, y, length, deg, width, colour, end_colour=None):
    """A limb from (x, y) pointing `deg` degrees from straight down (positive: towards +x)."""
    ex, ey = x + length * math.sin(math.radians(deg)), y + length * math.cos(math.radians(deg))
    s = f'<line x1="{x:.1f}" y1="{y:.1f}" x2="{ex:.1f}" y2="{ey:.1f}" stroke="{colour}" stroke-width="{width}" stroke-linecap="round"/>'
    if end_colour:
        s += f'<circle cx="{ex:.1f}" cy="{ey:.1f}" r="{width * 0.62:.1f}" fill="{end_colour}"/>'
    return s, (ex, ey)


def sword(hx, hy, deg, length=52, glow=False):
    """A sword whose hilt is at (hx, hy), pointing `deg` degrees from straight up (positive: +x)."""
    dx, dy = math.sin(math.radians(deg)), -math.cos(math.radians(deg))
    tx, ty = hx + dx * length, hy + dy * length
    gx, gy = hx + dx * 8, hy + dy * 8
    px, py = -dy, dx
    parts = []
    if glow:
        parts.append(f'<line x1="{gx:.1f}" y1="{gy:.1f}" x2="{tx:.1f}" y2="{ty:.1f}" stroke="#9fe8ff" stroke-opacity="0.55" stroke-width="13" stroke-linecap="round"/>')
    parts.append(f'<line x1="{gx:.1f}" y1="{gy:.1f}" x2="{tx:.1f}" y2="{ty:.1f}" stroke="{BLADE}" stroke-width="6" stroke-linecap="round"/>')
    parts.append(f'<line x1="{gx:.1f}" y1="{gy:.1f}" x2="{tx:.1f}" y2="{ty:.1f}" stroke="#8fa3b8" stroke-width="1.5"/>')
    parts.append(f'<line x1="{gx - px * 9:.1f}" y1="{gy - py * 9:.1f}" x2="{gx + px * 9:.1f}" y2="{gy + py * 9:.1f}" stroke="{HILT}" stroke-width="5" stroke-linecap="round"/>')
    parts.append(f'<line x1="{hx:.1f}" y1="{hy:.1f}" x2="{gx:.1f}" y2="{gy:.1f}" stroke="{BELT}" stroke-width="5" stroke-linecap="round"/>')
    return "".join(parts)


def arc(cx, cy, r, a0, a1, colour, width, opacity):
    """A swing arc (degrees from straight up, clockwise) around (cx, cy)."""
    x0, y0 = cx + r * math.sin(math.radians(a0)), cy - r * math.cos(math.radians(a0))
    x1, y1 = cx + r * math.sin(math.radians(a1)), cy - r * math.cos(math.radians(a1))
    large = 1 if abs(a1 - a0) > 180 else 0
    sweep = 1 if a1 > a0 else 0
    return (f'<path d="M {x0:.1f} {y0:.1f} A {r} {r} 0 {large} {sweep} {x1:.1f} {y1:.1f}" fill="none" '
            f'stroke="{colour}" stroke-opacity="{opacity}" stroke-width="{width}" stroke-linecap="round"/>')


def hero(p):
    """One frame of the hero standing on the cell's feet point, facing +x. `p` holds the pose."""
    fx, fy = FEET
    lift = p.get("lift", 0)          # the whole body raised (airborne frames)
    bob = p.get("bob", 0)            # breathing / stride bob
    lean = p.get("lean", 0)          # degrees of body lean towards +x
    hip = (fx, fy - 34 - lift + bob)
    parts = []
    # Scarf behind the head, fluttering backwards.
    neck = (hip[0] + 22 * math.sin(math.radians(lean)), hip[1] - 30)
    flutter = p.get("scarf", 0)
    parts.append(f'<path d="M {neck[0]:.1f} {neck[1]:.1f} q -16 {4 + flutter:.1f} -30 {flutter * 2 - 2:.1f} l 3 7 q 14 -2 27 -4 z" fill="{SCARF}"/>')
    # Back leg and back arm first (darker).
    s, _ = limb(hip[0] - 3, hip[1], 32, p["leg_back"], 10, TUNIC_DARK, BOOT)
    parts.append(s)
    shoulder = (hip[0] + 24 * math.sin(math.radians(lean)), hip[1] - 24)
    s, hand_back = limb(shoulder[0] - 3, shoulder[1], 24, p["arm_back"], 8, TUNIC_DARK, SKIN)
    parts.append(s)
    # Body.
    parts.append(f'<g transform="rotate({lean} {hip[0]:.1f} {hip[1]:.1f})">'
                 f'<rect x="{hip[0] - 13:.1f}" y="{hip[1] - 32:.1f}" width="26" height="36" rx="9" fill="{TUNIC}"/>'
                 f'<rect x="{hip[0] - 13:.1f}" y="{hip[1] - 6:.1f}" width="26" height="6" fill="{BELT}"/>'
                 f'</g>')
    # Front leg.
    s, _ = limb(hip[0] + 3, hip[1], 32, p["leg_front"], 10, TUNIC, BOOT)
    parts.append(s)
    # Head.
    head = (shoulder[0] + 2, shoulder[1] - 17)
    parts.append(f'<circle cx="{head[0]:.1f}" cy="{head[1]:.1f}" r="15" fill="{SKIN}"/>')
    parts.append(f'<path d="M {head[0] - 15:.1f} {head[1] - 1:.1f} a 15 15 0 0 1 30 -3 q -12 -4 -22 4 z" fill="{HAIR}"/>')
    eye = p.get("eye", "open")
    if eye == "open":
        parts.append(f'<ellipse cx="{head[0] + 7:.1f}" cy="{head[1] + 1:.1f}" rx="2.4" ry="3.4" fill="#1d1d28"/>')
    else:
        parts.append(f'<line x1="{head[0] + 4:.1f}" y1="{head[1] + 2:.1f}" x2="{head[0] + 10:.1f}" y2="{head[1]:.1f}" stroke="#1d1d28" stroke-width="2.5" stroke-linecap="round"/>')
    # Front arm, with the sword in its hand.
    s, hand = limb(shoulder[0] + 3, shoulder[1], 24, p["arm_front"], 8, TUNIC, SKIN)
    if "sword" in p:
        if "arc" in p:
            a0, a1 = p["arc"]
            parts.append(arc(shoulder[0], shoulder[1], 48, a0, a1, "#bff3ff", 10, 0.6))
        parts.append(sword(hand[0], hand[1], p["sword"], glow="arc" in p))
    parts.append(s)
    return "".join(parts)


def roll(angle):
    """The hero curled into a ball, turned by `angle` degrees, with a speed streak behind."""
    cx, cy = FEET[0], FEET[1] - 30
    streak = (f'<path d="M {cx - 58} {cy - 10} L {cx - 20} {cy - 16} L {cx - 20} {cy + 16} L {cx - 58} {cy + 10} z" '
              f'fill="#9fe8ff" fill-opacity="0.35"/>')
    ball = (f'<g transform="rotate({angle} {cx} {cy})">'
            f'<circle cx="{cx}" cy="{cy}" r="27" fill="{TUNIC}"/>'
            f'<path d="M {cx - 27} {cy} a 27 27 0 0 1 54 0 z" fill="{TUNIC_DARK}"/>'
            f'<circle cx="{cx + 13}" cy="{cy - 13}" r="11" fill="{SKIN}"/>'
            f'<path d="M {cx + 2} {cy - 17} a 11 11 0 0 1 20 -4 z" fill="{HAIR}"/>'
            f'<rect x="{cx - 27}" y="{cy - 3}" width="54" height="6" fill="{BELT}"/>'
            f'<circle cx="{cx - 14}" cy="{cy + 16}" r="6" fill="{BOOT}"/>'
            f'<path d="M {cx - 24} {cy - 12} q -10 -6 -18 2 l 4 6 q 6 -4 14 0 z" fill="{SCARF}"/>'
            f'</g>')
    return streak + ball


# The hero's frames in sheet order; names are those the animation controller uses.
FRAMES = [
    ("idle0", lambda: hero(dict(leg_back=-8, leg_front=8, arm_back=-12, arm_front=14, sword=150, bob=0))),
    ("idle1", lambda: hero(dict(leg_back=-8, leg_front=8, arm_back=-10, arm_front=12, sword=152, bob=2, eye="closed"))),
    ("walk0", lambda: hero(dict(leg_back=-30, leg_front=30, arm_back=28, arm_front=-24, sword=120, lean=6, scarf=-2))),
    ("walk1", lambda: hero(dict(leg_back=-6, leg_front=6, arm_back=8, arm_front=-6, sword=135, lean=6, bob=-3, scarf=2))),
    ("walk2", lambda: hero(dict(leg_back=30, leg_front=-30, arm_back=-24, arm_front=28, sword=165, lean=6, scarf=-2))),
    ("walk3", lambda: hero(dict(leg_back=6, leg_front=-6, arm_back=-6, arm_front=8, sword=150, lean=6, bob=-3, scarf=2))),
    ("jump", lambda: hero(dict(leg_back=-40, leg_front=55, arm_back=120, arm_front=-130, sword=-40, lift=6, scarf=8))),
    ("fall", lambda: hero(dict(leg_back=-15, leg_front=25, arm_back=150, arm_front=160, sword=200, lift=6, scarf=-8))),
    ("roll0", lambda: roll(0)),
    ("roll1", lambda: roll(90)),
    ("roll2", lambda: roll(180)),
    ("roll3", lambda: roll(270)),
    # Three swings: an overhead chop, a straight thrust and a rising cut.
    ("atk1", lambda: hero(dict(leg_back=-25, leg_front=25, arm_back=-20, arm_front=-150, sword=110, lean=10, arc=(-20, 120)))),
    ("atk2", lambda: hero(dict(leg_back=-35, leg_front=40, arm_back=30, arm_front=-95, sword=90, lean=18, arc=(60, 110)))),
    ("atk3", lambda: hero(dict(leg_back=-20, leg_front=35, arm_back=40, arm_front=-170, sword=10, lean=-6, lift=8, arc=(150, 10)))),
    ("hurt", lambda: hero(dict(leg_back=-20, leg_front=10, arm_back=60, arm_front=50, sword=200, lean=-15, eye="closed"))),
]

HERO_COLS = 4


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{body}</svg>\n')


HERO_SPACING = 2  # the sheet: margin 1, spacing 2, each frame clipped to its cell


def hero_sheet():
    rows = (len(FRAMES) + HERO_COLS - 1) // HERO_COLS
    cells = [f'<defs><clipPath id="cell"><rect width="{CELL}" height="{CELL}"/></clipPath></defs>']
    for i, (_, draw) in enumerate(FRAMES):
        x = 1 + (i % HERO_COLS) * (CELL + HERO_SPACING)
        y = 1 + (i // HERO_COLS) * (CELL + HERO_SPACING)
        cells.append(f'<g transform="translate({x} {y})"><g clip-path="url(#cell)">{draw()}</g></g>')
    side = lambda n: 2 + n * CELL + (n - 1) * HERO_SPACING
    return svg(side(HERO_COLS), side(rows), "".join(cells))


def ghost():
    body = hero(dict(leg_back=-10, leg_front=10, arm_back=-10, arm_front=10, sword=150))
    return svg(CELL, CELL, f'<g opacity="0.9" fill="#7fd8ff" stroke="#7fd8ff">{body}</g>'
                           f'<rect width="{CELL}" height="{CELL}" fill="#7fd8ff" fill-opacity="0"/>')


TILE = 64
TILE_SPACING = 2  # tileset grid: margin 1, spacing 2; each tile reaches 1 pixel into the spacing
TILE_NAMES = ["grass", "dirt", "plank", "grassLeft", "grassRight", "stone"]


def tile_art(name):
    """One 64 x 64 tile at the origin."""
    def dirt():
        s = f'<rect x="-2" y="-2" width="{TILE + 4}" height="{TILE + 4}" fill="#7a5232"/>'
        for (px, py, r) in [(12, 40, 4), (40, 52, 3), (50, 30, 3), (22, 58, 2), (30, 24, 2)]:
            s += f'<circle cx="{px}" cy="{py}" r="{r}" fill="#5f3f25"/>'
        return s
    def grass(left=False, right=False):
        s = f'<rect x="-2" y="-2" width="{TILE + 4}" height="18" fill="#4caf50"/>'
        s += f'<rect x="-2" y="14" width="{TILE + 4}" height="4" fill="#2e7d32"/>'
        for i in range(8):
            s += f'<path d="M {4 + i * 8} 3 l 3 -3 l 2 5 z" fill="#81c784"/>'
        if left:
            s += f'<rect x="-2" y="-2" width="6" height="{TILE + 4}" fill="#2e7d32"/>'
        if right:
            s += f'<rect x="{TILE - 4}" y="-2" width="6" height="{TILE + 4}" fill="#2e7d32"/>'
        return s
    if name == "grass":
        return dirt() + grass()
    if name == "dirt":
        return dirt()
    if name == "grassLeft":
        return dirt() + grass(left=True)
    if name == "grassRight":
        return dirt() + grass(right=True)
    if name == "plank":
        return (f'<rect x="-2" y="-2" width="{TILE + 4}" height="{TILE + 4}" fill="#8d6e63"/>'
                f'<rect x="-2" y="-2" width="{TILE + 4}" height="14" fill="#d7ccc8"/>'
                f'<rect x="-2" y="30" width="{TILE + 4}" height="4" fill="#6d4c41"/>'
                f'<line x1="20" y1="12" x2="20" y2="30" stroke="#6d4c41" stroke-width="3"/>'
                f'<line x1="46" y1="34" x2="46" y2="{TILE + 2}" stroke="#6d4c41" stroke-width="3"/>')
    if name == "stone":
        return (f'<rect x="-2" y="-2" width="{TILE + 4}" height="{TILE + 4}" fill="#78909c"/>'
                f'<rect x="2" y="2" width="28" height="28" fill="#90a4ae"/><rect x="34" y="2" width="28" height="28" fill="#90a4ae"/>'
                f'<rect x="18" y="34" width="28" height="28" fill="#90a4ae"/>')
    raise ValueError(name)


def tiles():
    """The tileset picture: one row, margin 1, spacing 2, each tile clipped 1 pixel beyond its cell."""
    parts = ['<defs><clipPath id="cell"><rect x="-1" y="-1" width="66" height="66"/></clipPath></defs>']
    for i, name in enumerate(TILE_NAMES):
        x = 1 + i * (TILE + TILE_SPACING)
        parts.append(f'<g transform="translate({x} 1)"><g clip-path="url(#cell)">{tile_art(name)}</g></g>')
    width = 2 + len(TILE_NAMES) * TILE + (len(TILE_NAMES) - 1) * TILE_SPACING
    return svg(width, TILE + 2, "".join(parts)), width


def cloud():
    return svg(320, 140, '<g fill="#ffffff" fill-opacity="0.92"><ellipse cx="150" cy="90" rx="120" ry="42"/>'
                         '<ellipse cx="205" cy="62" rx="72" ry="50"/><ellipse cx="95" cy="70" rx="62" ry="42"/></g>')


def sun():
    return svg(240, 240, '<circle cx="120" cy="120" r="115" fill="#fff7c2" fill-opacity="0.25"/>'
                         '<circle cx="120" cy="120" r="78" fill="#fff7c2"/>')


def ui_faces():
    faces = {}
    disc = '<circle cx="80" cy="80" r="74" fill="#101828" fill-opacity="0.55" stroke="#ffffff" stroke-opacity="0.8" stroke-width="5"/>'
    # One face per direction, drawn turned (turning a picture at draw time is slow in software).
    for name, deg in [("left", 0), ("up", 90), ("right", 180), ("down", 270),
                      ("upleft", 45), ("upright", 135), ("downright", 225), ("downleft", 315)]:
        faces["arrow-" + name] = svg(160, 160, disc + f'<path d="M 40 80 L 82 42 L 82 66 L 118 66 L 118 94 L 82 94 L 82 118 z" fill="#ffffff" '
                                                      f'transform="rotate({deg} 80 80)"/>')
    faces["jump"] = svg(160, 160, disc + '<path d="M 80 40 L 116 84 L 94 84 L 94 118 L 66 118 L 66 84 L 44 84 z" fill="#ffffff"/>')
    faces["key"] = svg(160, 160, '<rect x="6" y="6" width="148" height="148" rx="30" fill="#101828" fill-opacity="0.55" '
                                 'stroke="#ffffff" stroke-opacity="0.8" stroke-width="5"/>')
    return faces


def write(name, text):
    path = os.path.join(SRC, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


def render(svg_path, png_path):
    subprocess.run(["rsvg-convert", "-o", png_path, svg_path], check=True)


def main():
    os.makedirs(os.path.join(OUT, "ui"), exist_ok=True)
    render(write("hero.svg", hero_sheet()), os.path.join(OUT, "hero.png"))
    with open(os.path.join(OUT, "hero.sheet.json"), "w") as f:
        json.dump({"image": "hero.png", "grid": {"cellSize": [CELL, CELL], "margin": 1, "spacing": HERO_SPACING,
                                                  "count": len(FRAMES)},
                   "names": {name: i for i, (name, _) in enumerate(FRAMES)}}, f, indent=1)
        f.write("\n")
    render(write("ghost.svg", ghost()), os.path.join(OUT, "ghost.png"))
    # The level's tileset lives beside the level's map (assets/maps), as the map editor expects.
    tiles_svg, width = tiles()
    render(write("tiles.svg", tiles_svg), os.path.join(MAPS, "platformer-tiles.png"))
    with open(os.path.join(MAPS, "platformer.tsj"), "w") as f:
        json.dump({"columns": len(TILE_NAMES), "image": "platformer-tiles.png", "imageheight": TILE + 2,
                   "imagewidth": width, "margin": 1, "name": "platformer", "spacing": TILE_SPACING,
                   "tilecount": len(TILE_NAMES), "tileheight": TILE, "tilewidth": TILE, "type": "tileset",
                   "version": "1.8", "tiledversion": "1.8.2"}, f, indent=1)
        f.write("\n")
    # The sky itself is the camera's clear colour: a full-screen picture scaled every frame costs far
    # more than a clear in software drawing.
    render(write("cloud.svg", cloud()), os.path.join(OUT, "cloud.png"))
    render(write("sun.svg", sun()), os.path.join(OUT, "sun.png"))
    for name, text in ui_faces().items():
        render(write(f"ui/{name}.svg", text), os.path.join(OUT, "ui", f"{name}.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
