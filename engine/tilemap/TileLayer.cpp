/*
 * Draws the part of one tile layer that falls on the screen. Each draw looks the layer up in the
 * shared map asset, mixes its tint with the component's own and picks one of two paths: upright
 * layers under an upright camera go out as pixel-snapped batches, the others tile by tile through
 * drawTurned. Both paths first turn the screen's edges into a range of columns and rows. The batch
 * and edge buffers are members, so their memory is reused from draw to draw.
 */
#include "engine/tilemap/TileLayer.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/WorldView.h"

#include <algorithm>
#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(TileLayer) {
    t.base<Renderer>();
    t.property(
        "color", [](const TileLayer& l) { return l.color(); }, [](TileLayer& l, Color c) { l.setColor(c); });
    t.readOnly("map", [](const TileLayer& l) { return l.map() ? l.map()->name() : std::string(); });
    t.readOnly("layer", [](const TileLayer& l) { return l.layer() ? l.layer()->name : std::string(); });
    t.readOnly("tiles", [](const TileLayer& l) {
        if (!l.layer()) return 0;
        return static_cast<int>(
            std::count_if(l.layer()->tiles.begin(), l.layer()->tiles.end(), [](std::uint32_t v) { return v != 0; }));
    });
}

namespace {

// Translates the map's flip bits into the batch's, flag by flag, because the two sets are separate
// constants. Other bits of the tile are dropped.
std::uint8_t batchFlips(std::uint32_t tile) {
    return static_cast<std::uint8_t>(((tile & TileMapAsset::kFlipX) ? BatchQuad::kFlipX : 0) |
                                     ((tile & TileMapAsset::kFlipY) ? BatchQuad::kFlipY : 0) |
                                     ((tile & TileMapAsset::kFlipDiagonal) ? BatchQuad::kFlipDiagonal : 0));
}

bool isIdentity(const Quat& q) { return q.x == 0 && q.y == 0 && q.z == 0; }

}  // namespace

void TileLayer::setLayer(std::shared_ptr<const TileMapAsset> map, std::size_t index) {
    m_map = std::move(map);
    m_index = index;
}

// The pointer reaches into the shared map, so it is good only while that map is held. The index is
// checked here because setLayer stores it unchecked.
const TileMapAsset::TileLayer* TileLayer::layer() const {
    if (!m_map || m_index >= m_map->tileLayers().size()) return nullptr;
    return &m_map->tileLayers()[m_index];
}

std::uint32_t TileLayer::tileAt(int column, int row) const {
    const auto* l = layer();
    if (!l || column < 0 || row < 0 || column >= l->width || row >= l->height) return 0;
    // Rows are stored one after another from the top: in a layer 10 wide, column 3 of row 2 is
    // entry 23. The cast comes first so that the product is worked out in size_t.
    return l->tiles[static_cast<std::size_t>(row) * l->width + column];
}

void TileLayer::draw(DrawBackend& backend, const WorldView& view) {
    // Cleared before the early returns, so a draw that shows nothing reports 0 tiles.
    m_lastDrawn = 0;
    const auto* l = layer();
    if (!l) return;
    const Color tint{l->tint.r * m_color.r, l->tint.g * m_color.g, l->tint.b * m_color.b, l->tint.a * m_color.a};
    if (tint.a <= 0) return;
    const Transform& t = transform();
    const Vec3 scale = t.lossyScale();
    // The batch below holds upright rectangles whose columns and rows grow right and up, so a
    // turn, a mirroring scale or a scale of 0 takes the other path.
    if (view.turned || !isIdentity(t.rotation()) || scale.x <= 0 || scale.y <= 0) {
        drawTurned(backend, view, tint);
        return;
    }
    const TileMapAsset& map = *m_map;
    const Vec2 origin = view.toScreen(t.position());
    const float tileW = map.tileSize().x * scale.x * view.pixelsPerUnit, tileH = map.tileSize().y * scale.y * view.pixelsPerUnit;
    // Keeps the divisions below away from tiny sizes; written as a negation so that NaN leaves
    // here too.
    if (!(tileW > 0.01f && tileH > 0.01f)) return;
    const Vec2 screen = view.screenCenter * 2.0f;
    // Tiles taller or wider than the grid stand on their cell and reach up and right.
    int reachX = 0, reachY = 0;
    const float pixelW = map.unitsPerPixel() * scale.x * view.pixelsPerUnit,
                pixelH = map.unitsPerPixel() * scale.y * view.pixelsPerUnit;
    for (std::uint16_t s : l->tilesetsUsed) {
        const auto& ts = map.tilesets()[s];
        // A 32 pixel tile on a 16 pixel grid covers two columns, so its reach is 1 and the range
        // starts one column further left; otherwise the tile would vanish while part of it still
        // shows.
        reachX = std::max(reachX, static_cast<int>(std::ceil(ts.tileWidth * pixelW / tileW)) - 1);
        reachY = std::max(reachY, static_cast<int>(std::ceil(ts.tileHeight * pixelH / tileH)) - 1);
    }
    // With the origin at -100 and tiles 32 pixels wide on an 800 pixel screen, this gives
    // floor(3.125) = 3 and ceil(28.125) = 29; column c1 itself is not drawn.
    const int c0 = std::max(0, static_cast<int>(std::floor(-origin.x / tileW)) - reachX);
    const int c1 = std::min(l->width, static_cast<int>(std::ceil((screen.x - origin.x) / tileW)));
    // Rows counted from the bottom here: b = height - 1 - row.
    const int b0 = std::max(0, static_cast<int>(std::floor(-origin.y / tileH)) - reachY);
    const int b1 = std::min(l->height, static_cast<int>(std::ceil((screen.y - origin.y) / tileH)));
    if (c0 >= c1 || b0 >= b1) return;
    // Grid lines in whole pixels: neighbouring tiles share their edges exactly.
    m_columnEdges.resize(c1 - c0 + 1);
    // One edge more than there are columns. With tiles 10.4 pixels wide from 0 the edges are 0,
    // 10, 21, 31, so widths vary between 10 and 11 without a gap.
    for (int c = c0; c <= c1; ++c) m_columnEdges[c - c0] = std::round(origin.x + c * tileW);
    m_rowEdges.resize(b1 - b0 + 1);
    for (int b = b0; b <= b1; ++b) m_rowEdges[b - b0] = std::round(origin.y + b * tileH);
    const auto& cells = map.cells();
    for (std::uint16_t s : l->tilesetsUsed) {
        const auto& ts = map.tilesets()[s];
        const Texture* texture = ts.sheet->texture(backend);
        if (!texture) continue;
        // Tiles of the grid's own size take their width and height from the snapped edges; others
        // keep one rounded size, standing on the cell's lower left corner.
        const bool gridSized = ts.tileWidth * pixelW == tileW && ts.tileHeight * pixelH == tileH;
        const float w = std::round(ts.tileWidth * pixelW), h = std::round(ts.tileHeight * pixelH);
        const bool single = l->tilesetsUsed.size() == 1;
        m_batch.clear();
        for (int b = b0; b < b1; ++b) {
            // b counts from the bottom and the data from the top: in 10 rows, b = 0 reads row 9.
            const std::uint32_t* row = l->tiles.data() + static_cast<std::size_t>(l->height - 1 - b) * l->width;
            const float y = m_rowEdges[b - b0], rowH = m_rowEdges[b - b0 + 1] - y;
            for (int c = c0; c < c1; ++c) {
                const std::uint32_t v = row[c];
                if (!v) continue;
                // 0 means empty, so a stored 7 with its flags masked off is cells[6].
                const auto& cell = cells[(v & ~TileMapAsset::kFlagBits) - 1];
                if (!single && cell.tileset != s) continue;
                BatchQuad& q = m_batch.emplace_back();
                q.srcX = cell.source.x;
                q.srcY = cell.source.y;
                q.srcW = cell.source.w;
                q.srcH = cell.source.h;
                q.x = m_columnEdges[c - c0];
                q.y = y;
                q.w = gridSized ? m_columnEdges[c - c0 + 1] - q.x : w;
                q.h = gridSized ? rowH : h;
                q.flips = (v & TileMapAsset::kFlagBits) ? batchFlips(v) : 0;
            }
        }
        m_lastDrawn += m_batch.size();
        backend.drawBatch(*texture, tint, m_batch.data(), m_batch.size());
    }
}

// A turned map or camera: each tile is a turned quad (slower, and not what levels usually do).
void TileLayer::drawTurned(DrawBackend& backend, const WorldView& view, Color tint) {
    const auto* l = layer();
    const TileMapAsset& map = *m_map;
    const Transform& t = transform();
    const Vec3 scale = t.lossyScale();
    const float angle = screenAngle(t.rotation()) - view.cameraAngle;
    const Vec2 ts = map.tileSize();
    // The tiles under the screen: its corners taken back into the layer's frame.
    const Quat camera = view.inverseRotation.inverse();
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    const Vec2 screen = view.screenCenter * 2.0f;
    for (Vec2 corner : {Vec2{0, 0}, Vec2{screen.x, 0}, Vec2{0, screen.y}, screen}) {
        Vec3 d((corner - view.screenCenter) / view.pixelsPerUnit, 0);
        if (view.turned) d = camera * d;
        const Vec3 local = t.inverseTransformPoint({view.cameraPosition.x + d.x, view.cameraPosition.y + d.y, t.position().z});
        lo[0] = std::min(lo[0], local.x), hi[0] = std::max(hi[0], local.x);
        lo[1] = std::min(lo[1], local.y), hi[1] = std::max(hi[1], local.y);
    }
    const int c0 = std::max(0, static_cast<int>(std::floor(lo[0] / ts.x)) - 1),
              c1 = std::min(l->width, static_cast<int>(std::ceil(hi[0] / ts.x)) + 1);
    const int b0 = std::max(0, static_cast<int>(std::floor(lo[1] / ts.y)) - 1),
              b1 = std::min(l->height, static_cast<int>(std::ceil(hi[1] / ts.y)) + 1);
    for (int b = b0; b < b1; ++b)
        for (int c = c0; c < c1; ++c) {
            const std::uint32_t v = l->tiles[static_cast<std::size_t>(l->height - 1 - b) * l->width + c];
            if (!v) continue;
            const auto& cell = map.cells()[(v & ~TileMapAsset::kFlagBits) - 1];
            const auto& set = map.tilesets()[cell.tileset];
            const Texture* texture = set.sheet->texture(backend);
            if (!texture) continue;
            const Vec2 size{set.tileWidth * map.unitsPerPixel(), set.tileHeight * map.unitsPerPixel()};
            // Half the tile's own size from the cell's lower left corner, so larger tiles reach up
            // and right here as well.
            const Vec3 centre = t.transformPoint({c * ts.x + size.x * 0.5f, b * ts.y + size.y * 0.5f, 0});
            BatchQuad q;
            q.srcX = cell.source.x, q.srcY = cell.source.y, q.srcW = cell.source.w, q.srcH = cell.source.h;
            q.flips = batchFlips(v);
            // drawBatch's default turns diagonal flips into quads; here the quad turns with the map.
            DrawQuad d;
            d.texture = texture;
            d.center = view.toScreen(centre);
            d.size = {size.x * scale.x * view.pixelsPerUnit, size.y * scale.y * view.pixelsPerUnit};
            d.angleDegrees = angle;
            d.tint = tint;
            const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
            d.uv = {q.srcX / tw, q.srcY / th, (q.srcX + q.srcW) / tw, (q.srcY + q.srcH) / th};
            const bool fx = q.flips & BatchQuad::kFlipX, fy = q.flips & BatchQuad::kFlipY;
            if (q.flips & BatchQuad::kFlipDiagonal) {
                // A diagonal flip swaps the picture's axes, made here from a quarter turn and
                // mirroring. The turn exchanges the axes, so the vertical flag drives flipX and
                // the horizontal one flipY; the diagonal flag alone gives flipY = true.
                d.angleDegrees -= 90;
                d.flipX = fy;
                d.flipY = !fx;
            } else {
                d.flipX = fx;
                d.flipY = fy;
            }
            backend.drawQuad(d);
            ++m_lastDrawn;
        }
}

}  // namespace tumblet
