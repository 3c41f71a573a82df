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
# The first three come from the game's own window (tumblet --screenshot) under Xvfb, or with SDL's
# dummy video driver when there is no Xvfb. The window takes no input script, so the scripted ones
# come from tumblet-demo, which plays the same scenes and draws them with SDL's software renderer.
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
  local args=(--scene "$scene" --frames "$frames" --screenshot "$out/$file" --data-dir "$data" --seed 1 "$@")
  if [ -n "${DISPLAY:-}" ]; then
    "$game" "${args[@]}"
  elif command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1080x1920x24" "$game" "${args[@]}"
  else
    SDL_VIDEODRIVER=dummy "$game" "${args[@]}"
  fi
  echo "wrote $out/$file"
}

window start 5 menu-en.png --language en-US
window start 5 menu-zh.png --language zh-CN
window 150 60 level-wait.png --language en-US

SDL_VIDEODRIVER=dummy "$demo" --seed 1 --data-dir "$data" --screenshots "$out" --language en-US
SDL_VIDEODRIVER=dummy "$demo" --seed 1 --data-dir "$data" --screenshots "$out" --language en-US --reach-target
