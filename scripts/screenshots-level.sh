#!/usr/bin/env bash
# Screenshots of the second platformer level, from its recorded play (the walkthrough test's
# script), for looking at it as a player would:
#   sign.png       a dialogue line over the sign
#   chase.png      the first monster chasing the hero, both health bars shown
#   hit.png        the monster hit, its bar lowered
#   platform.png   the hero carried over the first pit by the moving platform
#   bounce.png     thrown up by the spring
#
#   scripts/screenshots-level.sh [OUT_DIR]        (default: $TUMBLET_BUILD/shots/level)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLET_BUILD:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
out="${1:-$build/shots/level}"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
play="$here/tests/fixtures/platformer2/play.json"

shot() {  # name frames
  rm -rf "$data/save"
  TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" platformer2 "$2" "$out/$1.png" --input "$play" \
    --data-dir "$data/save" >/dev/null
  echo "wrote $out/$1.png"
}

shot sign 80
shot chase 300
shot hit 345
shot platform 800
shot bounce 1005
