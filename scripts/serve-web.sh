#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/build-web.sh) on http://127.0.0.1:PORT/ for
# trying it in a browser: scripts/serve-web.sh [PORT] (default 8080). Loopback only.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-web/index.html ]; then
  echo "serve-web.sh: no build-web/index.html yet: run scripts/build-web.sh first" >&2
  exit 2
fi
exec node web/serve.mjs build-web "${1:-8080}"
