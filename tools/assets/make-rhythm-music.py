#!/usr/bin/env python3
"""Writes the rhythm scene's music, assets/sounds/rhythm.wav: 16-bit mono at 22050 Hz.

120 beats a minute (a beat is 30 ticks of the chart's 1/60 s clock), a count-in of hi-hats,
then eight bars of kick, snare, hi-hat, a bass line and a plucked melody. Only the standard library
is used, so the file can be remade anywhere: python3 tools/assets/make-rhythm-music.py
"""
import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
BEAT = 0.5  # seconds
LEAD_IN = 2.5  # the first downbeat, when the first note reaches its lane's end
BARS = 13

random.seed(7)
length = LEAD_IN + BARS * 4 * BEAT + 1.0
samples = [0.0] * int(length * RATE)


def add(start, dur, fn, gain):
    i0 = int(start * RATE)
    n = int(dur * RATE)
    for i in range(n):
        if i0 + i >= len(samples):
            break
        samples[i0 + i] += gain * fn(i / RATE)


def kick(t):
    f = 50 + 90 * math.exp(-t * 30)
    return math.sin(2 * math.pi * f * t) * math.exp(-t * 9)


def snare(t):
    return (random.uniform(-1, 1) * 0.7 + 0.3 * math.sin(2 * math.pi * 190 * t)) * math.exp(-t * 18)


def hat(t):
    return random.uniform(-1, 1) * math.exp(-t * 60)


def tone(freq, decay):
    def fn(t):
        env = min(1.0, t * 200) * math.exp(-t * decay)
        return env * (math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t))
    return fn


def note(semitones_from_a4):
    return 440.0 * 2 ** (semitones_from_a4 / 12)


# Count-in: four hi-hats before the first downbeat.
for k in range(4):
    add(LEAD_IN - (4 - k) * BEAT / 2, 0.1, hat, 0.25)

bass_line = [-24, -24, -19, -21]  # A2, A2, D3, C3 per bar (a minor feel)
melody = [0, 3, 7, 10, 7, 3, 5, 7, 12, 10, 7, 5, 3, 5, 7, 3]
for bar in range(BARS):
    t0 = LEAD_IN + bar * 4 * BEAT
    for beat in range(4):
        tb = t0 + beat * BEAT
        if beat in (0, 2):
            add(tb, 0.35, kick, 0.9)
        else:
            add(tb, 0.2, snare, 0.45)
        add(tb + BEAT / 2, 0.08, hat, 0.2)
        add(tb, 0.08, hat, 0.15)
        root = bass_line[bar % 4]
        add(tb, BEAT * 0.9, tone(note(root), 5), 0.35)
    for step in range(8):
        if (bar + step) % 3 == 2:
            continue
        pitch = melody[(bar * 8 + step) % len(melody)]
        add(t0 + step * BEAT / 2, BEAT * 0.45, tone(note(pitch), 9), 0.22)

peak = max(abs(s) for s in samples) or 1.0
scale = 0.85 / peak
out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "assets/sounds/rhythm.wav"
with wave.open(str(out), "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s * scale)) * 32767)) for s in samples))
print(f"{out.name}: {length:.2f} s, {out.stat().st_size} bytes")
