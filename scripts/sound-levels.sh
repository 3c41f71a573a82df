#!/usr/bin/env bash
# Plays each game for a while in a window with SDL's disk audio driver, which writes what the mixer
# sends to the sound card into a file, and prints each game's peak (of full scale) and how much of
# the run had sound. A peak of 1.00 means the mix clipped; "silent" means nothing played.
#
#   scripts/sound-levels.sh [SCENE...]      (default: every game; executable from $TUMBLET_BUILD)
#
# Inputs are scripted (tumblet --input) so that each game makes its usual sounds: the box-drop ball
# dropped through crates with taps, the platformer walked, jumped and swung, a doorway walked
# through, followers touched, a room joined, a rhythm chart played, buttons clicked.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLET_BUILD:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(150 platformer platformer2 rooms topdown online rhythm ui net)

key() { printf '{"frame": %d, "key": "%s", "action": "%s"}' "$1" "$2" "$3"; }
tap() { printf '{"frame": %d, "pointer": "down", "screen": [%d, %d]}, {"frame": %d, "pointer": "up", "screen": [%d, %d]}' "$1" "$2" "$3" $(( $1 + 2 )) "$2" "$3"; }

input_for() {  # the input script of a scene, as JSON
  case "$1" in
    150|300|500|1000)
      echo '[{"frame": 40, "pointer": "down", "world": [0, 15.3]}, {"frame": 46, "pointer": "move", "world": [-0.5, 15.3]},
             {"frame": 50, "pointer": "up", "world": [-0.5, 15.3]},
             {"frame": 90, "pointer": "down", "world": [-0.45, 12.0]}, {"frame": 91, "pointer": "up"},
             {"frame": 140, "pointer": "down", "world": [-0.55, 9.6]}, {"frame": 141, "pointer": "up"},
             {"frame": 190, "pointer": "down", "world": [-0.5, 7.4]}, {"frame": 191, "pointer": "up"}]' ;;
    platformer|platformer2|online)
      echo "[$(key 60 D down), $(key 70 Space down), $(key 74 Space up), $(key 90 J down), $(key 92 J up),
             $(key 100 J down), $(key 102 J up), $(key 110 J down), $(key 112 J up), $(key 130 Space down),
             $(key 133 Space up), $(key 140 Space down), $(key 143 Space up), $(key 200 D up), $(key 220 A down),
             $(key 260 J down), $(key 262 J up), $(key 300 A up)]" ;;
    rooms) echo "[$(key 30 D down), $(key 130 D up), $(key 140 W down), $(key 240 W up), $(key 250 A down), $(key 350 A up)]" ;;
    topdown) echo "[$(key 20 Right down), $(key 20 Up down), $(key 120 Up up), $(key 200 Right up), $(key 200 Left down), $(key 330 Left up)]" ;;
    rhythm)
      local s="" f
      for f in $(seq 150 20 560); do s+="$(key "$f" Q down), $(key $(( f + 3 )) Q up), $(key "$f" J down), $(key $(( f + 3 )) J up), "; done
      echo "[${s%, }]" ;;
    ui) echo "[$(tap 40 650 1460), $(tap 100 540 950), $(tap 160 650 1200), $(tap 220 540 950), $(tap 280 410 690)]" ;;
    net) echo "[$(tap 40 540 1580), $(tap 80 540 1580)]" ;;
    *) echo "[]" ;;
  esac
}

export SDL_AUDIODRIVER=disk SDL_FRAMEBUFFER_ACCELERATION=0
for scene in "${scenes[@]}"; do
  input_for "$scene" > "$work/$scene.json"
  export SDL_DISKAUDIOFILE="$work/$scene.raw"
  # UI taps are in the scene's reference pixels: the window is opened at that size.
  size="$(python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["settings"]["referenceResolution"]; print(f"{r[0]}x{r[1]}")' "$here/assets/scenes/$scene.json")"
  "$here/scripts/screenshot.sh" "$scene" 600 "$work/$scene.png" --window "$size" --input "$work/$scene.json" \
      --data-dir "$work/data-$scene" --seed 1 --language en-US >/dev/null 2>"$work/$scene.err" || {
    echo "$scene: the game failed"; cat "$work/$scene.err"; continue; }
  python3 - "$scene" "$work/$scene.raw" <<'PY'
import array, sys
scene, path = sys.argv[1], sys.argv[2]
samples = array.array("h")
with open(path, "rb") as f:
    samples.frombytes(f.read())
if sys.byteorder == "big":
    samples.byteswap()
if not samples:
    print(f"{scene:12s} no audio written")
    sys.exit(0)
peak = max(max(samples), -min(samples)) / 32768
block = 4410 * 2  # 0.1 s of 44.1 kHz stereo
blocks = [samples[i:i + block] for i in range(0, len(samples), block)]
sounding = sum(1 for b in blocks if max(abs(v) for v in b) > 64)
clipped = sum(1 for v in samples if v >= 32767 or v <= -32768)
state = "silent" if sounding == 0 else ("CLIPPED" if clipped else "ok")
print(f"{scene:12s} peak {peak:4.2f}  sound in {sounding}/{len(blocks)} tenths of a second  clipped samples {clipped}  {state}")
PY
done
