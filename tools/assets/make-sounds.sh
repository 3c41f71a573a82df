#!/usr/bin/env bash
# Rebuilds the game's sound effects in assets/sounds from the engine's generator.
# Usage: tools/assets/make-sounds.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target tumblet-makesounds -j"$(nproc)"
"$build/app/makesounds/tumblet-makesounds" assets/sounds
