#!/usr/bin/env bash
# Builds the project with sanitizers in a build folder of its own and runs the tests under them.
#
#   scripts/sanitize.sh            AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite
#                                  (build-asan/, preset "asan")
#   scripts/sanitize.sh --tsan     ThreadSanitizer, the networking and save tests (build-tsan/,
#                                  preset "tsan")
#   scripts/sanitize.sh ... -R RE  only the tests whose name matches RE (passed on to ctest)
#
# Undefined behaviour stops the program, a memory fault or a data race fails its test; the exit
# status is non-zero when any test failed. Build folders can be moved with $TUMBLET_ASAN_BUILD and
# $TUMBLET_TSAN_BUILD.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TUMBLET_JOBS:-$(nproc 2>/dev/null || echo 2)}

mode=asan
if [ "${1:-}" = "--tsan" ]; then
  mode=tsan
  shift
fi

# Test programs of the code that runs on more than one thread: the TCP client's and the room
# service's I/O threads and the save writer. Programs not built (yet) are skipped.
tsan_programs="test_game_net test_game_foundation test_engine_net test_engine_net_room test_engine_net_websocket test_engine_net_redis test_engine_assets"

if [ "$mode" = asan ]; then
  build=${TUMBLET_ASAN_BUILD:-$root/build-asan}
  sanitize="address,undefined"
else
  build=${TUMBLET_TSAN_BUILD:-$root/build-tsan}
  sanitize="thread"
fi

# ccache keeps the sanitized objects too, so a second run rebuilds only what changed.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBLET_SANITIZE="$sanitize" \
  -DTUMBLET_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null

# Headless runs: no window, no sound card.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks are reported by the address run too; the suppressions cover the system libraries' own
# process-lifetime allocations (fontconfig, SDL), not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

if [ "$mode" = asan ]; then
  cmake --build "$build" -j"$jobs"
  ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 1200 "$@"
  exit $?
fi

targets=""
known=$(cmake --build "$build" --target help)
for p in $tsan_programs; do
  if grep -qx "\.\.\. $p" <<<"$known"; then targets="$targets $p"; fi
done
if [ -z "$targets" ]; then
  echo "no networking or save test programs to build" >&2
  exit 1
fi
# The server tests run the server executables too, and the online tests two games.
for p in tumblet tumblet-roomserver tumblet-msgserver; do
  if grep -qx "\.\.\. $p" <<<"$known"; then targets="$targets $p"; fi
done
# shellcheck disable=SC2086
cmake --build "$build" -j"$jobs" --target $targets
status=0
for p in $targets; do
  case $p in tumblet | tumblet-*) continue ;; esac
  exe=$(find "$build/tests" -type f -name "$p" -perm -u+x | head -n 1)
  echo "== $p"
  filter=()
  if [ "${1:-}" = "-R" ] && [ -n "${2:-}" ]; then filter=(--gtest_filter="*${2}*"); fi
  "$exe" "${filter[@]}" || status=1
done
exit $status
