#!/usr/bin/env bash
# Draws the tile map art as SVG and renders it with rsvg-convert (Debian librsvg2-bin):
#   assets/maps/tiles.svg -> tiles.png                 the level tileset, 4 x 4 tiles of 32 px
#   assets/sprites/animdemo/critters.svg -> critters.png   animation frames, 4 x 3 cells of 32 px
# Both sheets have a margin of 1 px and 2 px between cells. Each tile's art reaches 1 px past its
# cell into the spacing (and is clipped there), so a tile drawn scaled with linear filtering takes
# its own edge colour from the border, never its neighbour's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
command -v rsvg-convert >/dev/null || { echo "make-tiles.sh: needs rsvg-convert (apt-get install librsvg2-bin)" >&2; exit 2; }

# cell COLUMN ROW CONTENT: one 32 px cell at its place in a 4-column sheet, clipped 1 px outside it.
cell() {
  local x=$((1 + $1 * 34)) y=$((1 + $2 * 34)) id="c$1_$2"
  echo "<clipPath id=\"$id\"><rect x=\"-1\" y=\"-1\" width=\"34\" height=\"34\"/></clipPath>"
  echo "<g transform=\"translate($x $y)\"><g clip-path=\"url(#$id)\">$3</g></g>"
}

grass='#5fb043'; grassDark='#3f8a2e'; dirt='#8a5a35'; dirtDark='#6b4226'; dirtLight='#a56d42'
stone='#9aa1ad'; stoneDark='#6a717e'; wood='#c58d4c'; woodDark='#7a5230'
dirtSpots="<circle cx=\"8\" cy=\"20\" r=\"2.2\" fill=\"$dirtLight\"/><circle cx=\"22\" cy=\"26\" r=\"1.8\" fill=\"$dirtDark\"/><circle cx=\"25\" cy=\"14\" r=\"1.5\" fill=\"$dirtLight\"/><circle cx=\"13\" cy=\"29\" r=\"1.4\" fill=\"$dirtLight\"/>"
dirtFill="<rect x=\"-2\" y=\"-2\" width=\"36\" height=\"36\" fill=\"$dirt\"/>$dirtSpots"
grassTop="<rect x=\"-2\" y=\"-2\" width=\"36\" height=\"11\" fill=\"$grass\"/><path d=\"M-2 9 Q2 13 6 9 Q10 13 14 9 Q18 13 22 9 Q26 13 30 9 Q34 13 36 9 L36 7 L-2 7 Z\" fill=\"$grass\"/><rect x=\"-2\" y=\"-2\" width=\"36\" height=\"3\" fill=\"#7fcf5a\"/>"
leftEdge="<rect x=\"-2\" y=\"-2\" width=\"4\" height=\"36\" fill=\"$dirtDark\"/>"
rightEdge="<rect x=\"30\" y=\"-2\" width=\"4\" height=\"36\" fill=\"$dirtDark\"/>"

{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="136" height="136" viewBox="0 0 136 136">'
  # Row 0: grass tops and a stone slab.
  cell 0 0 "$dirtFill$grassTop$leftEdge<rect x=\"-2\" y=\"-2\" width=\"4\" height=\"12\" fill=\"$grassDark\"/>"
  cell 1 0 "$dirtFill$grassTop"
  cell 2 0 "$dirtFill$grassTop$rightEdge<rect x=\"30\" y=\"-2\" width=\"4\" height=\"12\" fill=\"$grassDark\"/>"
  cell 3 0 "<rect x=\"-2\" y=\"-2\" width=\"36\" height=\"36\" fill=\"$stone\"/><rect x=\"-2\" y=\"26\" width=\"36\" height=\"8\" fill=\"$stoneDark\"/><rect x=\"-2\" y=\"-2\" width=\"36\" height=\"4\" fill=\"#c3c8d0\"/><path d=\"M10 8 L14 14 M22 10 L20 18\" stroke=\"$stoneDark\" stroke-width=\"1.5\"/>"
  # Row 1: dirt with its edges, stone bricks.
  cell 0 1 "$dirtFill$leftEdge"
  cell 1 1 "$dirtFill"
  cell 2 1 "$dirtFill$rightEdge"
  cell 3 1 "<rect x=\"-2\" y=\"-2\" width=\"36\" height=\"36\" fill=\"$stoneDark\"/><rect x=\"1\" y=\"1\" width=\"14\" height=\"14\" rx=\"1.5\" fill=\"$stone\"/><rect x=\"17\" y=\"1\" width=\"14\" height=\"14\" rx=\"1.5\" fill=\"$stone\"/><rect x=\"-7\" y=\"17\" width=\"14\" height=\"14\" rx=\"1.5\" fill=\"$stone\"/><rect x=\"9\" y=\"17\" width=\"14\" height=\"14\" rx=\"1.5\" fill=\"$stone\"/><rect x=\"25\" y=\"17\" width=\"14\" height=\"14\" rx=\"1.5\" fill=\"$stone\"/>"
  # Row 2: crate, spikes, bush, flower.
  cell 0 2 "<rect x=\"-2\" y=\"-2\" width=\"36\" height=\"36\" fill=\"$woodDark\"/><rect x=\"2\" y=\"2\" width=\"28\" height=\"28\" fill=\"$wood\"/><path d=\"M4 4 L28 28 M28 4 L4 28\" stroke=\"$woodDark\" stroke-width=\"3\"/><rect x=\"2\" y=\"2\" width=\"28\" height=\"28\" fill=\"none\" stroke=\"$woodDark\" stroke-width=\"2\"/>"
  cell 1 2 "<path d=\"M0 32 L4 16 L8 32 L12 16 L16 32 L20 16 L24 32 L28 16 L32 32 Z\" fill=\"#d8dde6\" stroke=\"#7d8593\" stroke-width=\"1.2\" stroke-linejoin=\"round\"/>"
  cell 2 2 "<circle cx=\"9\" cy=\"24\" r=\"8\" fill=\"$grassDark\"/><circle cx=\"23\" cy=\"24\" r=\"8\" fill=\"$grassDark\"/><circle cx=\"16\" cy=\"19\" r=\"9\" fill=\"$grass\"/><circle cx=\"12\" cy=\"16\" r=\"2\" fill=\"#8fe06a\"/><rect x=\"0\" y=\"30\" width=\"32\" height=\"2\" fill=\"$grassDark\"/>"
  cell 3 2 "<path d=\"M16 32 L16 16\" stroke=\"$grassDark\" stroke-width=\"2\"/><path d=\"M16 26 Q10 22 8 25 Q12 28 16 26\" fill=\"$grass\"/><circle cx=\"16\" cy=\"12\" r=\"5\" fill=\"#f2d24b\"/><g fill=\"#ef6aa0\"><circle cx=\"16\" cy=\"6\" r=\"3.5\"/><circle cx=\"22\" cy=\"12\" r=\"3.5\"/><circle cx=\"16\" cy=\"18\" r=\"3.5\"/><circle cx=\"10\" cy=\"12\" r=\"3.5\"/></g><circle cx=\"16\" cy=\"12\" r=\"3\" fill=\"#f6c33a\"/>"
  # Row 3: a cloud in three parts and a far hill (background art, drawn faded by its layer).
  cell 0 3 "<circle cx=\"26\" cy=\"20\" r=\"9\" fill=\"#ffffff\"/><circle cx=\"36\" cy=\"14\" r=\"10\" fill=\"#ffffff\"/><rect x=\"20\" y=\"20\" width=\"14\" height=\"9\" fill=\"#ffffff\"/>"
  cell 1 3 "<circle cx=\"4\" cy=\"14\" r=\"10\" fill=\"#ffffff\"/><circle cx=\"18\" cy=\"10\" r=\"12\" fill=\"#ffffff\"/><circle cx=\"30\" cy=\"16\" r=\"10\" fill=\"#ffffff\"/><rect x=\"-2\" y=\"16\" width=\"36\" height=\"13\" fill=\"#ffffff\"/>"
  cell 2 3 "<circle cx=\"-4\" cy=\"16\" r=\"10\" fill=\"#ffffff\"/><circle cx=\"6\" cy=\"20\" r=\"9\" fill=\"#ffffff\"/><rect x=\"-2\" y=\"20\" width=\"8\" height=\"9\" fill=\"#ffffff\"/>"
  cell 3 3 "<path d=\"M-2 34 L-2 22 Q16 4 34 22 L34 34 Z\" fill=\"#8fc7a0\"/><path d=\"M6 18 Q16 10 26 18\" stroke=\"#a9d9b6\" stroke-width=\"2\" fill=\"none\"/>"
  echo '</svg>'
} > "$here/assets/maps/tiles.svg"

# Critters: a slime that squashes and stretches, a bird that flaps, a coin that spins.
slime() {  # WIDTH HEIGHT: the body's half width and height standing on y = 30
  echo "<ellipse cx=\"16\" cy=\"$((30 - $2))\" rx=\"$1\" ry=\"$2\" fill=\"#4fc4b0\"/><ellipse cx=\"16\" cy=\"30\" rx=\"$1\" ry=\"2\" fill=\"#2f8f80\"/><ellipse cx=\"$((16 - $1 / 2))\" cy=\"$((30 - $2 - $2 / 2))\" rx=\"2.5\" ry=\"2\" fill=\"#b8f5ea\"/><circle cx=\"13\" cy=\"$((30 - $2 + 1))\" r=\"1.8\" fill=\"#18303a\"/><circle cx=\"20\" cy=\"$((30 - $2 + 1))\" r=\"1.8\" fill=\"#18303a\"/>"
}
bird() {  # WING_Y: the wing tip's height (y down)
  echo "<ellipse cx=\"16\" cy=\"18\" rx=\"9\" ry=\"7\" fill=\"#e8794a\"/><path d=\"M14 17 Q8 $1 3 $(( $1 + 2 )) Q10 22 16 20 Z\" fill=\"#c4552b\"/><circle cx=\"21\" cy=\"15\" r=\"2\" fill=\"#ffffff\"/><circle cx=\"21.6\" cy=\"15\" r=\"1\" fill=\"#1b1b1b\"/><path d=\"M25 17 L30 18.5 L25 20 Z\" fill=\"#f2c14e\"/><path d=\"M8 20 L3 22 L8 23 Z\" fill=\"#c4552b\"/>"
}
coin() {  # HALF_WIDTH
  echo "<ellipse cx=\"16\" cy=\"16\" rx=\"$1\" ry=\"11\" fill=\"#d99a1e\"/><ellipse cx=\"16\" cy=\"16\" rx=\"$(( $1 > 2 ? $1 - 2 : 1 ))\" ry=\"9\" fill=\"#f5c542\"/><rect x=\"15\" y=\"10\" width=\"2\" height=\"12\" fill=\"#fbe38a\" opacity=\"$( [ "$1" -gt 4 ] && echo 1 || echo 0 )\"/>"
}
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="136" height="102" viewBox="0 0 136 102">'
  cell 0 0 "$(slime 12 11)"; cell 1 0 "$(slime 14 8)"; cell 2 0 "$(slime 12 11)"; cell 3 0 "$(slime 10 14)"
  cell 0 1 "$(bird 6)"; cell 1 1 "$(bird 14)"; cell 2 1 "$(bird 24)"; cell 3 1 "$(bird 14)"
  cell 0 2 "$(coin 11)"; cell 1 2 "$(coin 7)"; cell 2 2 "$(coin 2)"; cell 3 2 "$(coin 7)"
  echo '</svg>'
} > "$here/assets/sprites/animdemo/critters.svg"

rsvg-convert "$here/assets/maps/tiles.svg" -o "$here/assets/maps/tiles.png"
rsvg-convert "$here/assets/sprites/animdemo/critters.svg" -o "$here/assets/sprites/animdemo/critters.png"
echo "wrote assets/maps/tiles.png and assets/sprites/animdemo/critters.png"
