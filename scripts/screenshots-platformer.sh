#!/usr/bin/env bash
# Screenshots of the scene "platformer", for looking at it as a player would:
#   stand.png      the hero standing at the start, with the touch pad and key buttons
#   walk.png       walking right (D held)
#   air.png        in the air after a jump
#   dash.png       the dash roll, with its trail
#   attack1.png, attack2.png, attack3.png   the three swings of a combo
#   upside.png     upside down on the ceiling after the gravity toggle (the walkthrough, frame 880)
#   zoomed.png     zoomed out (V) with the touch buttons
#
#   scripts/screenshots-platformer.sh [OUT_DIR]        (default: $TUMBLET_BUILD/shots/platformer)
#
# Each comes from the game's own window (tumblet --screenshot with an --input script), under Xvfb or
# with SDL's dummy video driver (scripts/screenshot.sh).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLET_BUILD:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
out="${1:-$build/shots/platformer}"
mkdir -p "$out"
scripts="$(mktemp -d)"
trap 'rm -rf "$scripts"' EXIT

key() { printf '{"frame": %d, "key": "%s", "action": "%s"}' "$1" "$2" "$3"; }
tap() { printf '%s, %s' "$(key "$1" "$2" down)" "$(key $(($1 + 2)) "$2" up)"; }

shot() {  # name frames [input-json]
  local name="$1" frames="$2" input="${3:-}"
  local args=()
  if [ -n "$input" ]; then
    printf '[%s]\n' "$input" >"$scripts/$name.json"
    args=(--input "$scripts/$name.json")
  fi
  TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" platformer "$frames" "$out/$name.png" "${args[@]}" >/dev/null
  echo "wrote $out/$name.png"
}

shot stand 30
shot walk 50 "$(key 5 D down)"
shot air 28 "$(tap 10 Space)"
shot dash 47 "$(key 5 D down), $(tap 40 C)"
shot attack1 17 "$(tap 10 J)"
shot attack2 47 "$(tap 10 J), $(tap 40 J)"
shot attack3 77 "$(tap 10 J), $(tap 40 J), $(tap 70 J)"
TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" platformer 880 "$out/upside.png" \
  --input "$here/tests/game/platformer/walkthrough.json" >/dev/null && echo "wrote $out/upside.png"
shot zoomed 45 "$(tap 10 V)"
