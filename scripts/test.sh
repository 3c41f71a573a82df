#!/usr/bin/env bash
# Installs what the build needs, checks the formatting, builds everything and runs every test (and
# a short fuzz run), then builds the web version and runs its tests (scripts/test-web.sh). Ends with
# the time each stage took.
#
# What runs beside what: the web build's libraries build from the start (mostly configure checks
# that keep one core busy); the fuzz targets build and run after the native build, at a low
# priority (the runs at the normal one), beside the native tests and the web build, which take the
# cores first.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p build-web

begin=$SECONDS
times=()
# stage NAME COMMAND...: runs the command and notes how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  times+=("$(printf '%6d s  %s' $((SECONDS - start)) "$name")")
}
report() {
  echo "== stage times (from the start of the build)"
  printf '%s\n' "${times[@]}"
  if [ -s build-web/deps.time ]; then
    printf '%6d s  %s\n' "$(cat build-web/deps.time)" "the web build's libraries (beside the above)"
  fi
  if [ -s build-fuzz/test.time ]; then
    printf '%6d s  %s\n' "$(cat build-fuzz/test.time)" "the fuzz targets' build and run (beside the above)"
  fi
  printf '%6d s  %s\n' $((SECONDS - begin)) "in all"
}

background=()
trap 'for p in ${background[@]+"${background[@]}"}; do kill -- -"$p" 2>/dev/null || true; done' EXIT
# in_background NAME COMMAND...: runs the command in a session of its own, its output in NAME.log
# and the seconds it took in NAME.time.
in_background() {
  local name=$1
  shift
  rm -f "$name.time"
  setsid bash -c 'start=$SECONDS; "$@"; status=$?; echo $((SECONDS - start)) >"$0.time"; exit $status' \
    "$name" "$@" >"$name.log" 2>&1 &
  background+=($!)
}
in_background build-web/deps ./scripts/build-web.sh --deps-only
web_deps=${background[-1]}

stage "format check" ./scripts/format.sh --check
# A new build folder uses Ninja: it starts each source as soon as what it needs is there (make
# waits for the whole library below). An existing folder keeps the generator it was made with.
generator=()
[ -e build/CMakeCache.txt ] || generator=(-G Ninja)
configure() { cmake -S . -B build ${generator[@]+"${generator[@]}"} -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; }
stage "native configure" configure
stage "native build" cmake --build build -j"$jobs"

fuzz=""
if [ -x scripts/fuzz.sh ]; then
  mkdir -p build-fuzz
  in_background build-fuzz/test env TUMBLET_FUZZ_BUILD_NICE=15 scripts/fuzz.sh 15
  fuzz=${background[-1]}
fi
stage "native tests" ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

wait_web_deps() {
  if ! wait "$web_deps"; then
    cat build-web/deps.log
    echo "test.sh: the web build's libraries failed to build" >&2
    return 1
  fi
}
stage "waiting for the web build's libraries" wait_web_deps
stage "web build and tests" ./scripts/test-web.sh

wait_fuzz() {
  local status=0
  wait "$fuzz" || status=$?
  cat build-fuzz/test.log
  if [ "$status" -ne 0 ]; then
    echo "test.sh: the fuzz run failed" >&2
    return 1
  fi
}
[ -n "$fuzz" ] && stage "waiting for the fuzz run" wait_fuzz
trap - EXIT
report
