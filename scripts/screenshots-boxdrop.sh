#!/usr/bin/env bash
# Screenshots of the box-drop game, for looking at it as a player would:
#   menu-en.png, menu-zh.png     the title menu on an English and on a Chinese device
#   level-wait.png               a level before the release (the ball on its bar)
#   play.png                     a level in play, fragments flying
#   result-gameover.png          the result panel below the target
#   result-congrats.png          the result panel at the target (the score is put at the target just
#                                before the round ends: reaching 150 by play takes a long round)
#
#   scripts/screenshots-boxdrop.sh [OUT_DIR]        (default: $TUMBLET_BUILD/shots)
#   TUMBLET_BUILD=build-boxdrop scripts/screenshots-boxdrop.sh
#
# All but the last come from the game's own window (tumblet --screenshot, with --input scripts for
# the level in play and the game over) under Xvfb, or with SDL's dummy video driver when there is
# no Xvfb. The congratulations need a score no input script reaches quickly: that one comes from
# tumblet-demo, which plays the same scene and draws it with SDL's software renderer.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLET_BUILD:-build-boxdrop}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
out="${1:-$build/shots}"
game="$build/app/tumblet/tumblet"
demo="$build/app/demo/tumblet-demo"
for exe in "$game" "$demo"; do
  if [ ! -x "$exe" ]; then
    echo "screenshots-boxdrop.sh: no executable at $exe (build the targets tumblet and tumblet-demo)" >&2
    exit 2
  fi
done
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

export SDL_FRAMEBUFFER_ACCELERATION=0
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

window() {  # window SCENE FRAMES FILE [options...]
  local scene="$1" frames="$2" file="$3"
  shift 3
  TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" "$scene" "$frames" "$out/$file" --data-dir "$data" --seed 1 "$@"
}

# Press on the waiting ball (it rests at x 0, y 15.3), slide it left, let go; tap three crates into
# its path while it falls.
cat > "$data/play.json" <<'JSON'
[{"frame": 40, "pointer": "down", "world": [0, 15.3]},
 {"frame": 46, "pointer": "move", "world": [-0.5, 15.3]},
 {"frame": 50, "pointer": "up", "world": [-0.5, 15.3]},
 {"frame": 90, "pointer": "down", "world": [-0.45, 12.0]},
 {"frame": 91, "pointer": "up"},
 {"frame": 140, "pointer": "down", "world": [-0.55, 9.6]},
 {"frame": 141, "pointer": "up"},
 {"frame": 190, "pointer": "down", "world": [-0.5, 7.4]},
 {"frame": 191, "pointer": "up"}]
JSON

window start 5 menu-en.png --language en-US
window start 5 menu-zh.png --language zh-CN
window 150 60 level-wait.png --language en-US
window 150 130 play.png --language en-US --input "$data/play.json"
window 150 700 result-gameover.png --language en-US --input "$data/play.json"

SDL_VIDEODRIVER=dummy "$demo" --seed 1 --data-dir "$data" --screenshots "$data/demo" --language en-US --reach-target
cp "$data/demo/result-congrats.png" "$out/result-congrats.png"
echo "wrote $out/result-congrats.png"
