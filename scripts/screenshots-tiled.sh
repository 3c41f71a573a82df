#!/usr/bin/env bash
# Pictures of the map editor with the game's project for docs/tilemap.md: the custom types editor
# with the templates' classes, and a map open with an object's typed fields. Runs Tiled under a
# virtual display of its own (Xvfb), drives it with xdotool and takes the pictures with
# ImageMagick's import. The clicks follow Tiled 1.8's first-run layout: look at the pictures.
#
#   scripts/screenshots-tiled.sh [OUT_DIR]      (default: docs/images)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/docs/images}"
exe="${TUMBLET_BUILD:-$here/build}/app/tumblet/tumblet"
for tool in Xvfb xdotool import tiled; do
  command -v "$tool" >/dev/null 2>&1 || { echo "screenshots-tiled.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -x "$exe" ] || { echo "screenshots-tiled.sh: no executable at $exe" >&2; exit 2; }
mkdir -p "$out"

work="$(mktemp -d)"
tiled_pid= xvfb_pid=
cleanup() {
  [ -n "$tiled_pid" ] && kill "$tiled_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$here/scripts/xvfb.sh"
start_xvfb 1600x1000x24
export HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_RUNTIME_DIR="$work/home"
mkdir -p "$HOME" && chmod 700 "$HOME"

# A copy of the assets, with the project beside its maps.
cp -r "$here/assets" "$work/assets"
"$exe" --assets "$work/assets" --export-tiled-project "$work/assets/maps" >/dev/null
shot() { sleep "${2:-1}"; import -window root "$out/$1"; echo "wrote $out/$1"; }

tiled "$work/assets/maps/tumblet.tiled-project" "$work/assets/maps/animdemo.tmj" >/dev/null 2>&1 &
tiled_pid=$!
win="$(timeout 30 xdotool search --sync --class tiled | tail -1)"
sleep 3
# The window is 1600 x 1000 at the top left of the display (no window manager places it), so the
# clicks below land on the menus and panels at their places in Tiled 1.8's default layout.
# Project > Open Project..., the project's path, Enter.
xdotool mousemove 306 11 click 1; sleep 1
xdotool mousemove 351 38 click 1; sleep 2
xdotool type --delay 20 "$work/assets/maps/tumblet.tiled-project"; xdotool key Return; sleep 3
# The layer "Critters", then the slime on the map: its Type's typed fields.
xdotool mousemove 1397 149 click 1; sleep 0.7
xdotool mousemove 607 448 click 1; sleep 1.5
import -window root -crop 970x600+0+0 +repage "$out/tiled-class-object.png"; echo "wrote $out/tiled-class-object.png"
# View > Property Types Editor, the class "animdemo/Slime", the dialog made larger.
xdotool mousemove 101 11 click 1; sleep 1
xdotool mousemove 174 90 click 1; sleep 2
xdotool mousemove 529 498 click 1; sleep 1
dialog="$(xdotool search --name 'Property Types' | head -1)"
xdotool windowsize "$dialog" 1100 700 windowmove "$dialog" 300 150; sleep 1.5
import -window root -crop 1100x700+300+150 +repage "$out/tiled-custom-types.png"; echo "wrote $out/tiled-custom-types.png"
: "$win"
