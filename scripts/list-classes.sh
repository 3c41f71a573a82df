#!/usr/bin/env bash
# Rewrites docs/classes.md from `tumblet --list-classes` (the app test fails until it matches);
# the executable comes from $TUMBLET_BUILD (default: build) under the repository.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/${TUMBLET_BUILD:-build}/app/tumblet/tumblet" --list-classes --assets "$here/assets" >"$here/docs/classes.md"
