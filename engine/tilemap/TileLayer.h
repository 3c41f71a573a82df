#pragma once
// Draws one tile layer of a tile map: only the tiles the main camera sees, in one batch per
// tileset picture (one for most layers), each tile snapped to whole pixels so that neighbours
// meet without seams. The TileMap that owns the layer makes it; the layer's object sits at the
// layer's offset under the map's object, and the map's bottom row rests on the object's y.

#include "engine/render/Renderer.h"
#include "engine/tilemap/TileMapAsset.h"

#include <memory>
#include <vector>

namespace tumblet {

class TileLayer : public Renderer {
    TUMBLET_COMPONENT(TileLayer)

    /// Shows layer `index` of `map` (an index into map->tileLayers()).
    void setLayer(std::shared_ptr<const TileMapAsset> map, std::size_t index);
    /// The layer shown, or nullptr before setLayer.
    const TileMapAsset::TileLayer* layer() const;
    const std::shared_ptr<const TileMapAsset>& map() const { return m_map; }

    /// The tile at a column and a row counted from the top as in the editor: 0 for none, else
    /// 1 + its index in map()->cells(), with the flip flags in the top bits. 0 outside the layer.
    std::uint32_t tileAt(int column, int row) const;

    /// Multiplies the layer's own tint and opacity. Default white.
    Color color() const { return m_color; }
    void setColor(Color c) { m_color = c; }

    void draw(DrawBackend& backend, const WorldView& view) override;

    /// Tiles drawn by the last draw (tests and benchmarks).
    std::size_t lastDrawnTiles() const { return m_lastDrawn; }

private:
    void drawTurned(DrawBackend& backend, const WorldView& view, Color tint);

    std::shared_ptr<const TileMapAsset> m_map;
    std::size_t m_index = 0;
    Color m_color = Color::white();
    std::size_t m_lastDrawn = 0;
    std::vector<BatchQuad> m_batch;
    std::vector<float> m_columnEdges, m_rowEdges;
};

}  // namespace tumblet
