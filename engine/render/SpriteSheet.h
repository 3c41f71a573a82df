#pragma once
// A sprite sheet: one PNG cut into cells, by a grid (cell size, margin, spacing) or by named
// rectangles. Every cell of a sheet draws from the sheet's one texture, made on first draw, so a
// thousand cells cost one texture. Sheets are described by a small JSON file beside the picture
// ("sprites/critters.sheet.json"), or built in code from a tile map's tileset.
//
// Sheet file:
//   {"image": "critters.png",                          the PNG, relative to the sheet file
//    "grid": {"cellSize": [32, 32], "margin": 1, "spacing": 2, "count": 12},
//    "names": {"slime0": 0, "slime1": 1},              optional names of grid cells
//    "rects": {"flag": [x, y, width, height], ...}}    optional named rectangles (pixels, y down)
// At least one of "grid" and "rects" is given. Grid cells are numbered row by row from the top
// left; "count" (default: every whole cell that fits) cuts the last row short.

#include "engine/render/DrawBackend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tumblet {

/// A rectangle of a picture in pixels, x to the right and y downwards from its top left.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

/// How a grid cuts a picture into cells.
struct SheetGrid {
    int cellWidth = 0, cellHeight = 0;
    int margin = 0;    ///< pixels around the whole grid
    int spacing = 0;   ///< pixels between neighbouring cells
    int count = -1;    ///< cells used (-1: every whole cell that fits)
    int columns = -1;  ///< cells a row (-1: as many as fit)
};

class SpriteSheet {
public:
    /// The sheet described by a sheet file ("sprites/critters.sheet.json"), loaded once per assets
    /// folder; throws LoadError naming the file and the JSON place.
    static std::shared_ptr<const SpriteSheet> load(const std::string& name);
    /// A sheet of a PNG in assets/ cut by a grid (a tileset's picture); throws LoadError when the
    /// image is missing, is not a PNG or is smaller than the grid. `source` names the file that
    /// asked for it, for messages.
    static std::shared_ptr<SpriteSheet> fromGrid(const std::string& image, const SheetGrid& grid, const std::string& source);
    /// Width and height of a PNG under assets/ from its header; nullopt when it is not a PNG.
    static std::optional<std::pair<int, int>> pngSize(const std::string& image);
    /// Lets go of the textures of loaded sheets that nothing holds but the cache of sheets and
    /// `heldByUnused` of its sprite cells (cells nothing uses any more); see
    /// Sprite::releaseUnusedTextures.
    static void releaseUnusedTextures(const std::map<const SpriteSheet*, long>& heldByUnused);

    const std::string& name() const { return m_name; }
    /// The picture's asset name ("sprites/critters.png").
    const std::string& image() const { return m_image; }

    std::size_t cellCount() const { return m_cells.size(); }
    const PixelRect& cell(std::size_t index) const { return m_cells[index]; }
    /// The cell of a name, or of a number ("3"); nullopt when there is none.
    std::optional<std::size_t> find(const std::string& cellName) const;
    /// The names of the named cells, for messages.
    std::vector<std::string> cellNames() const;
    /// A cell in texture coordinates (0..1, v downwards).
    UvRect uv(std::size_t index) const;

    /// The sheet's texture for `backend`, made on first use; nullptr headless or when the picture
    /// fails to load (logged once).
    const Texture* texture(DrawBackend& backend) const;

    /// Adds a cell; returns its index.
    std::size_t addCell(const PixelRect& r, const std::string& cellName = {});

private:
    friend struct SheetFileReader;  // the steps of load()

    std::string m_name;
    std::string m_image;
    int m_imageWidth = 0, m_imageHeight = 0;
    std::vector<PixelRect> m_cells;
    std::map<std::string, std::size_t> m_names;

    mutable std::shared_ptr<Texture> m_texture;
    mutable std::uint64_t m_backendSerial = 0;
    mutable bool m_failed = false;
};

}  // namespace tumblet
