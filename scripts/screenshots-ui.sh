#!/bin/sh
# Screenshots of the scene "ui" under Xvfb: the English screen, a Scale layer open over its dimmed
# mask, error notices, and the same labels in Chinese, Arabic and Thai.
#
#   scripts/screenshots-ui.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR holds app/tumblet/tumblet (default: build); OUT_DIR defaults to BUILD_DIR/screenshots-ui.
# The states that need a click are set up in a copy of the assets instead of an input script: the
# scene's helper opens a layer (openOnStart) or raises notices (errorsOnStart) itself.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
out=${2:-$build/screenshots-ui}
app=$build/app/tumblet/tumblet
[ -x "$app" ] || { echo "no $app: build the target tumblet first" >&2; exit 2; }
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# A copy of the assets whose "ui" scene has the helper's fields set: variant NAME FIELD VALUE.
variant() {
    mkdir -p "$work/$1"
    cp -R "$here/assets/." "$work/$1/"
    python3 - "$work/$1/scenes/ui.json" "$2" "$3" <<'PY'
import json, sys
path, field, value = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
scene = json.load(open(path, encoding="utf-8"))
for obj in scene["objects"]:
    for comp in obj.get("components", []):
        if comp.get("type") == "UiDemoScene":
            comp[field] = value
json.dump(scene, open(path, "w", encoding="utf-8"), ensure_ascii=False)
PY
}

# shot FILE LANGUAGE FRAMES [ASSETS]
shot() {
    assets=${4:-$here/assets}
    TUMBLET_BUILD="$build" "$here/scripts/screenshot.sh" ui "$3" "$out/$1" \
        --language "$2" --assets "$assets" --data-dir "$work/data"
}

variant scale openOnStart '"Canvas/LayerScale"'
variant errors errorsOnStart 3

shot ui-en.png en-US 30
shot ui-zh.png zh-CN 30
shot ui-ar.png ar-SA 30
shot ui-th.png th-TH 30
# 40 frames of 1/60 s: the opening (0.45 s) and the mask's dimming (0.2 s) have ended.
shot ui-scale-open-en.png en-US 40 "$work/scale"
shot ui-scale-open-ar.png ar-SA 40 "$work/scale"
# 8 frames: the three notices (0.3 s each) are still showing.
shot ui-errors-th.png th-TH 8 "$work/errors"
