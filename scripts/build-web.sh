#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly) into build-web/: the page index.html, tumblet.js,
# tumblet.wasm, the packaged assets tumblet.data, the fonts, and a .gz copy of each for servers that
# send precompressed files. Serve it with scripts/serve-web.sh.
#
# The libraries (SDL2 and its add-ons, freetype, harfbuzz, Box2D, fmt, pugixml, nlohmann-json) are
# built from Debian's source packages with Debian's emscripten, once, into a prefix that a stamp marks
# as done: build-web/deps/ by default, or $TUMBLET_WEB_DEPS (a prefix kept outside the tree survives
# a clean checkout). Nothing is downloaded from outside Debian's archive.
#
#   scripts/build-web.sh              # libraries (when not built yet), then the game
#   scripts/build-web.sh --deps-only  # just the libraries
#   scripts/build-web.sh --tests      # the game and its unit tests for node (build-web/cmake/tests)
#
# Environment: TUMBLET_WEB_DEPS (the library prefix), TUMBLET_WEB_JOBS (parallel jobs, default all
# cores), TUMBLET_WEB_BUILD_TYPE (default Release).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

deps_only=0
with_tests=0
for arg in "$@"; do
  case "$arg" in
    --deps-only) deps_only=1 ;;
    --tests) with_tests=1 ;;
    *) echo "build-web.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

out="$root/build-web"
prefix="${TUMBLET_WEB_DEPS:-$out/deps}"
jobs="${TUMBLET_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}"
build_type="${TUMBLET_WEB_BUILD_TYPE:-Release}"
mkdir -p "$out" "$prefix"
prefix=$(cd "$prefix" && pwd)

./scripts/install-deps.sh
# Debian's emscripten runs its JavaScript tools with node modules from the system folder.
export NODE_PATH=/usr/share/nodejs

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get source needs a deb-src entry for the archive the binaries come from.
ensure_deb_src() {
  if apt-get source --print-uris libsdl2 >/dev/null 2>&1; then return; fi
  local list=/etc/apt/sources.list.d/tumblet-deb-src.sources
  local text=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Every Debian stanza (Types: deb) again as Types: deb-src.
    text+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /Types:[^\n]*deb/ && /URIs:[^\n]*debian/ && !/deb-src/ {
                   sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f")
    text+=$'\n'
  done
  if [ -f /etc/apt/sources.list ]; then
    local old
    old=$(sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list)
    if [ -n "$old" ]; then
      echo "$old" | $SUDO tee /etc/apt/sources.list.d/tumblet-deb-src.list >/dev/null
    fi
  fi
  if [ -n "${text//[$'\n' ]/}" ]; then
    printf '%s\n' "$text" | $SUDO tee "$list" >/dev/null
  fi
  $SUDO apt-get update >/dev/null
}

# The recipe of the libraries. Its own text is part of the stamp: a changed recipe builds again.
build_deps() {
  local work="$prefix.work"
  rm -rf "$work"
  mkdir -p "$work/src"
  (cd "$work/src" && apt-get source -q libsdl2 box2d fmtlib pugixml nlohmann-json3 freetype harfbuzz \
      libsdl2-ttf libsdl2-image libsdl2-mixer >"$work/source.log" 2>&1) || { tail -30 "$work/source.log"; return 1; }
  src() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1" | head -1; }

  local common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
                -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
                -DCMAKE_POLICY_DEFAULT_CMP0077=NEW -Wno-dev)
  one() {
    local name=$1 dir=$2
    shift 2
    local log="$work/$name.log"
    echo "web deps: $name"
    if ! { emcmake cmake -S "$dir" -B "$work/build-$name" "${common[@]}" "$@" &&
           cmake --build "$work/build-$name" -j"$jobs" &&
           cmake --install "$work/build-$name"; } >"$log" 2>&1; then
      echo "web deps: $name failed; the end of $log:" >&2
      tail -40 "$log" >&2
      return 1
    fi
  }

  # SDL2's configure is the slowest part: it runs beside the other libraries.
  one SDL2 "$(src 'libsdl2-2*')" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF &
  local sdl=$!
  (
    one box2d "$(src 'box2d-*')" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
    one fmt "$(src 'fmtlib-*')" -DFMT_TEST=OFF -DFMT_DOC=OFF
    one pugixml "$(src 'pugixml-*')" -DPUGIXML_BUILD_TESTS=OFF
    one nlohmann_json "$(src 'nlohmann-json3-*')" -DJSON_BuildTests=OFF -DJSON_Install=ON
  ) &
  local small=$!
  one freetype "$(src 'freetype-*')" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  one harfbuzz "$(src 'harfbuzz-*')" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
      -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
  wait "$small"
  wait "$sdl"

  local addon=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")
  one SDL2_ttf "$(src 'libsdl2-ttf-*')" "${addon[@]}" -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_VENDORED=OFF \
      -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON &
  local ttf=$!
  one SDL2_image "$(src 'libsdl2-image-*')" "${addon[@]}" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
      -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_AVIF=OFF \
      -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_INSTALL=ON &
  local image=$!
  one SDL2_mixer "$(src 'libsdl2-mixer-*')" "${addon[@]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
      -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
      -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
      -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_INSTALL=ON &
  local mixer=$!
  wait "$ttf"
  wait "$image"
  wait "$mixer"
  rm -rf "$work"
}

# The parts that come from Debian's binary packages as sources: asio's headers (libasio-dev) and
# GoogleTest (libgtest-dev, /usr/src/googletest) for the unit tests under node.
build_extra_deps() {
  local work="$prefix.work-extra"
  rm -rf "$work" "$prefix/include/asio" "$prefix/include/asio.hpp"
  mkdir -p "$work" "$prefix/include"
  cp -r /usr/include/asio /usr/include/asio.hpp "$prefix/include/"
  echo "web deps: googletest"
  if ! { emcmake cmake -S /usr/src/googletest -B "$work/build-gtest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_GMOCK=ON \
           -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON -Wno-dev &&
         cmake --build "$work/build-gtest" -j"$jobs" && cmake --install "$work/build-gtest"; } >"$work/gtest.log" 2>&1; then
    echo "web deps: googletest failed; the end of $work/gtest.log:" >&2
    tail -40 "$work/gtest.log" >&2
    return 1
  fi
  rm -rf "$work"
}

# A stamp per group: its key is the group's recipe and the compiler's version.
built_once() {
  local fn=$1 stamp="$prefix/.tumblet-$1-stamp" key
  key=$( { declare -f "$fn"; emcc --version | head -1; } | sha256sum | cut -d' ' -f1)
  [ "$(cat "$stamp" 2>/dev/null)" = "$key" ] && return 0
  [ "$fn" = build_deps ] && ensure_deb_src
  local start
  start=$(date +%s)
  rm -f "$stamp"
  "$fn"
  echo "$key" >"$stamp"
  echo "web deps: $fn took $(( $(date +%s) - start )) s ($prefix)"
}
built_once build_deps
built_once build_extra_deps
[ "$deps_only" -eq 1 ] && exit 0

# The game.
cm="$out/cmake"
tests_flag=OFF
[ "$with_tests" -eq 1 ] && tests_flag=ON
emcmake cmake -S . -B "$cm" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DTUMBLET_WEB_DEPS="$prefix" \
  -DTUMBLET_BUILD_TESTS="$tests_flag" -DTUMBLET_BUILD_BENCH=OFF -DTUMBLET_WEB_SITE="$out" >/dev/null
# "all" holds the game, its node form and the unit tests; the site target copies the page's files.
[ "$with_tests" -eq 1 ] && cmake --build "$cm" -j"$jobs"
cmake --build "$cm" -j"$jobs" --target tumblet_web_site
echo "web build: $out/index.html"
