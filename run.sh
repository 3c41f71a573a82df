#!/usr/bin/env bash
# Installs what the game needs, builds it and runs it: a window on the title menu where there is a
# display, otherwise the headless demo of a box-drop level. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# A new build folder uses Ninja; an existing one keeps the generator it was made with.
generator=()
[ -e build/CMakeCache.txt ] || generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build -j"$jobs" --target tumblet
  exec ./build/app/tumblet/tumblet "$@"
fi
cmake --build build -j"$jobs" --target tumblet tumblet-demo
exec ./build/app/demo/tumblet-demo "$@"
