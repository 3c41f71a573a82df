#!/usr/bin/env python3
"""Draws the platformer's level objects and monsters as SVG and renders them to PNG with
rsvg-convert (librsvg2-bin).

Writes under assets/sprites/platformer/level/: src/*.svg (the sources, checked in with the PNGs)
and one PNG each: the flying monster's frames (bat-fly0, bat-fly1, bat-atk0, bat-atk1, bat-hit),
checkpoint flags (flag-off, flag-on), the switch (switch-off, switch-on), the crate, the moving
platform, the control module's button (button-off, button-on) and its arrows, the bounce box
(spring-on, spring-off), the sign and its speech box, the pick-up gem, the turning picture and its
frame, and the level exit door.

Run from the repository root: tools/assets/make-level-art.py
"""

import os
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "assets", "sprites", "platformer", "level")
SRC = os.path.join(OUT, "src")


def svg(w, h, body):
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">{body}</svg>\n'


def bat(wing, mouth=False, hit=False, lunge=0):
    """The flying monster, 128 x 128, facing +x. `wing` lifts the wings (-1 down .. 1 up)."""
    body = "#7a3fb5" if not hit else "#f4f4f4"
    dark = "#4f2380" if not hit else "#d0d0d0"
    cx, cy = 64 + lunge, 66
    tipy = cy - 34 * wing
    wings = (f'<path d="M{cx-10},{cy-4} Q{cx-40},{tipy-10} {cx-58},{tipy} Q{cx-46},{cy+6} {cx-34},{cy+2} '
             f'Q{cx-26},{cy+14} {cx-12},{cy+8} Z" fill="{dark}"/>'
             f'<path d="M{cx+10},{cy-4} Q{cx+40},{tipy-10} {cx+58},{tipy} Q{cx+46},{cy+6} {cx+34},{cy+2} '
             f'Q{cx+26},{cy+14} {cx+12},{cy+8} Z" fill="{dark}"/>')
    ears = (f'<path d="M{cx-14},{cy-20} L{cx-20},{cy-40} L{cx-4},{cy-26} Z" fill="{body}"/>'
            f'<path d="M{cx+14},{cy-20} L{cx+20},{cy-40} L{cx+4},{cy-26} Z" fill="{body}"/>')
    head = f'<ellipse cx="{cx}" cy="{cy}" rx="24" ry="26" fill="{body}"/>'
    belly = f'<ellipse cx="{cx+2}" cy="{cy+8}" rx="13" ry="13" fill="#b98ae6"/>' if not hit else ""
    eyes = (f'<circle cx="{cx+4}" cy="{cy-6}" r="6" fill="#ffe14d"/><circle cx="{cx+16}" cy="{cy-6}" r="6" fill="#ffe14d"/>'
            f'<circle cx="{cx+6}" cy="{cy-6}" r="2.6" fill="#201030"/><circle cx="{cx+18}" cy="{cy-6}" r="2.6" fill="#201030"/>')
    if hit:
        eyes = (f'<path d="M{cx},{cy-11} l9,9 m0,-9 l-9,9" stroke="#201030" stroke-width="3"/>'
                f'<path d="M{cx+12},{cy-11} l9,9 m0,-9 l-9,9" stroke="#201030" stroke-width="3"/>')
    if mouth:
        face = (f'<path d="M{cx+2},{cy+6} Q{cx+12},{cy+22} {cx+22},{cy+6} Z" fill="#3a0d20"/>'
                f'<path d="M{cx+5},{cy+7} l3,6 l3,-6 M{cx+14},{cy+7} l3,6 l3,-6" fill="#ffffff"/>')
    else:
        face = f'<path d="M{cx+6},{cy+8} Q{cx+12},{cy+13} {cx+18},{cy+8}" stroke="#201030" stroke-width="2.5" fill="none"/>'
    stars = ""
    if hit:
        stars = ''.join(f'<path d="M{x},{y} l4,10 l10,0 l-8,6 l3,10 l-9,-6 l-9,6 l3,-10 l-8,-6 l10,0 Z" fill="#ffd23f"/>'
                        for x, y in ((24, 14), (96, 10)))
    return svg(128, 128, wings + ears + head + belly + eyes + face + stars)


def flag(on):
    cloth = "#37c45a" if on else "#9aa3ad"
    glow = '<circle cx="40" cy="30" r="26" fill="#b8ffb8" opacity="0.45"/>' if on else ""
    return svg(64, 128, glow + '<rect x="10" y="8" width="6" height="116" rx="3" fill="#6b4526"/>'
               f'<path d="M16,10 L58,24 L16,40 Z" fill="{cloth}"/>'
               '<rect x="2" y="118" width="24" height="8" rx="3" fill="#5a5a5a"/>')


def switch(on):
    lever = 'x1="32" y1="44" x2="48" y2="14"' if on else 'x1="32" y1="44" x2="16" y2="14"'
    lamp = "#ff5a3c" if on else "#6a2a20"
    return svg(64, 64, '<rect x="6" y="40" width="52" height="20" rx="5" fill="#7d8794"/>'
               f'<line {lever} stroke="#3b3f46" stroke-width="7" stroke-linecap="round"/>'
               f'<circle cx="{48 if on else 16}" cy="14" r="8" fill="{lamp}"/>')


def crate():
    return svg(64, 64, '<rect x="2" y="2" width="60" height="60" rx="5" fill="#b9793b" stroke="#6b4526" stroke-width="4"/>'
               '<path d="M6,6 L58,58 M58,6 L6,58" stroke="#8a5426" stroke-width="6"/>'
               '<rect x="2" y="2" width="60" height="60" rx="5" fill="none" stroke="#6b4526" stroke-width="4"/>')


def platform():
    return svg(192, 32, '<rect x="0" y="4" width="192" height="24" rx="8" fill="#8fa3b8" stroke="#4f5f70" stroke-width="4"/>'
               + ''.join(f'<circle cx="{x}" cy="16" r="4" fill="#4f5f70"/>' for x in (18, 96, 174)))


def button(on):
    top = "#4cd964" if on else "#c0392b"
    return svg(96, 48, '<rect x="4" y="28" width="88" height="16" rx="5" fill="#555d66"/>'
               f'<rect x="18" y="{14 if not on else 20}" width="60" height="{18 if not on else 12}" rx="6" fill="{top}"/>')


def arrows():
    return svg(96, 96, '<rect x="2" y="2" width="92" height="92" rx="14" fill="#2b3340" opacity="0.85"/>'
               '<path d="M48,10 L62,28 L34,28 Z M48,86 L62,68 L34,68 Z M10,48 L28,34 L28,62 Z M86,48 L68,34 L68,62 Z" fill="#ffffff"/>')


def spring(on):
    coil = "".join(f'<path d="M14,{y} L50,{y+5}" stroke="#9aa3ad" stroke-width="5"/>' for y in range(30 if on else 44, 56, 6))
    pad = "#ff7a2f" if on else "#8a6a5a"
    top = 18 if on else 36
    return svg(64, 64, coil + f'<rect x="4" y="{top}" width="56" height="12" rx="5" fill="{pad}"/>'
               '<rect x="8" y="54" width="48" height="8" rx="3" fill="#555d66"/>')


def sign():
    return svg(96, 96, '<rect x="42" y="50" width="12" height="44" fill="#6b4526"/>'
               '<rect x="6" y="8" width="84" height="50" rx="8" fill="#d9a75e" stroke="#6b4526" stroke-width="5"/>'
               '<path d="M20,24 h56 M20,36 h40" stroke="#6b4526" stroke-width="5" stroke-linecap="round"/>')


def bubble():
    return svg(256, 96, '<rect x="4" y="4" width="248" height="72" rx="18" fill="#ffffff" stroke="#2b3340" stroke-width="5"/>'
               '<path d="M40,74 L56,94 L70,74 Z" fill="#ffffff" stroke="#2b3340" stroke-width="5"/>'
               '<rect x="42" y="68" width="26" height="8" fill="#ffffff"/>')


def gem():
    return svg(64, 64, '<path d="M32,4 L58,24 L32,60 L6,24 Z" fill="#3fd0ff" stroke="#1679a8" stroke-width="4"/>'
               '<path d="M6,24 L58,24 M32,4 L22,24 L32,60 L42,24 Z" stroke="#1679a8" stroke-width="3" fill="none"/>'
               '<circle cx="22" cy="16" r="4" fill="#ffffff" opacity="0.8"/>')


def picture():
    return svg(128, 128, '<rect x="4" y="4" width="120" height="120" rx="6" fill="#c99a2e" stroke="#7a5a16" stroke-width="6"/>'
               '<rect x="18" y="18" width="92" height="92" fill="#6fb8ff"/>'
               '<circle cx="82" cy="44" r="12" fill="#ffe14d"/>'
               '<path d="M18,110 L52,60 L74,88 L88,72 L110,110 Z" fill="#3f8f4a"/>')


def pin():
    return svg(32, 32, '<circle cx="16" cy="16" r="12" fill="#c0392b" stroke="#7a1f16" stroke-width="3"/>')


def door():
    return svg(96, 160, '<rect x="6" y="6" width="84" height="152" rx="40" fill="#4a3326"/>'
               '<rect x="16" y="18" width="64" height="140" rx="32" fill="#ffd86b"/>'
               '<circle cx="64" cy="96" r="5" fill="#7a5a16"/>')


ART = {
    "bat-fly0": bat(0.9), "bat-fly1": bat(-0.6), "bat-atk0": bat(0.3, mouth=True, lunge=8),
    "bat-atk1": bat(-0.2, mouth=True, lunge=14), "bat-hit": bat(0.1, hit=True, lunge=-6),
    "flag-off": flag(False), "flag-on": flag(True), "switch-off": switch(False), "switch-on": switch(True),
    "crate": crate(), "platform": platform(), "button-off": button(False), "button-on": button(True),
    "arrows": arrows(), "spring-on": spring(True), "spring-off": spring(False), "sign": sign(), "bubble": bubble(),
    "gem": gem(), "picture": picture(), "pin": pin(), "door": door(),
}


def main():
    os.makedirs(SRC, exist_ok=True)
    for name, text in ART.items():
        src = os.path.join(SRC, name + ".svg")
        with open(src, "w") as f:
            f.write(text)
        subprocess.run(["rsvg-convert", "-o", os.path.join(OUT, name + ".png"), src], check=True)
    print(f"wrote {len(ART)} pictures to assets/sprites/platformer/level")


if __name__ == "__main__":
    main()
