#!/usr/bin/env bash
# Renders the pictures of the "games" list (one per tile, and the settings button) from their SVG
# sources in tools/assets/art/games/ to assets/sprites/games/NAME.png, 256 x 256 pixels.
#
#   tools/assets/make-game-tiles.sh        (needs rsvg-convert, Debian package librsvg2-bin)
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v rsvg-convert >/dev/null || { echo "make-game-tiles.sh: rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 2; }
mkdir -p assets/sprites/games
for svg in tools/assets/art/games/*.svg; do
  name="$(basename "$svg" .svg)"
  rsvg-convert -w 256 -h 256 -o "assets/sprites/games/$name.png" "$svg"
done
