#!/usr/bin/env bash
# Measures the game's own memory in each scene, in a 1080 x 1920 window under a virtual X server
# (Xvfb), with SDL's dummy sound device (clips are decoded as with a sound card).
#
#   scripts/measure-memory.sh [SCENE...]          # default: every scene under assets/scenes/
#   TUMBLET_BUILD=build-rel SECONDS_PER_SCENE=12 scripts/measure-memory.sh rhythm ui
#
# Each scene runs for SECONDS_PER_SCENE seconds (default 10) from the start of the process, with the
# random seed SEED (default 1: the rooms scene's maze, and so which wall pictures it draws, is the
# same from run to run); the figures are read from /proc/PID/status (VmRSS, VmHWM) and
# /proc/PID/smaps_rollup (Anonymous: the process's own heap and private mappings, not the shared
# libraries or files it maps) every half second, and the table shows the last reading and the
# largest anonymous figure seen. Then the game is stopped (SIGTERM, SIGKILL two seconds later).
# Prints a Markdown table, figures in MB (2^20 bytes), with the machine's load average.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLET_BUILD:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
exe="$build/app/tumblet/tumblet"
if [ ! -x "$exe" ]; then
  echo "measure-memory.sh: no executable at $exe (build the target tumblet first)" >&2
  exit 2
fi
seconds="${SECONDS_PER_SCENE:-10}"
seed="${SEED:-1}"
case "$seed" in ''|*[!0-9]*) echo "measure-memory.sh: SEED must be a whole number" >&2; exit 2 ;; esac
case "$seconds" in ''|*[!0-9]*) echo "measure-memory.sh: SECONDS_PER_SCENE must be a whole number" >&2; exit 2 ;; esac
if [ "$seconds" -lt 2 ] || [ "$seconds" -gt 120 ]; then
  echo "measure-memory.sh: SECONDS_PER_SCENE must be 2 to 120" >&2
  exit 2
fi

scenes=("$@")
if [ ${#scenes[@]} -eq 0 ]; then
  for f in "$here"/assets/scenes/*.json; do scenes+=("$(basename "$f" .json)"); done
fi

export SDL_FRAMEBUFFER_ACCELERATION=0
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
data="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null 2>&1 || { echo "measure-memory.sh: needs Xvfb (package xvfb)" >&2; exit 2; }
  . "$(dirname "$0")/xvfb.sh"
  start_xvfb 1200x2000x24
fi

kb() { awk -v k="$1" '$1 == k":" {print $2; exit}' "$2" 2>/dev/null || true; }
mb() { awk -v v="${1:-0}" 'BEGIN {printf "%.1f", v / 1024}'; }

echo "Memory at 1080x1920, ${seconds} s per scene, seed ${seed}, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| scene | VmRSS | VmHWM | anonymous | anonymous, largest |"
echo "|---|---:|---:|---:|---:|"
for scene in "${scenes[@]}"; do
  "$exe" --scene "$scene" --window 1080x1920 --seed "$seed" --data-dir "$data/$scene" >"$data/$scene.log" 2>&1 &
  game_pid=$!
  rss="" hwm="" anon="" peak=0
  end=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$end" ] && kill -0 "$game_pid" 2>/dev/null; do
    sleep 0.5
    cp "/proc/$game_pid/status" "$data/status" 2>/dev/null || break
    cp "/proc/$game_pid/smaps_rollup" "$data/rollup" 2>/dev/null || break
    rss="$(kb VmRSS "$data/status")"
    hwm="$(kb VmHWM "$data/status")"
    anon="$(kb Anonymous "$data/rollup")"
    [ -n "$anon" ] && [ "$anon" -gt "$peak" ] && peak="$anon"
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill -TERM "$game_pid" 2>/dev/null || true
    for _ in $(seq 20); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$game_pid" 2>/dev/null || true
  else
    echo "measure-memory.sh: scene $scene ended early (log: $(tail -n 1 "$data/$scene.log"))" >&2
  fi
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  echo "| $scene | $(mb "$rss") | $(mb "$hwm") | $(mb "$anon") | $(mb "$peak") |"
done
