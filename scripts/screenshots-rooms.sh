#!/usr/bin/env bash
# Screenshots of the room generator, for looking at it as a player would:
#   map-seed3.png, map-seed8.png   two layouts shown whole (the M key): start room green, end
#                                  room gold, walls open where the doors are
#   doorway.png                    the hero walked into the doorway east of the first room
#
#   scripts/screenshots-rooms.sh [OUT_DIR]        (default: $TUMBLET_BUILD/shots)
#
# From the game's own window (tumblet --screenshot with --input scripts), through screenshot.sh:
# under Xvfb, or with SDL's dummy video driver when there is no Xvfb.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLET_BUILD:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
out="${1:-$build/shots}"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

echo '[{"frame": 3, "key": "M", "action": "down"}, {"frame": 4, "key": "M", "action": "up"}]' > "$tmp/map.json"
# Seed 1 opens the first room towards +x; 36 frames of D walk the hero about 2.7 units, into the doorway.
echo '[{"frame": 5, "key": "D", "action": "down"}, {"frame": 41, "key": "D", "action": "up"}]' > "$tmp/door.json"

export TUMBLET_BUILD="$build"
"$here/scripts/screenshot.sh" rooms 20 "$out/map-seed3.png" --seed 3 --input "$tmp/map.json"
"$here/scripts/screenshot.sh" rooms 20 "$out/map-seed8.png" --seed 8 --input "$tmp/map.json"
"$here/scripts/screenshot.sh" rooms 70 "$out/doorway.png" --seed 1 --input "$tmp/door.json"
