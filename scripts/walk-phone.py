#!/usr/bin/env python3
"""A player's walk through the app by taps only, on phone shapes and in several languages.

For each shape it reads from headless dumps where the title menu's buttons, the games list's tiles
and the pause layer's buttons stand on screen (screenRect), then writes an input script per game:
from the title menu through "More games" onto the game's tile (a box-drop level straight from the
title menu), a tap on pause, Resume, pause again and Back. Headless it replays each walk and prints
the scene (and whether the pause is open) at four moments of it; with --shots it also takes, under
Xvfb, a picture of the game, of its pause layer and (English only) of where Back led.

  scripts/walk-phone.py [--build DIR] [--out DIR] [--shots] [--shapes 1080x2400,2400x1080]
                        [--languages en-US,zh-CN,ar-SA]

Every run gets servers of its own: the online room and the message client are pointed at loopback
ports nothing else listens on (the game serves the room itself there). Exit status 1 if a walk did
not end where Back leads.
"""
import argparse
import concurrent.futures
import json
import os
import socket
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
GAMES = [("150", None), ("platformer", "Canvas/Tiles/Tile_platformer"), ("rooms", "Canvas/Tiles/Tile_rooms"),
         ("rhythm", "Canvas/Tiles/Tile_rhythm"), ("topdown", "Canvas/Tiles/Tile_topdown"),
         ("online", "Canvas/Tiles/Tile_online"), ("ui", "Canvas/Demos/Demo_ui"), ("net", "Canvas/Demos/Demo_net"),
         ("animdemo", "Canvas/Demos/Demo_animdemo")]
MOMENTS = (100, 150, 200, 330)  # in the game, paused, resumed, after Back


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def own_servers():
    return ["--room-server", "127.0.0.1:%d" % free_port(), "--net-server", "127.0.0.1:%d" % free_port()]


def run(exe, args, env=None):
    subprocess.run([str(exe)] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=300)


def dump(exe, out, scene, shape, frames=3, extra=()):
    f = out / ("layout-%s-%s.json" % (scene, shape))
    run(exe, ["--headless", "--scene", scene, "--window", shape, "--frames", str(frames), "--dump", str(f),
              "--data-dir", str(out / "data-layout")] + own_servers() + list(extra))
    return json.loads(f.read_text(encoding="utf-8"))


def centre(doc, path):
    for o in doc["objects"]:
        if o["path"] == path:
            x, y, w, h = o["screenRect"]
            return [round(x + w / 2), round(y + h / 2)]
    raise SystemExit("walk-phone.py: no %s in the dump of %s" % (path, doc.get("scene")))


def tap(frame, at):
    return [{"frame": frame, "pointer": "down", "screen": at}, {"frame": frame + 2, "pointer": "up", "screen": at}]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(ROOT / "build"))
    ap.add_argument("--out", default=None)
    ap.add_argument("--shots", action="store_true")
    ap.add_argument("--shapes", default="1080x2400,2400x1080")
    ap.add_argument("--languages", default="en-US,zh-CN,ar-SA")
    a = ap.parse_args()
    exe = Path(a.build) / "app" / "tumblet" / "tumblet"
    out = Path(a.out or Path(a.build) / "walk-phone")
    out.mkdir(parents=True, exist_ok=True)
    escape = out / "escape.json"
    escape.write_text(json.dumps([{"frame": 2, "key": "Escape", "action": "down"}, {"frame": 3, "key": "Escape", "action": "up"}]))
    jobs = []
    for shape in a.shapes.split(","):
        start, games = dump(exe, out, "start", shape), dump(exe, out, "games", shape)
        paused = dump(exe, out, "150", shape, 40, ["--input", str(escape)])
        pause, resume, back = (centre(paused, "PauseLayer/" + p) for p in ("PauseButton", "Panel/ResumeButton", "Panel/BackButton"))
        for game, tile in GAMES:
            events = tap(20, centre(start, "Canvas/MoreGames")) + tap(60, centre(games, tile)) if tile else tap(20, centre(start, "Canvas/Level150"))
            events += tap(130, pause) + tap(180, resume) + tap(220, pause) + tap(260, back)
            script = out / ("walk-%s-%s.json" % (game, shape))
            script.write_text(json.dumps(events))
            for language in a.languages.split(","):
                jobs.append((game, shape, language, script, "start" if tile is None else "games"))

    def walk(job):
        game, shape, language, script, home = job
        common = ["--window", shape, "--language", language, "--input", str(script),
                  "--data-dir", str(out / ("data-%s-%s-%s" % (game, shape, language)))]
        seen = []
        for at in MOMENTS:
            f = out / ("state-%s-%s-%s-%d.json" % (game, shape, language, at))
            run(exe, ["--headless", "--frames", str(at), "--dump", str(f)] + common + own_servers())
            d = json.loads(f.read_text(encoding="utf-8"))
            up = any(o["path"] == "PauseLayer/Panel" and o["activeInHierarchy"] for o in d["objects"])
            seen.append(d["scene"] + (" (paused)" if up else ""))
        expected = [game, game + " (paused)", game, home]
        if a.shots:
            env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_FRAMEBUFFER_ACCELERATION="0")
            side = max(int(v) for v in shape.split("x"))
            for at, name in ((110, "game"), (160, "pause"), (330, "back")):
                if name == "back" and language != "en-US":
                    continue
                png = out / ("%s-%s-%s-%s.png" % (game, shape, language, name))
                run("xvfb-run", ["-a", "-s", "-screen 0 %dx%dx24" % (side, side), str(exe), "--frames", str(at + 2),
                                 "--screenshot-frame", str(at), "--screenshot", str(png)] + common + own_servers(), env)
        return seen == expected, "%s %s %s: %s" % (game, shape, language, " -> ".join(seen))

    ok = True
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        for good, line in pool.map(walk, jobs):
            ok &= good
            print(("" if good else "WRONG ") + line, flush=True)
    print("walks and pictures in %s" % out)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
