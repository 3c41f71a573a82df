#!/usr/bin/env bash
# Draws the room generator's pictures and writes its fifteen wall templates, from one description
# of a room cell, so that every wall picture and its colliders agree.
#
#   tools/assets/make-room-art.sh        (needs rsvg-convert, Debian package librsvg2-bin)
#
# Writes assets/sprites/rooms/{floor,door,hero}.png and qiang_*.png, and
# assets/templates/rooms/qiang_*.json. A cell is 6 x 6 world units drawn at 64 pixels a unit; its
# walls are a band 0.4 units thick along the cell's edge, and an opening is a 1.6-unit gap in the
# middle of a side. Each wall template is one object on layer 14 (walls) with the picture and one
# solid box per wall piece (a closed side is one box, an open side two).
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v rsvg-convert >/dev/null || { echo "make-room-art.sh: rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 2; }

sprites=assets/sprites/rooms
templates=assets/templates/rooms
mkdir -p "$sprites" "$templates"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

px=64            # pixels per world unit
cell=6           # cell size, units
thick=0.4        # wall thickness, units
gap=1.6          # opening width, units
size=$(( px * cell ))

render() {  # render NAME WIDTH HEIGHT  (reads SVG from stdin)
  cat > "$tmp/$1.svg"
  rsvg-convert -w "$2" -h "$3" -o "$sprites/$1.png" "$tmp/$1.svg"
}

# --- floor: pale flagstones, so that the room's colour tints it -------------------------------
{
  echo "<svg xmlns='http://www.w3.org/2000/svg' width='$size' height='$size' viewBox='0 0 $size $size'>"
  echo "<rect width='$size' height='$size' fill='#ffffff'/>"
  step=$(( size / 6 ))
  for r in 0 1 2 3 4 5; do
    for c in 0 1 2 3 4 5; do
      shade=$(( 236 + ( (r * 7 + c * 13) % 5 ) * 4 ))
      printf "<rect x='%d' y='%d' width='%d' height='%d' rx='6' fill='rgb(%d,%d,%d)' stroke='#c9c9c9' stroke-width='3'/>\n" \
        $(( c * step + 3 )) $(( r * step + 3 )) $(( step - 6 )) $(( step - 6 )) "$shade" "$shade" "$shade"
    done
  done
  echo "</svg>"
} | render floor "$size" "$size"

# --- door: a wooden threshold across an opening (drawn upright: 0.4 wide, 1.6 tall) -----------
dw=$(( px * 4 / 10 )); dh=$(( px * 16 / 10 ))
{
  echo "<svg xmlns='http://www.w3.org/2000/svg' width='$dw' height='$dh' viewBox='0 0 $dw $dh'>"
  echo "<rect x='0' y='0' width='$dw' height='$dh' fill='#9a6a3a'/>"
  for i in 0 1 2 3 4 5 6 7; do
    y=$(( i * dh / 8 ))
    echo "<rect x='2' y='$(( y + 1 ))' width='$(( dw - 4 ))' height='$(( dh / 8 - 3 ))' rx='2' fill='#c08a50'/>"
  done
  echo "<rect x='0' y='0' width='$dw' height='8' fill='#5a3b1f'/>"
  echo "<rect x='0' y='$(( dh - 8 ))' width='$dw' height='8' fill='#5a3b1f'/>"
  echo "</svg>"
} | render door "$dw" "$dh"

# --- hero: a round explorer with a lantern glow ------------------------------------------------
{
  cat <<'SVG'
<svg xmlns='http://www.w3.org/2000/svg' width='128' height='128' viewBox='0 0 128 128'>
<circle cx='64' cy='64' r='60' fill='#1d2a44'/>
<circle cx='64' cy='64' r='54' fill='#3d8bfd'/>
<path d='M18 56 Q64 6 110 56 Z' fill='#e24b4b'/>
<circle cx='46' cy='70' r='11' fill='#ffffff'/><circle cx='82' cy='70' r='11' fill='#ffffff'/>
<circle cx='48' cy='72' r='5' fill='#111827'/><circle cx='84' cy='72' r='5' fill='#111827'/>
<path d='M48 94 Q64 104 80 94' stroke='#111827' stroke-width='5' fill='none' stroke-linecap='round'/>
</svg>
SVG
} | render hero 128 128

# --- walls -------------------------------------------------------------------------------------
# Template name and its open sides: W (-x), E (+x), S (-y), N (+y).
walls=(
  "qiang_L W" "qiang_R E" "qiang_bot S" "qiang_top N"
  "qiang_Zuoxia WS" "qiang_Zuoshang WN" "qiang_zuoyou WE" "qiang_Youxia ES" "qiang_Youshang EN"
  "qiang_ZuoShangxia WNS" "qiang_Zuoyouxia WES" "qiang_Youshangxia ENS" "qiang_Shangzuoyou NWE"
  "qiang_shangxia NS" "qiang_Zhong WENS"
)

# Numbers in units, printed for JSON.
mid=$(awk "BEGIN{print $cell/2 - $thick/2}")          # centre line of a wall band
piece=$(awk "BEGIN{print ($cell - $gap)/2}")           # length of a wall piece beside an opening
pieceAt=$(awk "BEGIN{print $gap/2 + ($cell - $gap)/4}") # its centre's distance from the side's middle
t=$(( px * 4 / 10 ))                                   # wall thickness, pixels
g0=$(( size / 2 - px * 8 / 10 )); g1=$(( size / 2 + px * 8 / 10 ))  # opening, pixels

stone() {  # stone X Y W H : one wall band in SVG, with mortar lines
  local x=$1 y=$2 w=$3 h=$4
  echo "<rect x='$x' y='$y' width='$w' height='$h' fill='#2e3342'/>"
  echo "<rect x='$(( x + 3 ))' y='$(( y + 3 ))' width='$(( w - 6 ))' height='$(( h - 6 ))' fill='#555d73'/>"
  if [ "$w" -gt "$h" ]; then
    for ((i = x + 20; i < x + w - 6; i += 40)); do echo "<rect x='$i' y='$y' width='3' height='$h' fill='#2e3342'/>"; done
  else
    for ((i = y + 20; i < y + h - 6; i += 40)); do echo "<rect x='$x' y='$i' width='$w' height='3' fill='#2e3342'/>"; done
  fi
}

for entry in "${walls[@]}"; do
  name="${entry% *}"; open="${entry#* }"
  has() { [[ "$open" == *"$1"* ]]; }
  # Picture (SVG y grows downwards: N is the top edge).
  {
    echo "<svg xmlns='http://www.w3.org/2000/svg' width='$size' height='$size' viewBox='0 0 $size $size'>"
    if has N; then stone 0 0 "$g0" "$t"; stone "$g1" 0 $(( size - g1 )) "$t"; else stone 0 0 "$size" "$t"; fi
    if has S; then stone 0 $(( size - t )) "$g0" "$t"; stone "$g1" $(( size - t )) $(( size - g1 )) "$t"; else stone 0 $(( size - t )) "$size" "$t"; fi
    if has W; then stone 0 0 "$t" "$g0"; stone 0 "$g1" "$t" $(( size - g1 )); else stone 0 0 "$t" "$size"; fi
    if has E; then stone $(( size - t )) 0 "$t" "$g0"; stone $(( size - t )) "$g1" "$t" $(( size - g1 )); else stone $(( size - t )) 0 "$t" "$size"; fi
    echo "</svg>"
  } | render "$name" "$size" "$size"

  # Colliders: one box per piece, as offsets from the cell centre.
  boxes=()
  side() {  # side LETTER AXIS SIGN
    local letter=$1 axis=$2 sign=$3
    if [ "$axis" = x ]; then  # an east or west side: a vertical band
      if has "$letter"; then
        boxes+=("{\"type\": \"BoxCollider2D\", \"offset\": [$sign$mid, $pieceAt], \"size\": [$thick, $piece]}")
        boxes+=("{\"type\": \"BoxCollider2D\", \"offset\": [$sign$mid, -$pieceAt], \"size\": [$thick, $piece]}")
      else
        boxes+=("{\"type\": \"BoxCollider2D\", \"offset\": [$sign$mid, 0], \"size\": [$thick, $cell]}")
      fi
    else
      if has "$letter"; then
        boxes+=("{\"type\": \"BoxCollider2D\", \"offset\": [$pieceAt, $sign$mid], \"size\": [$piece, $thick]}")
        boxes+=("{\"type\": \"BoxCollider2D\", \"offset\": [-$pieceAt, $sign$mid], \"size\": [$piece, $thick]}")
      else
        boxes+=("{\"type\": \"BoxCollider2D\", \"offset\": [0, $sign$mid], \"size\": [$cell, $thick]}")
      fi
    fi
  }
  side W x -; side E x ""; side S y -; side N y ""
  {
    echo "{"
    echo "  \"_\": \"Walls of a room open on the sides $open (W -x, E +x, S -y, N +y). Made by tools/assets/make-room-art.sh.\","
    echo "  \"name\": \"$name\","
    echo "  \"layer\": 14,"
    echo "  \"components\": ["
    echo "    {\"type\": \"SpriteRenderer\", \"sprite\": \"sprites/rooms/$name.png\", \"size\": [$cell, $cell], \"sortingOrder\": 2},"
    n=${#boxes[@]}
    for ((i = 0; i < n; i++)); do
      if [ $i -lt $(( n - 1 )) ]; then echo "    ${boxes[$i]},"; else echo "    ${boxes[$i]}"; fi
    done
    echo "  ]"
    echo "}"
  } > "$templates/$name.json"
done
echo "make-room-art.sh: wrote $sprites and the wall templates in $templates"
