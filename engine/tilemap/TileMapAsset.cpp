/*
 * Turns a JSON map from the Tiled editor into a checked TileMapAsset and keeps loaded maps in a
 * cache guarded by a mutex. TileMapReader works in a fixed order: sizes and units, tilesets
 * flattened into one list of cells, layers, then references between objects, since each step reads
 * what earlier ones stored. The first problem ends the reading with a LoadError naming the file
 * and the JSON place. Tiles become cell indices with flip flags, solid tiles become merged
 * rectangles, and objects with a class become template copies with their fields set.
 */
#include "engine/tilemap/TileMapAsset.h"

#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/tilemap/TiledTemplate.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace tumblet {

using json = nlohmann::json;

namespace {

std::mutex g_mapsMutex;
std::map<std::string, std::shared_ptr<const TileMapAsset>> g_maps;
// The value itself means nothing; setting it runs addCache while the program starts, which
// registers a callback that empties the cache. It stands below the mutex and the map so that both
// exist by then.
const bool g_forgetOnReload = (Assets::addCache([] {
                                   std::lock_guard l(g_mapsMutex);
                                   g_maps.clear();
                               }),
                               true);

/// A name inside assets/ for `relative`, as written in the file `from` (also inside assets/).
std::string besideFile(const std::string& from, const std::string& relative) {
    // From "maps/a.tmj", "../tiles/x.tsj" becomes "tiles/x.tsj". Steps that lead above assets/
    // stay visible: "../../x" becomes "../x".
    return (std::filesystem::path(from).parent_path() / relative).lexically_normal().generic_string();
}

/// "#AARRGGBB" or "#RRGGBB" (Tiled's colours) as a colour; false when it is neither.
bool parseTiledColor(const std::string& text, Color& out) {
    // Seven or nine characters, so the two-digit reads below stay inside the text. out is left
    // alone when the text is refused.
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return false;
    auto byte = [&](std::size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0f; };
    // Alpha comes first when given: "#80ff0000" is red 1 with alpha 128 / 255, and "#ff0000" is
    // opaque.
    const std::size_t rgb = text.size() == 9 ? 3 : 1;
    out = {byte(rgb), byte(rgb + 2), byte(rgb + 4), text.size() == 9 ? byte(1) : 1.0f};
    return true;
}

/// Our scene files' colour text for a Tiled colour.
std::string colorText(const Color& c) {
    char buf[16];
    // Rounding brings back the byte a colour was read from. Alpha moves to the end: Tiled's
    // "#80ff0000" is written "#ff000080".
    auto b = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}

bool decodeBase64(const std::string& in, std::string& out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    int acc = 0, bits = 0;
    for (char c : in) {
        if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
        const int v = value(c);
        if (v < 0) return false;
        acc = (acc << 6) | v;
        bits += 6;
        // Six bits come in per character and eight go out per byte. "QUI=" gives 18 bits, so two
        // bytes, "AB", and the last two bits are dropped. acc keeps older bits above the pending
        // ones; the mask cuts them off.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return true;
}

// --- sizes and numbers a map may declare ---------------------------------------------------------
// A map's numbers come from a file and are checked before anything is allocated or computed from
// them: declared sizes against the data actually present and against these limits, and every
// number in the type it is kept in.

/// Tiles a side of a map, tiles in one layer, and pixels a side of one tile.
constexpr long long kMaxMapSide = 1 << 16;
// At the full side of 65536 tiles the other side can be at most 256.
constexpr long long kMaxLayerTiles = 1 << 24;
constexpr long long kMaxTilePixels = 1 << 13;
/// Group layers inside group layers (the reader walks them recursively).
constexpr int kMaxLayerDepth = 64;
/// Tiles of all tilesets together: a layer keeps a tile as its cell's index in 28 bits beside
/// the flip flags, and a tileset's index in 16.
constexpr std::size_t kMaxCells = 1 << 20;
constexpr std::size_t kMaxTilesets = 1 << 10;

/// Why a map's declared size is refused, or nullopt when it may be read: each side, the tiles of
/// one layer, the tile's pixels, and the map's height in pixels (kept in a float and an int).
std::optional<std::string> mapSizeProblem(long long width, long long height, long long tileWidth, long long tileHeight) {
    if (width > kMaxMapSide || height > kMaxMapSide)
        return "the map is " + std::to_string(width) + " x " + std::to_string(height) + " tiles, more than " +
               std::to_string(kMaxMapSide) + " a side";
    if (width * height > kMaxLayerTiles)
        return "the map is " + std::to_string(width) + " x " + std::to_string(height) + " tiles, more than " +
               std::to_string(kMaxLayerTiles) + " tiles";
    // Together with the side limit this bounds the map's height at 65536 x 8192 = 536870912
    // pixels, which an int holds.
    if (tileWidth > kMaxTilePixels || tileHeight > kMaxTilePixels)
        return "tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) + " pixels, more than " +
               std::to_string(kMaxTilePixels) + " a side";
    return std::nullopt;
}

/// Why a tile layer's data cannot hold `count` tiles, or nullopt: checked before the layer's tiles
/// are allocated, so that a short file declaring a huge layer costs nothing.
std::optional<std::string> layerDataProblem(const nlohmann::json& data, const std::string& encoding, std::size_t count) {
    if (encoding == "csv") {
        if (!data.is_array() || data.size() != count) return "expected a list of " + std::to_string(count) + " tile numbers";
    } else if (encoding == "base64") {
        // Four bytes a tile, in four characters for each three bytes (padding may be left out).
        if (!data.is_string()) return "expected base64 text";
        const std::size_t chars = data.get_ref<const std::string&>().size();
        // This is 16 * count / 3 rounded up: one tile needs 6 characters, three need 16. It is
        // only a lower bound, since line breaks and padding add characters; the exact byte count
        // is checked after decoding.
        if (chars < (count * 16 + 2) / 3)
            return "expected " + std::to_string(count) + " tile numbers, found " + std::to_string(chars * 3 / 4 / 4);
    }
    return std::nullopt;
}

/// A position in world units computed from a map's numbers must be finite: a body at infinity
/// cannot be made.
bool finitePosition(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

/// Reads one map file; every check names the file and the JSON place.
class TileMapReader {
public:
    // Set before the checks, so that messages can name the file even when the map is refused.
    TileMapReader(TileMapAsset& map, const std::string& name) : m(map) {
        m.m_name = name;
        m.m_file = "assets/" + name;
    }

    // Fills the asset in place, so an exception leaves it half filled; TileMapAsset::read lets it
    // go in that case.
    void read() {
        if (!Assets::isSafeName(m.m_name)) throw LoadError("refused map name \"" + m.m_name + "\"");
        auto text = Assets::tryReadText(m.m_name);
        if (!text) throw LoadError(m.m_file + ": no such map");
        const json doc = SceneLoader::parseJson(*text, m.m_file);
        if (!doc.is_object()) fail("", "expected a map object (Tiled's JSON map format)");
        if (doc.contains("type") && doc["type"] != "map") fail("/type", "expected \"map\", found " + doc["type"].dump());
        if (stringAt(doc, "orientation", "", "") != "orthogonal")
            fail("/orientation", "only orthogonal maps are supported (Map > Map Properties > Orientation)");
        if (doc.contains("infinite") && doc["infinite"] == true)
            fail("/infinite", "infinite maps are not supported: untick Map > Map Properties > Infinite");
        m.m_width = intAt(doc, "width", 1, "");
        m.m_height = intAt(doc, "height", 1, "");
        m.m_tileWidthPixels = intAt(doc, "tilewidth", 1, "");
        m.m_tileHeightPixels = intAt(doc, "tileheight", 1, "");
        if (auto problem = mapSizeProblem(m.m_width, m.m_height, m.m_tileWidthPixels, m.m_tileHeightPixels)) fail("", *problem);
        float unitsPerTile = 1;
        for (const Property& p : properties(doc, "")) {
            if (p.name == "unitsPerTile") {
                // The longest side a map can have, 65536 x 8192 pixels, must stay finite when
                // multiplied by this number: 1e30 is refused, 1e29 passes. The float is what is
                // compared with 0, so a tiny double that rounds to 0 is refused too.
                if (!p.value.is_number() || !fitsFloat(p.value.get<double>()) || p.value.get<float>() <= 0 ||
                    !std::isfinite(p.value.get<float>() * static_cast<float>(kMaxMapSide * kMaxTilePixels)))
                    fail(p.place, "unitsPerTile: expected a number above 0 (and not beyond the range of a float)");
                unitsPerTile = p.value.get<float>();
            } else {
                fail(p.place, "unknown map property \"" + p.name + "\" (known: unitsPerTile)");
            }
        }
        // Both axes share the scale taken from the tile's width: tiles of 16 x 24 pixels at 1 unit
        // per tile give 0.0625 units per pixel and a tile size of 1 x 1.5.
        m.m_unitsPerPixel = unitsPerTile / static_cast<float>(m.m_tileWidthPixels);
        m.m_tileSize = {unitsPerTile, m.m_tileHeightPixels * m.m_unitsPerPixel};

        if (!doc.contains("tilesets") || !doc["tilesets"].is_array()) fail("/tilesets", "expected a list of tilesets");
        if (doc["tilesets"].size() > kMaxTilesets) fail("/tilesets", "more than " + std::to_string(kMaxTilesets) + " tilesets");
        for (std::size_t i = 0; i < doc["tilesets"].size(); ++i)
            readTileset(doc["tilesets"][i], "/tilesets/" + std::to_string(i));
        // Must come before the cells are laid out, because they keep tileset indices, and cellOf
        // relies on rising first numbers.
        std::sort(m.m_tilesets.begin(), m.m_tilesets.end(), [](const auto& a, const auto& b) { return a.firstGid < b.firstGid; });
        std::size_t cells = 0;
        for (const auto& ts : m.m_tilesets) cells += ts.sheet->cellCount();
        if (cells > kMaxCells)
            fail("/tilesets", "the tilesets hold " + std::to_string(cells) + " tiles, more than " + std::to_string(kMaxCells));
        for (std::size_t t = 0; t < m.m_tilesets.size(); ++t) {
            // The cells of all tilesets go into one list: with 10 cells in the first and 5 in the
            // second, m_firstCell is 0, 10.
            m_firstCell.push_back(m.m_cells.size());
            const SpriteSheet& sheet = *m.m_tilesets[t].sheet;
            for (std::size_t c = 0; c < sheet.cellCount(); ++c)
                m.m_cells.push_back({static_cast<std::uint16_t>(t), sheet.cell(c)});
        }

        if (!doc.contains("layers") || !doc["layers"].is_array()) fail("/layers", "expected a list of layers");
        readLayers(doc["layers"], "/layers", Vec2{}, 1.0f, true, 0);
        resolveObjectReferences();
    }

private:
    struct Property {
        std::string name, type, place;
        std::string propertyType;  ///< the project's custom type ("class" and enum properties)
        json value;
        /// A member of a class property: its type is the field's (FieldInfo::editorType), since
        /// the map writes members without their types.
        bool member = false;
    };

    [[noreturn]] void fail(const std::string& place, const std::string& message) const { failIn(m.m_file, place, message); }
    // Takes the file as a parameter because a tileset may live in a file of its own. The empty
    // place is the document's root and shows as "/".
    [[noreturn]] static void failIn(const std::string& file, const std::string& place, const std::string& message) {
        throw LoadError(file + ": " + (place.empty() ? std::string("/") : place) + ": " + message);
    }

    int intAt(const json& node, const char* key, int minimum, const std::string& place, const std::string& file = {}) const {
        const std::string& f = file.empty() ? m.m_file : file;
        // Tested first because operator[] on a const json must not be given a missing key.
        if (!node.contains(key)) failIn(f, place + "/" + key, "missing");
        const json& v = node[key];
        // 16.0 is not a whole number to the JSON library and is refused. An unsigned value too
        // large for long long turns negative in the conversion and so falls below the minimum.
        if (!v.is_number_integer() || v.get<long long>() < minimum || v.get<long long>() > (1 << 24))
            failIn(f, place + "/" + key,
                   "expected a whole number of at least " + std::to_string(minimum) + ", found " + v.dump());
        return v.get<int>();
    }
    // The fallback is returned without a range check, so a caller can pass -1 to tell a missing
    // key from a written 0.
    int intOr(const json& node, const char* key, int fallback, const std::string& place, const std::string& file = {}) const {
        if (!node.contains(key)) return fallback;
        return intAt(node, key, 0, place, file);
    }
    float numberOr(const json& node, const char* key, float fallback, const std::string& place) const {
        if (!node.contains(key)) return fallback;
        if (!node[key].is_number() || !fitsFloat(node[key].get<double>()))
            fail(place + "/" + key, "expected a number within the range of a float, found " + node[key].dump());
        return node[key].get<float>();
    }
    std::string stringAt(const json& node, const char* key, const std::string& fallback, const std::string& place) const {
        if (!node.contains(key)) return fallback;
        if (!node[key].is_string()) fail(place + "/" + key, "expected a text, found " + node[key].dump());
        return node[key].get<std::string>();
    }

    // Brings a node's custom properties into one form without judging their names or types, which
    // is left to the callers. file serves the error messages; when empty, the map's own file is
    // named.
    std::vector<Property> properties(const json& node, const std::string& place, const std::string& file = {}) const {
        std::vector<Property> out;
        if (!node.contains("properties")) return out;
        const std::string& f = file.empty() ? m.m_file : file;
        const json& list = node["properties"];
        if (!list.is_array()) failIn(f, place + "/properties", "expected a list of custom properties");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = place + "/properties/" + std::to_string(i);
            const json& p = list[i];
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("value"))
                failIn(f, at, "expected {\"name\", \"type\", \"value\"}");
            Property prop;
            prop.name = p["name"].get<std::string>();
            prop.type = p.contains("type") && p["type"].is_string() ? p["type"].get<std::string>() : "string";
            if (p.contains("propertytype") && p["propertytype"].is_string())
                prop.propertyType = p["propertytype"].get<std::string>();
            prop.value = p["value"];
            prop.place = at + "/value";
            // A property an object template gave, or one whose place in the map moved when merged
            // with its template's (TiledTemplate.h).
            if (p.contains("@from") && p["@from"].is_string())
                prop.place = place + ", from " + p["@from"].get<std::string>() + "/value";
            else if (p.contains("@index") && p["@index"].is_number_unsigned())
                prop.place = place + "/properties/" + std::to_string(p["@index"].get<std::size_t>()) + "/value";
            out.push_back(std::move(prop));
        }
        return out;
    }

    void readTileset(const json& ref, const std::string& place) {
        if (!ref.is_object()) fail(place, "expected a tileset");
        TileMapAsset::Tileset ts;
        // The first number belongs to the map, so it is read from the reference even when the rest
        // is in a tileset file.
        const int firstGid = intAt(ref, "firstgid", 1, place);
        ts.firstGid = static_cast<std::uint32_t>(firstGid);
        // node, file, fileName and at change together when the tileset has its own file, so the
        // checks below report the right document and the picture's name is resolved beside it.
        // external is declared out here because node may point at it until the end.
        const json* node = &ref;
        json external;
        std::string file = m.m_file, fileName = m.m_name, at = place;
        if (ref.contains("source")) {
            if (!ref["source"].is_string()) fail(place + "/source", "expected the tileset file's name");
            const std::string source = besideFile(m.m_name, ref["source"].get<std::string>());
            if (!source.ends_with(".tsj") && !source.ends_with(".json"))
                fail(place + "/source", "\"" + ref["source"].get<std::string>() +
                                            "\" is not a JSON tileset: save tilesets as .tsj (Tiled's JSON tileset format)");
            // The name is tested after besideFile has resolved it, when steps leading out of
            // assets/ show.
            if (!Assets::isSafeName(source)) fail(place + "/source", "refused tileset name \"" + source + "\" (outside assets/)");
            auto text = Assets::tryReadText(source);
            if (!text) fail(place + "/source", "no tileset file assets/" + source);
            file = "assets/" + source;
            fileName = source;
            external = SceneLoader::parseJson(*text, file);
            if (!external.is_object()) failIn(file, "", "expected a tileset object");
            node = &external;
            at = "";
        }
        const json& t = *node;
        if (!t.contains("image"))
            failIn(file, at, "a tileset of single images is not supported: make the tileset from one picture");
        if (!t["image"].is_string()) failIn(file, at + "/image", "expected the picture's name");
        SheetGrid grid;
        grid.cellWidth = intAt(t, "tilewidth", 1, at, file);
        grid.cellHeight = intAt(t, "tileheight", 1, at, file);
        grid.margin = intOr(t, "margin", 0, at, file);
        grid.spacing = intOr(t, "spacing", 0, at, file);
        grid.count = intAt(t, "tilecount", 0, at, file);
        // -1 marks the columns as not given; a written 0 is accepted below only for a tileset
        // without tiles.
        grid.columns = intOr(t, "columns", -1, at, file);
        if (grid.columns == 0 && grid.count > 0) failIn(file, at + "/columns", "expected at least 1");
        const std::string image = besideFile(fileName, t["image"].get<std::string>());
        try {
            ts.sheet = SpriteSheet::fromGrid(image, grid, fileName);
        } catch (const LoadError& e) { failIn(file, at + "/image", e.what()); }
        ts.file = file;
        ts.tileWidth = grid.cellWidth;
        ts.tileHeight = grid.cellHeight;
        for (const auto& other : m.m_tilesets) {
            const std::uint32_t end = other.firstGid + static_cast<std::uint32_t>(other.sheet->cellCount());
            const std::uint32_t myEnd = ts.firstGid + static_cast<std::uint32_t>(ts.sheet->cellCount());
            // The ranges leave out their end: 100 tiles from 1 end before 101, so another tileset
            // may start at 101 but not at 100.
            if (ts.firstGid < end && other.firstGid < myEnd)
                fail(place + "/firstgid", "the tileset's tile numbers overlap another tileset's");
        }
        m.m_tilesets.push_back(std::move(ts));
    }

    /// The cell index + 1 of a gid with its flags kept, or an error naming the place.
    std::uint32_t cellOf(std::uint32_t gid, const std::string& place) const {
        // The low bits are the tile number within the whole map, the flag bits say how it is
        // flipped. A number of 0 is an empty cell, whatever its flags.
        const std::uint32_t flags = gid & TileMapAsset::kFlagBits, id = gid & ~TileMapAsset::kFlagBits;
        if (id == 0) return 0;
        // The sets are sorted, so going down from the last, the first one that starts at or below
        // the id is the candidate. With sets from 1 (10 tiles) and 101 (5 tiles), id 103 is tile 2
        // of the second, cell 12, stored as 13; id 50 falls in the gap and fails.
        for (std::size_t t = m.m_tilesets.size(); t-- > 0;) {
            const auto& ts = m.m_tilesets[t];
            if (id < ts.firstGid) continue;
            const std::uint32_t local = id - ts.firstGid;
            if (local >= ts.sheet->cellCount()) break;
            // One is added so that 0 stays free for an empty cell. The bit 0x10000000 is cleared
            // from the flags; the rest stay.
            return (static_cast<std::uint32_t>(m_firstCell[t] + local) + 1) | (flags & ~0x10000000u);
        }
        std::string range;
        for (const auto& ts : m.m_tilesets)
            range += (range.empty() ? "" : ", ") + std::to_string(ts.firstGid) + ".." +
                     std::to_string(ts.firstGid + ts.sheet->cellCount() - 1);
        fail(place, "tile " + std::to_string(id) + " is in no tileset (tiles " + (range.empty() ? "none" : range) + ")");
    }

    // Offset, opacity and visibility are what the enclosing groups add up to. Groups leave no
    // layer of their own: their children are appended as they are met, which flattens the tree in
    // file order.
    void readLayers(const json& list, const std::string& place, Vec2 offset, float opacity, bool visible, int depth) {
        // The limit keeps a deeply nested file from using up the stack.
        if (depth > kMaxLayerDepth) fail(place, "group layers nested more than " + std::to_string(kMaxLayerDepth) + " deep");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& l = list[i];
            const std::string at = place + "/" + std::to_string(i);
            if (!l.is_object()) fail(at, "expected a layer");
            const std::string type = stringAt(l, "type", "", at);
            // Tiled's y points down and the world's up, hence the minus: an offsety of 8 pixels at
            // 0.0625 units each moves the layer by -0.5.
            const Vec2 own{numberOr(l, "offsetx", 0, at) * m.m_unitsPerPixel, -numberOr(l, "offsety", 0, at) * m.m_unitsPerPixel};
            const float layerOpacity = opacity * numberOr(l, "opacity", 1, at);
            // A missing flag means visible, and a hidden group hides the tile layers within.
            const bool layerVisible = visible && (!l.contains("visible") || l["visible"] != false);
            if (!finitePosition(offset + own)) fail(at, "the layer's offset is beyond the range of a float");
            if (type == "tilelayer") {
                readTileLayer(l, at, offset + own, layerOpacity, layerVisible);
            } else if (type == "objectgroup") {
                // Opacity and visibility are not handed on here, so the objects of a hidden object
                // layer are read as usual.
                readObjectLayer(l, at, offset + own);
            } else if (type == "group") {
                if (!l.contains("layers") || !l["layers"].is_array()) fail(at + "/layers", "expected a list of layers");
                readLayers(l["layers"], at + "/layers", offset + own, layerOpacity, layerVisible, depth + 1);
            } else if (type == "imagelayer") {
                fail(at + "/type", "image layers are not supported: put the picture in a tileset");
            } else {
                fail(at + "/type", "unknown layer type \"" + type + "\"");
            }
        }
    }

    void readTileLayer(const json& l, const std::string& at, Vec2 offset, float opacity, bool visible) {
        TileMapAsset::TileLayer layer;
        layer.name = stringAt(l, "name", "", at);
        layer.place = at;
        layer.width = intAt(l, "width", 1, at);
        layer.height = intAt(l, "height", 1, at);
        // A layer of another height would put its rows elsewhere than TileMap's cellCenter and
        // cellAt expect, since these count from the map's height.
        if (layer.width != m.m_width || layer.height != m.m_height)
            fail(at, "the layer is " + std::to_string(layer.width) + " x " + std::to_string(layer.height) + " tiles, the map " +
                         std::to_string(m.m_width) + " x " + std::to_string(m.m_height));
        layer.offset = offset;
        layer.visible = visible;
        if (l.contains("tintcolor")) {
            if (!l["tintcolor"].is_string() || !parseTiledColor(l["tintcolor"].get<std::string>(), layer.tint))
                fail(at + "/tintcolor", "expected a colour \"#AARRGGBB\"");
        }
        // Comes after tintcolor, because parsing the colour overwrites the alpha.
        layer.tint.a *= opacity;
        readTileLayerProperties(l, at, layer);
        readTileData(l, at, layer);
        // The set drops duplicates and sorts, so the layer lists each tileset once;
        // TileLayer::draw goes through the cells once per entry.
        std::set<std::uint16_t> used;
        for (std::uint32_t t : layer.tiles)
            if (t) used.insert(m.m_cells[(t & ~TileMapAsset::kFlagBits) - 1].tileset);
        layer.tilesetsUsed.assign(used.begin(), used.end());
        if (layer.solid) {
            std::vector<bool> solid(layer.tiles.size());
            for (std::size_t i = 0; i < layer.tiles.size(); ++i) solid[i] = layer.tiles[i] != 0;
            layer.solidRects = TileMapAsset::mergeRuns(solid, layer.width, layer.height);
        }
        m.m_layers.push_back({true, m.m_tileLayers.size()});
        m.m_tileLayers.push_back(std::move(layer));
    }

    /// A tile layer's own properties: solid, trigger, physicsLayer, tag, friction, sortingOrder.
    void readTileLayerProperties(const json& l, const std::string& at, TileMapAsset::TileLayer& layer) {
        // A property with an unknown name fails the map, so a misspelt one is noticed.
        for (const Property& p : properties(l, at)) {
            if (p.name == "solid") {
                if (!p.value.is_boolean()) fail(p.place, "solid: expected true or false");
                layer.solid = p.value.get<bool>();
            } else if (p.name == "trigger") {
                if (!p.value.is_boolean()) fail(p.place, "trigger: expected true or false");
                layer.trigger = p.value.get<bool>();
            } else if (p.name == "physicsLayer") {
                if (!p.value.is_number_integer() || p.value.get<long long>() < 0 || p.value.get<long long>() > 31)
                    fail(p.place, "physicsLayer: expected a layer number 0..31");
                layer.physicsLayer = p.value.get<int>();
            } else if (p.name == "tag") {
                if (!p.value.is_string()) fail(p.place, "tag: expected a text");
                layer.tag = p.value.get<std::string>();
            } else if (p.name == "friction") {
                if (!p.value.is_number() || !fitsFloat(p.value.get<double>()) || p.value.get<float>() < 0)
                    fail(p.place, "friction: expected a number 0 or more");
                layer.friction = p.value.get<float>();
            } else if (p.name == "sortingOrder") {
                if (!p.value.is_number_integer() || p.value.get<long long>() < std::numeric_limits<int>::min() ||
                    p.value.get<long long>() > std::numeric_limits<int>::max())
                    fail(p.place, "sortingOrder: expected a whole number");
                // Kept as a flag of its own because 0 is a valid order; without the flag TileMap
                // hands out a negative one.
                layer.hasSortingOrder = true;
                layer.sortingOrder = p.value.get<int>();
            } else {
                fail(p.place, "unknown tile layer property \"" + p.name +
                                  "\" (known: solid, physicsLayer, tag, trigger, friction, sortingOrder)");
            }
        }
    }

    /// A tile layer's tiles, as CSV numbers or uncompressed base64, each checked against the
    /// map's tilesets.
    void readTileData(const json& l, const std::string& at, TileMapAsset::TileLayer& layer) {
        const std::size_t count = static_cast<std::size_t>(layer.width) * layer.height;
        if (!l.contains("data")) fail(at + "/data", "missing");
        const json& data = l["data"];
        const std::string encoding = stringAt(l, "encoding", "csv", at);
        if (l.contains("compression") && l["compression"] != "")
            fail(at + "/compression",
                 "compressed tile data is not supported: set Map > Map Properties > Tile Layer Format to "
                 "CSV or Base64 (uncompressed)");
        // Has to come before the resize, which would otherwise allocate room for tiles the file
        // does not hold.
        if (auto problem = layerDataProblem(data, encoding, count)) fail(at + "/data", *problem);
        layer.tiles.resize(count);
        if (encoding == "csv") {
            if (!data.is_array() || data.size() != count)
                fail(at + "/data", "expected a list of " + std::to_string(count) + " tile numbers");
            for (std::size_t i = 0; i < count; ++i) {
                const json& v = data[i];
                if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0))
                    fail(at + "/data/" + std::to_string(i), "expected a tile number, found " + v.dump());
                // Read in 64 bits so that a number beyond 32 bits is seen: cut to 32, 4294967297
                // would pass as tile 1. All 32 bits are needed, as the flags sit on top.
                const auto gid = v.get<std::uint64_t>();
                if (gid > 0xFFFFFFFFull) fail(at + "/data/" + std::to_string(i), "expected a tile number, found " + v.dump());
                layer.tiles[i] = cellOf(static_cast<std::uint32_t>(gid), at + "/data/" + std::to_string(i));
            }
        } else if (encoding == "base64") {
            std::string bytes;
            if (!data.is_string() || !decodeBase64(data.get<std::string>(), bytes)) fail(at + "/data", "expected base64 text");
            // Now the count is exact: too many bytes are refused as well as too few.
            if (bytes.size() != count * 4)
                fail(at + "/data",
                     "expected " + std::to_string(count) + " tile numbers, found " + std::to_string(bytes.size() / 4));
            for (std::size_t i = 0; i < count; ++i) {
                // Read as unsigned, since a plain char of 0x80 or more could be negative and
                // spread ones over the upper bits.
                const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
                // Lowest byte first: 01 00 00 80 is 0x80000001, tile 1 with the top bit set. The
                // last byte is widened before its shift, so it does not run into an int's sign.
                const std::uint32_t gid = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
                layer.tiles[i] = cellOf(gid, at + "/data (tile " + std::to_string(i) + ")");
            }
        } else {
            fail(at + "/encoding", "unknown encoding \"" + encoding + "\"");
        }
    }

    void readObjectLayer(const json& l, const std::string& at, Vec2 offset) {
        TileMapAsset::ObjectLayer layer;
        layer.name = stringAt(l, "name", "", at);
        layer.offset = offset;
        for (const Property& p : properties(l, at)) {
            if (p.name != "atSceneRoot") fail(p.place, "unknown object layer property \"" + p.name + "\" (known: atSceneRoot)");
            if (!p.value.is_boolean()) fail(p.place, "atSceneRoot: expected true or false");
            layer.atSceneRoot = p.value.get<bool>();
        }
        if (!l.contains("objects") || !l["objects"].is_array()) fail(at + "/objects", "expected a list of objects");
        const json& objects = l["objects"];
        const float mapHeightPixels = static_cast<float>(static_cast<double>(m.m_height) * m.m_tileHeightPixels);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const std::string op = at + "/objects/" + std::to_string(i);
            if (!objects[i].is_object()) fail(op, "expected an object");
            // Merged first, so that the id, class, place and size read below may come from the
            // object template.
            const json o = objects[i].contains("template") ? withObjectTemplate(objects[i], op) : objects[i];
            const int id = intOr(o, "id", 0, op);
            std::string cls = stringAt(o, "class", "", op);
            if (cls.empty()) cls = stringAt(o, "type", "", op);
            if (cls.empty()) cls = classOfProperties(o, op);
            // Noted before the skip below, so that a reference to an object without a class gets
            // its own message.
            m_objectIds.insert(id);
            if (cls.empty()) continue;  // an object without a class is a note of the level author
            TileMapAsset::MapObject obj;
            obj.id = id;
            obj.name = stringAt(o, "name", "", op);
            obj.place = op;
            // The place of the copy: the centre of the object's box (a tile object's box stands on
            // its point, a rectangle hangs from it), turned about that point as Tiled turns it.
            const float x = numberOr(o, "x", 0, op), y = numberOr(o, "y", 0, op);
            const float w = numberOr(o, "width", 0, op), h = numberOr(o, "height", 0, op);
            const float r = numberOr(o, "rotation", 0, op);
            const bool tile = o.contains("gid");
            // Take a 16 x 16 object at (32, 48) in a map 160 pixels high, with 16 pixel tiles of 1
            // unit. A tile object has its centre at (40, 40) and lands at (2.5, 7.5); a rectangle
            // has it at (40, 56) and lands at (2.5, 6.5).
            const float dx = w * 0.5f, dy = tile ? -h * 0.5f : h * 0.5f;  // pixels, y down
            const float rad = r * math::kDeg2Rad, c = std::cos(rad), s = std::sin(rad);
            // With y pointing down this turns clockwise for a positive angle, about the object's
            // point and not its centre: at 90 degrees the offset (8, 8) becomes (-8, 8).
            const float cx = x + dx * c - dy * s, cy = y + dx * s + dy * c;
            // Relative to the layer, whose offset is added later by the object TileMap makes for
            // it.
            obj.position = Vec2{cx * m.m_unitsPerPixel, (mapHeightPixels - cy) * m.m_unitsPerPixel};
            if (!finitePosition(obj.position) || !std::isfinite(r))
                fail(op, "the object's place is beyond the range of a float (x, y, width, height or rotation too large)");
            // The sign changes because angles grow clockwise in Tiled and the other way in the
            // world; the test for 0 avoids storing -0.
            obj.rotationDegrees = r == 0 ? 0.0f : -r;
            // Also fills obj.objectFields, so it runs before obj is moved away.
            obj.copyOf = copyWithFields(cls, o, op, obj);
            // Indices and not pointers, since both vectors may move their elements as they grow.
            // Both sizes are taken before the push, so they are the places the layer and the
            // object will have.
            m_references.push_back({m.m_objectLayers.size(), layer.objects.size()});
            layer.objects.push_back(std::move(obj));
        }
        m.m_layers.push_back({false, m.m_objectLayers.size()});
        m.m_objectLayers.push_back(std::move(layer));
    }

    /// The template named by the object's class, with the object's custom properties set as the
    /// fields of the same names ("field", or "Class.field" where two components share a name).
    /// Copies with the same class and fields share one checked asset.
    std::shared_ptr<const TemplateAsset> copyWithFields(const std::string& cls, const json& o, const std::string& op,
                                                        TileMapAsset::MapObject& obj) {
        std::shared_ptr<const TemplateAsset> base;
        try {
            base = TemplateAsset::load(cls);
        } catch (const LoadError& e) { fail(op + "/type", "the class \"" + cls + "\" names no usable template: " + e.what()); }
        const std::vector<Property> props = withClassMembers(properties(o, op), cls);
        // Without properties the loaded template itself is shared, and no copy is made.
        if (props.empty()) return base;
        const json& root = base->root();
        json fields = json::object();  // "<child path>\n<component index>" -> {field: value}
        for (Property p : props) {
            // "field", "Class.field", "Child/Path/field" or "Child/Path/Class.field".
            std::string child, cname, fname = p.name;
            // The last slash ends the child path and the first dot after it ends the class:
            // "Arm/Hand/Sprite.color" is the field color on Sprite, in the child Hand under Arm.
            if (auto slash = fname.rfind('/'); slash != std::string::npos) {
                child = fname.substr(0, slash);
                fname = fname.substr(slash + 1);
            }
            if (auto dot = fname.find('.'); dot != std::string::npos) {
                cname = fname.substr(0, dot);
                fname = fname.substr(dot + 1);
            }
            const json* node = childNode(root, child);
            if (!node) fail(p.place, "the template \"" + cls + "\" has no child \"" + child + "\" (for \"" + p.name + "\")");
            if (node->contains("template"))
                fail(p.place, "\"" + (child.empty() ? cls : child) + "\" in the template \"" + cls +
                                  "\" is a copy of another template; its fields cannot be set from the map");
            const json noComponents = json::array();
            const json& comps = node->contains("components") ? (*node)["components"] : noComponents;
            // The first component in file order that has the field wins; a class name narrows the
            // choice to that type. The index leaves out the transform, which TileMap makes up for
            // by adding 1.
            std::optional<std::size_t> target;
            for (std::size_t k = 0; k < comps.size() && !target; ++k) {
                if (!comps[k].is_object() || !comps[k].contains("type") || !comps[k]["type"].is_string()) continue;
                const std::string type = comps[k]["type"].get<std::string>();
                if (!cname.empty() && type != cname) continue;
                const TypeInfo* info = TypeRegistry::find(type);
                if (info && info->findField(fname)) target = k;
            }
            if (!target)
                fail(p.place, "the template \"" + cls + "\" has no field \"" + p.name + "\" on its components" +
                                  (cname.empty() ? std::string() : " (no " + cname + " with that field)"));
            if (p.member) p.type = memberType(comps[*target]["type"].get<std::string>(), fname, p);
            json value;
            // Passed on as they are; the field itself judges the value when the template is built.
            if (p.type == "bool" || p.type == "int" || p.type == "float") {
                value = p.value;
            } else if (p.type == "string") {
                if (!p.value.is_string()) fail(p.place, "expected a text");
                const std::string text = p.value.get<std::string>();
                // Vectors and lists are written as JSON text: "[2, 0.5]".
                if (!text.empty() && (text[0] == '[' || text[0] == '{')) {
                    value = json::parse(text, nullptr, false);
                    if (value.is_discarded()) fail(p.place, "\"" + text + "\" is not valid JSON");
                } else {
                    value = text;
                }
            } else if (p.type == "color") {
                Color col;
                if (!p.value.is_string()) fail(p.place, "expected a colour");
                if (p.value == "") continue;  // an unset colour leaves the template's
                if (!parseTiledColor(p.value.get<std::string>(), col)) fail(p.place, "expected a colour \"#AARRGGBB\"");
                value = colorText(col);
            } else if (p.type == "file") {
                if (!p.value.is_string()) fail(p.place, "expected a file name");
                const std::string path = p.value.get<std::string>();
                // "shape:circle" names a drawn shape, not a file beside the map.
                const auto colon = path.find(':');
                // Without a slash find gives npos, which is above any colon's place, so
                // "shape:circle" is named; in "pics/a:b.png" the slash comes first and the whole
                // is a file.
                const bool named = colon != std::string::npos && path.find('/') > colon;
                value = path.empty() ? json(nullptr) : json(named ? path : besideFile(m.m_name, path));
            } else if (p.type == "object") {
                if (!p.value.is_number_integer() || p.value.get<long long>() < 0 || p.value.get<long long>() > (1 << 24))
                    fail(p.place, "expected an object id");
                // Kept apart from fields, because the object referred to exists only once TileMap
                // has built the map. Copies that differ in such references alone therefore still
                // share one asset.
                obj.objectFields.push_back({child, *target, fname, p.value.get<int>(), p.place});
                continue;
            } else {
                fail(p.place, "custom properties of type \"" + p.type + "\" are not supported");
            }
            fields[child + "\n" + std::to_string(*target)][fname] = std::move(value);
        }
        // Only object references or unset colours were given, so the template can be used as it
        // is.
        if (fields.empty()) return base;
        // The JSON library keeps an object's keys sorted, so the order in which a map object lists
        // its properties does not change the key.
        const std::string key = cls + '\n' + fields.dump();
        if (auto it = m_copies.find(key); it != m_copies.end()) return it->second;
        auto copy = std::make_shared<TemplateAsset>();
        copy->name = base->name;
        copy->file = base->file;
        copy->root() = root;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const auto cut = it.key().rfind('\n');
            // The child is there, since the same path was found in root above. rfind cuts at the
            // last line break, so one within a child's name stays part of the path.
            json& node = *childNode(copy->root(), it.key().substr(0, cut));
            for (auto f = it->begin(); f != it->end(); ++f)
                node["components"][std::stoul(it.key().substr(cut + 1))][f.key()] = f.value();
        }
        // Build it once now, so that a value that does not fit its field fails the map, not play.
        if (Engine* engine = Engine::currentOrNull()) {
            try {
                GameObject& probe = SceneLoader::buildTemplate(*engine, *copy, nullptr);
                engine->discardSpawn({&probe});
            } catch (const LoadError& e) { fail(op + "/properties", e.what()); }
            copy->checked = true;
        }
        m_copies[key] = copy;
        return copy;
    }

    /// The object of the map over the object template it names (its "template", a file beside the map).
    json withObjectTemplate(const json& o, const std::string& op) {
        if (!o["template"].is_string()) fail(op + "/template", "expected the file name of an object template");
        const std::string name = besideFile(m.m_name, o["template"].get<std::string>());
        // Each object template is read once per map, however many objects name it.
        auto it = m_templates.find(name);
        if (it == m_templates.end()) {
            try {
                it = m_templates.emplace(name, readTiledTemplate(name)).first;
            } catch (const LoadError& e) { fail(op + "/template", e.what()); }
        }
        return applyTiledTemplate(it->second, o);
    }

    /// An object without a class whose class property names a template ("propertytype": the
    /// project's class of that template) is a copy of that template; "" when it has none.
    std::string classOfProperties(const json& o, const std::string& op) {
        std::string cls;
        for (const Property& p : properties(o, op)) {
            if (p.type != "class" || p.propertyType.empty()) continue;
            // Two properties of the same class are accepted; with two different ones it is unclear
            // which template is meant, so the object is refused.
            if (!cls.empty() && cls != p.propertyType)
                fail(p.place, "the object has no class, and its class properties name two: \"" + cls + "\" and \"" +
                                  p.propertyType + "\"");
            cls = p.propertyType;
        }
        return cls;
    }

    /// Class properties ("type": "class", the members of one of the project's classes) opened into
    /// their members: each member names a field as a property of its own would. The members a map
    /// leaves out are the class's defaults, which are the template's own values.
    std::vector<Property> withClassMembers(std::vector<Property> props, const std::string& cls) const {
        std::vector<Property> out;
        // Members take the place of their property in the list, so the order stays the same, and
        // with it which of two values for one field wins: the later.
        for (Property& p : props) {
            if (p.type != "class") {
                out.push_back(std::move(p));
                continue;
            }
            if (!p.value.is_object()) fail(p.place, "expected the members of the class \"" + p.propertyType + "\"");
            // With a class of its own, an object may still carry properties of another; their
            // members would be looked up in the wrong template.
            if (!p.propertyType.empty() && p.propertyType != cls)
                fail(p.place, "a property of the class \"" + p.propertyType + "\" on a copy of \"" + cls +
                                  "\": its members name fields of the template \"" + p.propertyType + "\"");
            for (auto it = p.value.begin(); it != p.value.end(); ++it) {
                Property member;
                member.name = it.key();
                member.value = it.value();
                member.place = p.place + "/" + it.key();
                member.member = true;
                out.push_back(std::move(member));
            }
        }
        return out;
    }

    /// The property type a class member has: the type the field's class gives it.
    std::string memberType(const std::string& component, const std::string& field, const Property& p) const {
        const TypeInfo* info = TypeRegistry::find(component);
        const FieldInfo* f = info ? info->findField(field) : nullptr;
        const std::string type = f ? f->editorType : std::string();
        // "int" here only means that the value goes on unchanged, whatever its JSON type; a text
        // takes the string branch, where JSON written in it is opened.
        if (type == "json" || type == "enum") return p.value.is_string() ? "string" : "int";
        if (type == "int" || type == "float" || type == "bool") return type;  // the field checks the value
        if (type.empty()) fail(p.place, "\"" + field + "\" cannot be set from a map");
        // What remains, such as a colour, file or object type, goes to the branch of that name in
        // copyWithFields, which refuses the types it does not know.
        return type;
    }

    /// The object node at a path of child names under a template's root ("" is the root itself).
    template <typename J>
    static J* childNode(J& root, const std::string& path) {
        // "Arm/Hand" is walked as Arm, then Hand; of children with the same name the first is
        // taken. J may be const or not, so one body serves both looking up and changing.
        J* node = &root;
        std::size_t start = 0;
        while (!path.empty() && start <= path.size()) {
            const auto slash = path.find('/', start);
            const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!node->contains("children") || !(*node)["children"].is_array()) return nullptr;
            J* next = nullptr;
            for (auto& c : (*node)["children"])
                if (c.is_object() && c.contains("name") && c["name"] == name) {
                    next = &c;
                    break;
                }
            if (!next) return nullptr;
            node = next;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return node;
    }

    void resolveObjectReferences() {
        // Runs after the last layer because an object may name one that comes later or sits in
        // another layer. Each reference is compared with the copied objects one by one, so the
        // cost grows with the product of the two.
        for (const auto& [layer, index] : m_references)
            for (const auto& f : m.m_objectLayers[layer].objects[index].objectFields) {
                // An id of 0 means no object; TileMap then sets the field to null.
                if (f.objectId == 0) continue;
                bool copied = false;
                for (const auto& [l2, i2] : m_references) copied = copied || m.m_objectLayers[l2].objects[i2].id == f.objectId;
                if (!copied)
                    fail(f.place, m_objectIds.count(f.objectId)
                                      ? "object " + std::to_string(f.objectId) + " has no class, so nothing is made of it"
                                      : "no object " + std::to_string(f.objectId) + " in this map");
            }
    }

    // The asset being filled; the caller owns it, and it must outlive the reader.
    TileMapAsset& m;
    // For each sorted tileset, the index of its first cell in m_cells.
    std::vector<std::size_t> m_firstCell;
    std::set<int> m_objectIds;
    std::vector<std::pair<std::size_t, std::size_t>> m_references;  // every copied object
    std::map<std::string, std::shared_ptr<const TemplateAsset>> m_copies;
    std::map<std::string, TiledTemplate> m_templates;  // object templates read for this map
};

// Covers the solid cells with rectangles that do not overlap, scanning from the top left: a free
// cell starts a run to the right, which then grows down. TileMap makes one collider per rectangle,
// so merging keeps their number low. solid must hold width x height entries, row by row.
std::vector<TileRect> TileMapAsset::mergeRuns(const std::vector<bool>& solid, int width, int height) {
    std::vector<TileRect> out;
    std::vector<bool> taken(solid.size());
    auto free = [&](int c, int r) {
        return solid[static_cast<std::size_t>(r) * width + c] && !taken[static_cast<std::size_t>(r) * width + c];
    };
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            if (!free(c, r)) continue;
            int w = 1;
            while (c + w < width && free(c + w, r)) ++w;
            int h = 1;
            for (; r + h < height; ++h) {
                // The row below continues the rectangle only with the whole run and nothing more on
                // either side: a longer run below is better left to a rectangle of its own.
                bool whole = true;
                for (int k = 0; k < w && whole; ++k) whole = free(c + k, r + h);
                if (!whole) break;
                // With "XX." over "XXX" the run of two stops here, as cell 2 below is free too:
                // the result is {0, 0, 2, 1} and {0, 1, 3, 1}. A full 3 x 2 block gives one
                // rectangle, {0, 0, 3, 2}.
                if ((c > 0 && free(c - 1, r + h)) || (c + w < width && free(c + w, r + h))) break;
            }
            for (int dr = 0; dr < h; ++dr)
                for (int k = 0; k < w; ++k) taken[static_cast<std::size_t>(r + dr) * width + c + k] = true;
            out.push_back({c, r, w, h});
        }
    return out;
}

// Reads the file anew on each call and leaves the cache of load alone.
std::shared_ptr<TileMapAsset> TileMapAsset::read(const std::string& name) {
    auto map = std::make_shared<TileMapAsset>();
    TileMapReader(*map, name).read();
    return map;
}

std::shared_ptr<const TileMapAsset> TileMapAsset::load(const std::string& name) {
    // The assets root is part of the key, so the same name under another root is another map. The
    // zero character cannot occur in a path, which keeps the two parts apart.
    const std::string key = Assets::root().native() + '\0' + name;
    {
        std::lock_guard lock(g_mapsMutex);
        if (auto it = g_maps.find(key); it != g_maps.end()) return it->second;
    }
    // Read without the lock, so other threads are not held up by a large file. Two threads may
    // then read the same map; the first to store it wins and both return that one. If reading
    // throws, the cache is unchanged.
    auto map = read(name);
    std::lock_guard lock(g_mapsMutex);
    auto& slot = g_maps[key];
    if (!slot) slot = map;
    return slot;
}

// Maps still in use live on through their shared pointers; the next load of a name reads the file
// again.
void TileMapAsset::clearCache() {
    std::lock_guard lock(g_mapsMutex);
    g_maps.clear();
}

}  // namespace tumblet
