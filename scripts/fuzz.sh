#!/bin/sh
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs each
# for a bounded time, all at once.
#
#   scripts/fuzz.sh [SECONDS]      default 30 seconds per target
#
# $TUMBLET_FUZZ_TARGETS picks targets (default: all five); $TUMBLET_JOBS the build's jobs (all cores);
# $TUMBLET_FUZZ_BUILD_NICE a niceness for the build (not the runs), for a build beside other work.
#
# Build directory: build-fuzz/ (or $TUMBLET_FUZZ_BUILD). Each target keeps its growing corpus in
# <build>/corpus/<target>, seeded from fuzz/corpus/; crash inputs go to <build>/artifacts/.
# Exits non-zero when a target found a fault.
set -eu
secs=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TUMBLET_FUZZ_BUILD:-$root/build-fuzz}
targets=${TUMBLET_FUZZ_TARGETS:-fuzz_frame fuzz_nrbf fuzz_room fuzz_map fuzz_controller}
jobs=${TUMBLET_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The whole tree is built with the sanitizers and the fuzzer's coverage instrumentation, so that the
# engine's readers that fuzz_map and fuzz_controller link are instrumented where they live.
# A new build folder uses Ninja (as scripts/test.sh does); an existing one keeps its generator.
generator=""
[ -e "$build/CMakeCache.txt" ] || generator="-G Ninja"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" $generator -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTUMBLET_BUILD_FUZZ=ON -DTUMBLET_BUILD_TESTS=OFF -DTUMBLET_BUILD_BENCH=OFF \
  -DTUMBLET_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
# shellcheck disable=SC2086
nice -n "${TUMBLET_FUZZ_BUILD_NICE:-0}" cmake --build "$build" --target $targets -j"$jobs"

mkdir -p "$build/artifacts"
pids=""
for t in $targets; do
  mkdir -p "$build/corpus/$t"
  "$build/fuzz/$t" -max_total_time="$secs" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "$root/fuzz/corpus/${t#fuzz_}" \
    >"$build/$t.log" 2>&1 &
  pids="$pids $!"
done

status=0
for p in $pids; do wait "$p" || status=1; done
for t in $targets; do
  echo "== $t"
  grep -E '^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|cov:|ERROR|SUMMARY' \
    "$build/$t.log" | tail -n 8
done
exit $status
