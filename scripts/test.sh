#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test (and a short fuzz run).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh 15
fi
