#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test (and a short fuzz run), then
# builds the web version and runs its tests (scripts/test-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The web build's libraries (built once, then skipped by their stamp) build beside the native
# build: most of their time is configure checks that keep one core busy.
mkdir -p build-web
setsid ./scripts/build-web.sh --deps-only >build-web/deps.log 2>&1 &
web_deps=$!
trap 'kill -- -"$web_deps" 2>/dev/null || true' EXIT
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh 15
fi
if ! wait "$web_deps"; then
  cat build-web/deps.log
  echo "test.sh: the web build's libraries failed to build" >&2
  exit 1
fi
trap - EXIT
./scripts/test-web.sh
