#!/usr/bin/env bash
# The web build's tests (scripts/test.sh runs them after the native ones):
#   1. builds the web version with its unit tests (scripts/build-web.sh --tests);
#   2. runs the unit test programs that apply in a browser's setting under node (not those that
#      start processes, open sockets on threads, or play through an audio device);
#   3. plays the same input script headless natively and under node: the two dumps must be equal;
#   4. the browser test (web/test/browser.mjs): Debian's chromium through playwright-core on a
#      loopback server, with a native room server and game for the online check; its screenshots
#      and report.json (download sizes and times, frame rates) go to build-web/test-shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/build-web.sh --tests
jobs="${TUMBLET_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cm=build-web/cmake

# npm packages of the browser test, at the versions of package-lock.json.
if ! node -e 'require.resolve("playwright-core"); require.resolve("ws")' >/dev/null 2>&1; then
  npm ci --no-audit --no-fund --loglevel=error
fi

echo "== unit tests under node"
# Programs and tests that do not apply on the web: child processes (the game executable, servers),
# networking on threads, the audio device. Kept in one place: web/test/node-skips.txt.
skip_programs=$(sed -n 's/^program \([^ ]*\).*/\1/p' web/test/node-skips.txt)
skip_tests=$(sed -n 's/^test \([^ ]*\).*/\1/p' web/test/node-skips.txt | paste -sd: -)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
logs="$work/logs"
mkdir -p "$logs"
# The slowest programs (every scene laid out on every window shape) run in shards side by side,
# so that no one program holds up the rest: "PROGRAM SHARD SHARDS" per line. GoogleTest's own
# sharding reads the environment, which a program under node does not see: a shard is a filter of
# every n-th test the program lists.
shards_of() {
  case "$1" in
    test_game_phone) echo 6 ;;
    *) echo 1 ;;
  esac
}
run_node_test() {
  local js=$1 i=$2 n=$3 name filter
  name=$(basename "$js" .js)
  filter="-$skip_tests"
  if [ "$n" -gt 1 ]; then
    name="$name.$i"
    local mine
    mine=$(node --no-experimental-fetch "$js" --gtest_list_tests |
      awk -v n="$n" -v i="$i" '/^[^ ]/ { suite = $1; next } /^  / { if (count++ % n == i) print suite $1 }' | paste -sd: -)
    if [ -z "$mine" ]; then
      echo "ok   $name (no tests)"
      return
    fi
    filter="$mine$filter"
  fi
  if node --no-experimental-fetch "$js" --gtest_brief=1 --gtest_filter="$filter" >"$logs/$name.log" 2>&1; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    touch "$logs/failed"
  fi
}
export -f run_node_test
export skip_tests logs
runs=()
for js in "$cm"/tests/test_*.js; do
  name=$(basename "$js" .js)
  if grep -qx "$name" <<<"$skip_programs"; then continue; fi
  n=$(shards_of "$name")
  for ((i = 0; i < n; ++i)); do runs+=("$js $i $n"); done
done
if [ ${#runs[@]} -eq 0 ]; then
  echo "test-web.sh: no unit test programs in $cm/tests" >&2
  exit 1
fi
printf '%s\n' "${runs[@]}" | xargs -P "$jobs" -L1 bash -c 'run_node_test "$@"' _
if [ -e "$logs/failed" ]; then
  for f in "$logs"/*.log; do
    grep -q "FAILED\|Aborted\|RuntimeError\|exception" "$f" && { echo "--- $f"; tail -40 "$f"; }
  done
  echo "test-web.sh: unit tests failed under node" >&2
  exit 1
fi

echo "== the same input headless natively and under node"
native=build/app/tumblet/tumblet
# The native game, and the room server for the browser test's room beside a native game.
if [ ! -x "$native" ] || [ ! -x build/app/roomserver/tumblet-roomserver ]; then
  generator=()
  [ -e build/CMakeCache.txt ] || generator=(-G Ninja)
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$jobs" --target tumblet tumblet-roomserver
fi
play="$work/play"
mkdir -p "$play/native" "$play/node"
opts=(--headless --scene start --seed 5 --frames 900 --input web/test/play-150.json)
"$native" "${opts[@]}" --data-dir "$play/native" --dump "$play/native.json"
node --no-experimental-fetch "$cm/tumblet_node.js" "${opts[@]}" --data-dir "$play/node" --dump "$play/node.json"
if ! cmp -s "$play/native.json" "$play/node.json"; then
  diff <(python3 -m json.tool "$play/native.json") <(python3 -m json.tool "$play/node.json") | head -40
  echo "test-web.sh: the dumps differ" >&2
  exit 1
fi
cmp -s "$play/native/PlayerDataManger.Json" "$play/node/PlayerDataManger.Json" ||
  { echo "test-web.sh: the save files differ" >&2; exit 1; }
# The script plays a whole round: the level opened from the menu, a score, the result panel.
python3 - "$play/native.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
objects = {o["path"]: o for o in d["objects"]}
score = next(c["fields"]["text"] for c in objects["Canvas/Score"]["components"] if c["type"] == "Text")
assert d["scene"] == "150" and objects["Canvas/ResultPanel"]["activeInHierarchy"] and int(score) > 0, \
    f"the input script did not play a round of 150 to its end (scene {d['scene']}, score {score})"
PY
echo "ok   equal dumps and save files ($(wc -c <"$play/native.json") bytes)"

echo "== the browser test"
node web/test/browser.mjs build-web build-web/test-shots
