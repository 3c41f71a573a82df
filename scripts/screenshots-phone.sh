#!/bin/sh
# Screenshots of the app on phone shapes under Xvfb (scripts/screenshot.sh): every scene at
# 1080x2400, 2400x1080, 1536x2048 and 720x1280, and the pause layer open (Escape at frame 5) in
# English, Chinese and Arabic at each shape.
#
#   scripts/screenshots-phone.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR holds app/tumblet/tumblet (default: build); OUT_DIR defaults to BUILD_DIR/screenshots-phone.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
out=${2:-$build/screenshots-phone}
mkdir -p "$out"
pause=$(mktemp)
trap 'rm -f "$pause"' EXIT INT TERM
echo '[{"frame": 5, "key": "Escape", "action": "down"}, {"frame": 6, "key": "Escape", "action": "up"}]' > "$pause"

shapes="1080x2400 2400x1080 1536x2048 720x1280"
scenes="start games 150 platformer platformer2 rooms rhythm topdown online ui net animdemo"
for shape in $shapes; do
    for scene in $scenes; do
        TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" "$scene" 45 "$out/$scene-$shape.png" --window "$shape" --language en-US >/dev/null 2>&1 ||
            echo "screenshots-phone.sh: $scene at $shape failed" >&2
    done
    for lang in en-US zh-CN ar-SA; do
        TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" 150 45 "$out/pause-150-$shape-$lang.png" --window "$shape" --language "$lang" --input "$pause" >/dev/null 2>&1 ||
            echo "screenshots-phone.sh: the pause at $shape in $lang failed" >&2
        TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" platformer 45 "$out/pause-platformer-$shape-$lang.png" --window "$shape" --language "$lang" --input "$pause" >/dev/null 2>&1 ||
            echo "screenshots-phone.sh: the platformer's pause at $shape in $lang failed" >&2
    done
done
echo "screenshots in $out"
