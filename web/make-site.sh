#!/bin/sh
# Writes the web site: make-site.sh SITE PAGE JS WASM DATA LATER_FONTS_DIR
# The page, code and data go to SITE, the fonts fetched later to SITE/fonts/; each file also as a
# .gz copy (gzip -9, no name or time inside, so equal inputs give equal bytes) for servers that send
# precompressed files.
set -eu
site=$1 page=$2 js=$3 wasm=$4 data=$5 fonts=$6
mkdir -p "$site/fonts"
cp "$page" "$site/index.html"
cp "$js" "$wasm" "$data" "$site/"
cp "$fonts"/* "$site/fonts/"
for f in "$site/index.html" "$site/$(basename "$js")" "$site/$(basename "$wasm")" "$site/$(basename "$data")" "$site"/fonts/*; do
  case "$f" in *.gz) continue ;; esac
  gzip -9 -n -c "$f" >"$f.gz"
done
