#pragma once
// A level made with the map editor Tiled, read from its JSON map format (.tmj, orthogonal, finite):
// tilesets (embedded, or .tsj files beside the map) cut into sprite sheets, tile layers with their
// solid runs merged into rectangles, and object layers whose objects name the template they copy.
// Loaded once per assets folder and shared by every TileMap that names it; a fault throws one
// LoadError naming the file and the JSON place:
//   assets/maps/level1.tmj: /layers/2/data/57: tile 99 is in no tileset (gids 1..64)
//
// Units: one tile is one world unit (the map property "unitsPerTile" changes that), and Tiled's
// y, which grows downward, is flipped: the map's lower left corner is its origin and its bottom
// row sits on y = 0..1.

#include "engine/core/Math.h"
#include "engine/render/SpriteSheet.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tumblet {

class TemplateAsset;

/// A rectangle of whole tiles: column and row of its top left tile (rows count from the map's top,
/// as in Tiled), width and height in tiles.
struct TileRect {
    int column = 0, row = 0, width = 0, height = 0;
    bool operator==(const TileRect&) const = default;
};

class TileMapAsset {
public:
    /// Flags Tiled keeps in the top bits of a tile's number.
    static constexpr std::uint32_t kFlipX = 0x80000000u, kFlipY = 0x40000000u, kFlipDiagonal = 0x20000000u,
                                   kFlagBits = 0xF0000000u;

    struct Tileset {
        std::uint32_t firstGid = 1;
        std::string file;  ///< "assets/maps/tiles.tsj", or the map's file when embedded
        std::shared_ptr<const SpriteSheet> sheet;
        int tileWidth = 0, tileHeight = 0;
    };

    /// One cell of the map's tile numbering: its tileset and its part of the tileset's picture.
    struct TileCell {
        std::uint16_t tileset = 0;
        PixelRect source;
    };

    struct TileLayer {
        std::string name;
        std::string place;  ///< "/layers/0", for messages
        int width = 0, height = 0;
        /// Row by row from the top: 0 for no tile, else 1 + the index in cells(), with Tiled's flip
        /// flags (kFlipX, kFlipY, kFlipDiagonal) in the top bits.
        std::vector<std::uint32_t> tiles;
        std::vector<std::uint16_t> tilesetsUsed;
        Vec2 offset;                  ///< world units, from the layer's offset (and its groups')
        Color tint = Color::white();  ///< the layer's tint colour and opacity
        bool visible = true;
        /// Layer properties: "solid", "physicsLayer", "tag", "trigger", "sortingOrder".
        bool solid = false;
        int physicsLayer = 0;
        std::string tag;
        bool trigger = false;
        /// Friction of the layer's colliders (the engine's default when the map sets none).
        std::optional<float> friction;
        bool hasSortingOrder = false;
        int sortingOrder = 0;
        /// The solid tiles merged into rectangles (solid layers only).
        std::vector<TileRect> solidRects;
    };

    struct MapObject {
        int id = 0;
        std::string name;
        std::string place;  ///< "/layers/3/objects/7"
        /// The object's class's template with its custom properties set as fields.
        std::shared_ptr<const TemplateAsset> copyOf;
        Vec2 position;              ///< world units from the map's origin
        float rotationDegrees = 0;  ///< counter-clockwise
        /// Properties of Tiled's kind "object": a field set to the copy of another object, after
        /// every copy is made.
        struct ObjectField {
            std::string child;          ///< path of the child under the copy's root ("" for the root)
            std::size_t component = 0;  ///< index among that object's components in the template
            std::string field;
            int objectId = 0;  ///< 0: none
            std::string place;
        };
        std::vector<ObjectField> objectFields;
    };

    struct ObjectLayer {
        std::string name;
        Vec2 offset;
        /// The copies are made at the scene's root, at their place in the world, instead of under
        /// the layer's object (for things that read local positions as world ones).
        bool atSceneRoot = false;
        std::vector<MapObject> objects;
    };

    /// Layers in Tiled's order (bottom first), group layers flattened.
    struct Layer {
        bool isTiles = true;
        std::size_t index = 0;  ///< into tileLayers() or objectLayers()
    };

    /// The map "maps/level1.tmj", read once per assets folder; throws LoadError.
    static std::shared_ptr<const TileMapAsset> load(const std::string& name);
    /// Reads and checks the map without the cache (benchmarks, tools); throws LoadError.
    static std::shared_ptr<TileMapAsset> read(const std::string& name);
    /// Forgets every map read so far (a level author's tool reloading edited maps).
    static void clearCache();

    const std::string& name() const { return m_name; }
    const std::string& file() const { return m_file; }  ///< "assets/maps/level1.tmj"
    int width() const { return m_width; }               ///< in tiles
    int height() const { return m_height; }
    /// World units of one tile: (unitsPerTile, unitsPerTile × tile height ÷ tile width).
    Vec2 tileSize() const { return m_tileSize; }
    /// World units per pixel of the map's tile grid.
    float unitsPerPixel() const { return m_unitsPerPixel; }

    const std::vector<Tileset>& tilesets() const { return m_tilesets; }
    const std::vector<TileCell>& cells() const { return m_cells; }
    const std::vector<TileLayer>& tileLayers() const { return m_tileLayers; }
    const std::vector<ObjectLayer>& objectLayers() const { return m_objectLayers; }
    const std::vector<Layer>& layers() const { return m_layers; }

    /// Merges the marked tiles of a grid into few rectangles: each run of tiles along a row is
    /// grown downwards while the rows below hold the same run. `solid` is row by row from the top.
    static std::vector<TileRect> mergeRuns(const std::vector<bool>& solid, int width, int height);

private:
    friend class TileMapReader;
    std::string m_name, m_file;
    int m_width = 0, m_height = 0;
    int m_tileWidthPixels = 0, m_tileHeightPixels = 0;
    Vec2 m_tileSize{1, 1};
    float m_unitsPerPixel = 1;
    std::vector<Tileset> m_tilesets;
    std::vector<TileCell> m_cells;
    std::vector<TileLayer> m_tileLayers;
    std::vector<ObjectLayer> m_objectLayers;
    std::vector<Layer> m_layers;
};

}  // namespace tumblet
