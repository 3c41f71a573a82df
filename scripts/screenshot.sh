#!/usr/bin/env bash
# Runs the game in a window for N frames and writes a PNG of it, on a machine with or without a
# display: under Xvfb when there is no X server, or with SDL's dummy video driver when Xvfb is
# missing too (same pixels, no window at all).
#
#   scripts/screenshot.sh [SCENE] [FRAMES] [OUT.png] [extra tumblet options...]
#   TUMBLET_BUILD=build-render scripts/screenshot.sh demo 10 demo.png
#
# Defaults: scene "start", 30 frames, screenshot-<scene>.png; the executable comes from
# $TUMBLET_BUILD (default: build) under the repository.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scene="${1:-start}"
frames="${2:-30}"
out="${3:-screenshot-${scene}.png}"
shift $(( $# < 3 ? $# : 3 ))
build="${TUMBLET_BUILD:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
exe="$build/app/tumblet/tumblet"
if [ ! -x "$exe" ]; then
  echo "screenshot.sh: no executable at $exe (build the target tumblet first)" >&2
  exit 2
fi

# Software drawing is faster than emulated acceleration on a virtual display; no sound card needed.
export SDL_FRAMEBUFFER_ACCELERATION=0
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
args=(--scene "$scene" --frames "$frames" --screenshot "$out" "$@")

if [ -n "${DISPLAY:-}" ]; then
  "$exe" "${args[@]}"
elif command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1080x1920x24" "$exe" "${args[@]}"
else
  SDL_VIDEODRIVER=dummy "$exe" "${args[@]}"
fi
echo "wrote $out"
