#!/usr/bin/env bash
# Screenshots of the scene "online" played by two game windows on one machine, as two players
# would: the first finds no room server and serves the room itself, the second joins it.
#   first.png    the first window: its own hero swinging and the second's in the air
#   second.png   the second window: its own hero and the first's, walking
# Each window shows both heroes and the room label "当前房间:rooms 2/4"; only its own hero has the
# touch controls.
#
#   scripts/screenshots-online.sh [OUT_DIR]        (default: $TUMBLET_BUILD/shots/online)
#
# Each picture comes from the game's own window (tumblet --screenshot with --screenshot-frame, so
# that both games stay in the room while the other takes its own), under Xvfb or with SDL's dummy
# video driver (scripts/screenshot.sh). The room is on a loopback port the system picks.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLET_BUILD:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
out="${1:-$build/shots/online}"
mkdir -p "$out"
work="$(mktemp -d)"
first=""
cleanup() {
  if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
key() { printf '{"frame": %d, "key": "%s", "action": "%s"}' "$1" "$2" "$3"; }

# The first walks right, then paces to and fro near the second's hero while the second takes its
# picture, and swings just before its own; the second jumps about when the first takes its picture.
events=("$(key 100 D down)" "$(key 138 D up)")
for start in 380 410 440 470 500; do
  events+=("$(key "$start" A down)" "$(key $((start + 15)) A up)" "$(key $((start + 15)) D down)" "$(key $((start + 30)) D up)")
done
events+=("$(key 592 J down)" "$(key 594 J up)")
(IFS=,; printf '[%s]\n' "${events[*]}") >"$work/first.json"
printf '[%s, %s]\n' "$(key 545 Space down)" "$(key 547 Space up)" >"$work/second.json"

TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" online 900 "$out/first.png" --screenshot-frame 600 \
  --room-server "127.0.0.1:$port" --input "$work/first.json" --data-dir "$work/first" >/dev/null 2>"$work/first.err" &
first=$!
for _ in $(seq 1 500); do
  grep -q "连接成功" "$work/first.err" 2>/dev/null && break
  sleep 0.02
done
TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" online 700 "$out/second.png" --screenshot-frame 400 \
  --room-server "127.0.0.1:$port" --input "$work/second.json" --data-dir "$work/second" >/dev/null 2>"$work/second.err"
wait "$first"
first=""
grep -q "serving it in this game" "$work/first.err" || { echo "the first window did not serve the room" >&2; cat "$work/first.err" >&2; exit 1; }
echo "wrote $out/first.png"
echo "wrote $out/second.png"
