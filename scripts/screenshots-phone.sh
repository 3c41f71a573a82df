#!/bin/sh
# Screenshots of the app on phone shapes under Xvfb (scripts/screenshot.sh): every scene at
# 1080x2400, 2400x1080, 1536x2048 and 720x1280 in English, and at each shape in English, Chinese and
# Arabic: the title menu, its question before quitting (Escape), the games list, its settings (a tap
# on the settings button), the pause layer (Escape at frame 5) of a box-drop level and of the
# platformer, and the results panels of a box-drop level (the ball released by a tap, the round
# played out) and of the rhythm game (its recorded play, tests/fixtures/rhythm/play.json).
#
#   scripts/screenshots-phone.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR holds app/tumblet/tumblet (default: build); OUT_DIR defaults to BUILD_DIR/screenshots-phone.
# The rhythm results take half a minute a picture.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
out=${2:-$build/screenshots-phone}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
echo '[{"frame": 5, "key": "Escape", "action": "down"}, {"frame": 6, "key": "Escape", "action": "up"}]' > "$tmp/escape.json"
# The box-drop ball waits at its start point (0, 15.4 in the world) for a tap.
echo '[{"frame": 30, "pointer": "down", "world": [0, 15.4]}, {"frame": 32, "pointer": "up", "world": [0, 15.4]}]' > "$tmp/release.json"

shot() {  # SCENE FRAMES NAME SHAPE LANGUAGE [OPTIONS...]
    scene=$1 frames=$2 name=$3 shape=$4 lang=$5
    shift 5
    TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" "$scene" "$frames" "$out/$name-$shape-$lang.png" --window "$shape" --language "$lang" "$@" >/dev/null 2>&1 ||
        echo "screenshots-phone.sh: $name at $shape in $lang failed" >&2
}

shapes="1080x2400 2400x1080 1536x2048 720x1280"
scenes="start games 150 platformer platformer2 rooms rhythm topdown online ui net animdemo"
for shape in $shapes; do
    w=${shape%x*} h=${shape#*x}
    # The games list's settings button, 96 reference pixels in from the top-right corner of a canvas
    # of 1080 x 1920 upright and 1920 x 1080 sideways (screen pixels from the lower left).
    echo "$w $h" | awk '{ s = $1 > $2 ? ($1 / 1920 < $2 / 1080 ? $1 / 1920 : $2 / 1080) : ($1 / 1080 < $2 / 1920 ? $1 / 1080 : $2 / 1920);
        x = $1 - 96 * s; y = $2 - 96 * s;
        printf "[{\"frame\": 20, \"pointer\": \"down\", \"screen\": [%d, %d]}, {\"frame\": 22, \"pointer\": \"up\", \"screen\": [%d, %d]}]\n", x, y, x, y }' > "$tmp/settings.json"
    for scene in $scenes; do
        shot "$scene" 45 "$scene" "$shape" en-US
    done
    for lang in en-US zh-CN ar-SA; do
        [ "$lang" = en-US ] || { shot start 45 start "$shape" "$lang"; shot games 45 games "$shape" "$lang"; }
        shot start 60 quit "$shape" "$lang" --input "$tmp/escape.json"
        shot games 70 settings "$shape" "$lang" --input "$tmp/settings.json"
        shot 150 45 pause-150 "$shape" "$lang" --input "$tmp/escape.json"
        shot platformer 45 pause-platformer "$shape" "$lang" --input "$tmp/escape.json"
        shot 150 800 results-150 "$shape" "$lang" --input "$tmp/release.json"
        shot rhythm 1850 results-rhythm "$shape" "$lang" --input "$here/tests/fixtures/rhythm/play.json"
    done
done
echo "screenshots in $out"
