#!/usr/bin/env python3
"""Runs one asset generator of tools/assets/ in a temporary copy of the repository's assets, test
fixtures and tools, and compares what it leaves there with the checked-in files: a file the run
changed, added or removed is a difference, listed with the command that remakes the assets.

  check_generator.py --source REPO [--needs TOOL]... --run "GENERATOR [ARG]..." [--run ...]

Each --run is a generator (its path in the repository) and its arguments, run in the order given
(a generator that adds to what another wrote is checked after it). Exits 0 when the run reproduces the checked-in files, 1 when it does not (or fails), and 77 (a
skipped test for ctest) when a tool the generator needs is not installed.
"""

import argparse
import difflib
import filecmp
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

# What a generator may write: the trees copied and compared.
TREES = ["assets", os.path.join("tests", "fixtures")]
SKIPPED = 77
MAX_LISTED = 20


def files_under(root):
    out = set()
    for tree in TREES:
        for folder, _, names in os.walk(os.path.join(root, tree)):
            for name in names:
                out.add(os.path.relpath(os.path.join(folder, name), root))
    return out


def text_diff(a, b, name):
    """A few lines of difference between two text files, or "" for binary ones."""
    try:
        with open(a, encoding="utf-8") as fa, open(b, encoding="utf-8") as fb:
            old, new = fa.read().splitlines(), fb.read().splitlines()
    except UnicodeDecodeError:
        return ""
    lines = list(difflib.unified_diff(old, new, "checked in: " + name, "generated: " + name, n=1, lineterm=""))
    shown = [l if len(l) <= 160 else l[:157] + "..." for l in lines[:16]]
    return "\n".join(shown) + ("\n..." if len(lines) > 16 else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the repository")
    parser.add_argument("--needs", action="append", default=[], help="a program the generator runs")
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("--run", action="append", required=True,
                        help="a generator (relative to the repository) and its arguments")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    runs = [shlex.split(r) for r in args.run]
    generator = " && ".join(shlex.join(r) for r in runs)

    missing = [tool for tool in args.needs if not shutil.which(tool)]
    if missing:
        print(f"skipped: {generator} needs {', '.join(missing)}, which is not installed (scripts/install-deps.sh)")
        return SKIPPED

    with tempfile.TemporaryDirectory(prefix="tumblet-generator-") as work:
        for tree in TREES + ["tools"]:
            shutil.copytree(os.path.join(source, tree), os.path.join(work, tree), symlinks=True)
        before = files_under(work)
        stamps = {f: os.stat(os.path.join(work, f)).st_mtime_ns for f in before}
        # The map editor keeps settings and a runtime folder: both in the temporary folder.
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"),
                   XDG_RUNTIME_DIR=os.path.join(work, ".run"), QT_QPA_PLATFORM="offscreen")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        for r in runs:
            interpreter = {".py": [sys.executable], ".sh": ["bash"]}.get(os.path.splitext(r[0])[1], [])
            try:
                run = subprocess.run(interpreter + [os.path.join(work, r[0])] + r[1:], cwd=work, env=env,
                                     capture_output=True, text=True, timeout=args.timeout)
            except subprocess.TimeoutExpired:
                print(f"{r[0]} did not finish within {args.timeout:.0f} s")
                return 1
            if run.returncode != 0:
                print(f"{r[0]} failed (exit {run.returncode}):\n{run.stdout}{run.stderr}")
                return 1
        after = files_under(work)
        # A generator that wrote into the repository instead of the copy would pass unseen.
        if after == before and all(os.stat(os.path.join(work, f)).st_mtime_ns == stamps[f] for f in before):
            print(f"{generator} wrote nothing into the copy of the repository")
            return 1
        changed = sorted(f for f in before & after
                         if not filecmp.cmp(os.path.join(source, f), os.path.join(work, f), shallow=False))
        added = sorted(after - before)
        removed = sorted(before - after)
        if not (changed or added or removed):
            print(f"{generator}: the checked-in files are what it makes")
            return 0
        print(f"{generator} does not reproduce the checked-in files: run it and check in what it writes "
              f"(or mend the generator).")
        for kind, names in (("changed", changed), ("new", added), ("gone", removed)):
            for name in names[:MAX_LISTED]:
                print(f"  {kind}: {name}")
            if len(names) > MAX_LISTED:
                print(f"  ... and {len(names) - MAX_LISTED} more {kind}")
        for name in changed[:3]:
            shown = text_diff(os.path.join(source, name), os.path.join(work, name), name)
            if shown:
                print(shown)
        return 1


if __name__ == "__main__":
    sys.exit(main())
