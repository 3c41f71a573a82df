#!/usr/bin/env bash
# Records a minute of the platformer played in a window under Xvfb, driven by xdotool (walking,
# jumps, attacks, dashes, taps), with the dump the window wrote at its end: the recording checked
# in with the replay test (tests/fixtures/recordings/). Run it again when the platformer changes
# what a run reaches, and check in both files.
#
#   scripts/record-platformer.sh [OUT_DIR] [SECONDS]   (default: tests/fixtures/recordings, 60)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/tests/fixtures/recordings}"
seconds="${2:-60}"
exe="${TUMBLET_BUILD:-$here/build}/app/tumblet/tumblet"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "record-platformer.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
mkdir -p "$out"
work="$(mktemp -d)"
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$here/scripts/xvfb.sh"
start_xvfb 1280x800x24
export SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0

frames=$(( seconds * 60 ))
"$exe" --scene platformer --frames "$frames" --data-dir "$work/data" \
  --record "$out/platformer-minute.json" --dump "$out/platformer-minute.dump.json" &
game=$!
win="$(timeout 20 xdotool search --sync --name Tumblet | head -1)"
xdotool windowfocus --sync "$win"
end=$(( SECONDS + seconds - 2 ))
round=0
while [ "$SECONDS" -lt "$end" ] && kill -0 "$game" 2>/dev/null; do
  round=$(( round + 1 ))
  xdotool keydown d sleep 0.8 key space sleep 0.3 key space sleep 0.4 keyup d || break
  xdotool key j sleep 0.15 key j sleep 0.15 key j sleep 0.3 || break
  xdotool keydown a sleep 0.5 key c sleep 0.4 keyup a || break
  xdotool mousemove --window "$win" $(( 100 + round * 37 % 300 )) $(( 200 + round * 53 % 400 )) click 1 sleep 0.2 || break
  xdotool keydown d sleep 0.6 key shift sleep 0.5 keyup d key space sleep 0.5 || break
done
wait "$game"
echo "wrote $out/platformer-minute.json and $out/platformer-minute.dump.json"
