#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/build-web.sh) for trying it in a browser:
#   scripts/serve-web.sh [PORT] [--public]   (default port 8080)
# On http://127.0.0.1:PORT/ only, unless --public: then on every address of this machine, so that
# a phone on the same network opens the page at http://ADDRESS:PORT/ (the addresses are printed).
# The page plays online with the servers of the host it came from (their WebSocket ports, see
# docs/web.md), so start them on this machine too, on addresses the phone reaches.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-web/index.html ]; then
  echo "serve-web.sh: no build-web/index.html yet: run scripts/build-web.sh first" >&2
  exit 2
fi
port=8080
public=()
for arg in "$@"; do
  case "$arg" in
    --public) public=(--public) ;;
    [0-9]*) port=$arg ;;
    *) echo "serve-web.sh: unknown option $arg (serve-web.sh [PORT] [--public])" >&2; exit 2 ;;
  esac
done
exec node web/serve.mjs build-web "$port" "${public[@]}"
