/*
 * Builds sprite sheets from a JSON file or from a grid laid over a PNG, and looks after the one
 * texture that the cells of a sheet share. load() answers from a cache or runs the steps of
 * SheetFileReader in a fixed order: image name, grid or bare image, names, then rectangles. The
 * order matters because names refer to the cells made so far and rectangles are numbered after
 * them. Building a sheet reads just the PNG header; the picture itself is loaded when texture()
 * first meets a backend that draws pixels.
 */
#include "engine/render/SpriteSheet.h"

#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace tumblet {
namespace {

using json = nlohmann::json;

// Guards the map below. load() holds it for the lookup and again for the insertion, but not while
// it reads files.
std::mutex g_sheetsMutex;
// The map's own reference keeps a sheet alive while nothing else uses it; releaseUnusedTextures()
// subtracts that reference when it counts users.
std::map<std::string, std::shared_ptr<const SpriteSheet>> g_sheets;
// The comma expression registers the clearing function during static initialisation and then
// yields true. It must stay below the mutex and the map, which are constructed in the order
// written here. Clearing drops the cache's references, so a sheet still held elsewhere lives on.
const bool g_forgetOnReload = (Assets::addCache([] {
                                   std::lock_guard l(g_sheetsMutex);
                                   g_sheets.clear();
                               }),
                               true);

/// A name inside assets/ for `relative`, read from the file `from` (also inside assets/).
std::string besideFile(const std::string& from, const std::string& relative) {
    // "sprites/a.sheet.json" with "../tiles/b.png" gives "tiles/b.png". The result is still put to
    // Assets::isSafeName by fromGrid() or readImage().
    const auto dir = std::filesystem::path(from).parent_path();
    return (dir / relative).lexically_normal().generic_string();
}

int readInt(const json& node, const char* key, int fallback, int minimum, const std::string& where) {
    // The fallback is not held to the minimum: "count" uses -1 to mean absent, while a -1 written
    // in the file is refused.
    if (!node.contains(key)) return fallback;
    const json& v = node[key];
    // Comparing as long long, before the narrowing to int, refuses numbers that an int could not
    // hold.
    if (!v.is_number_integer() || v.get<long long>() < minimum || v.get<long long>() > 1 << 20)
        throw LoadError(where + "/" + key + ": expected a whole number of at least " + std::to_string(minimum) + ", found " +
                        v.dump());
    return v.get<int>();
}

// --- sizes a sheet may declare ---------------------------------------------------------------------
// A picture's size comes from its header and a sheet's numbers from a file: both are checked
// against these limits before any cell is made, and computed in 64 bits.

/// Pixels a side of a picture (the largest texture the game draws), and cells of one sheet.
constexpr long long kMaxImageSide = 16384;
constexpr long long kMaxSheetCells = 1 << 16;

/// Why a picture of w x h pixels is refused, or nullopt.
std::optional<std::string> imageSizeProblem(const std::string& image, long long w, long long h) {
    if (w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide) return std::nullopt;
    return "assets/" + image + " says it is " + std::to_string(w) + " x " + std::to_string(h) + " pixels (1 to " +
           std::to_string(kMaxImageSide) + " a side)";
}

/// How many cells of `cell` pixels with `spacing` between them fit in `side` pixels less the
/// margins; 64-bit arithmetic on checked sizes.
long long cellsAlong(long long side, long long margin, long long spacing, long long cell) {
    // Every cell but the last is followed by spacing, so adding one spacing makes all steps equal.
    // Side 68, margin 1, spacing 2 and cell 32 give 68 / 34 = 2 cells; without the addition it
    // would be 66 / 34 = 1. The cell size must be positive, or the division could be by zero.
    const long long room = side - 2 * margin + spacing;
    return room <= 0 ? 0 : room / (cell + spacing);
}

}  // namespace

std::optional<std::pair<int, int>> SpriteSheet::pngSize(const std::string& image) {
    // The 24 bytes are the signature (8), the chunk's length and type (4 each), then width and
    // height (4 each). A missing or shorter file fails the read and gives nullopt. A size of 0
    // passes here and is refused by imageSizeProblem().
    std::ifstream in(Assets::resolve(image), std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != sig[i]) return std::nullopt;
    // The first chunk is IHDR: width and height, big-endian, at bytes 16 and 20.
    auto be32 = [&](int at) {
        // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted
        // by 24 would not fit a signed int. Bytes 0, 0, 1, 0 give 256.
        return (std::uint32_t(head[at]) << 24) | (std::uint32_t(head[at + 1]) << 16) | (std::uint32_t(head[at + 2]) << 8) |
               std::uint32_t(head[at + 3]);
    };
    // PNG allows up to 2^31 - 1 a side; a larger number is no PNG, and sizes beyond an int are
    // kept out of the int pair.
    const std::uint32_t w = be32(16), h = be32(20);
    if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::nullopt;
    return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

std::shared_ptr<SpriteSheet> SpriteSheet::fromGrid(const std::string& image, const SheetGrid& grid, const std::string& source) {
    // The name is checked before it is used to reach the disk, and each check throws before a
    // sheet exists, so a caller gets a complete sheet or none.
    if (!Assets::isSafeName(image)) throw LoadError("refused image name \"" + image + "\"");
    if (!std::filesystem::is_regular_file(Assets::resolve(image))) throw LoadError("no image file assets/" + image);
    const auto size = pngSize(image);
    if (!size) throw LoadError("assets/" + image + " is not a PNG file");
    if (grid.cellWidth <= 0 || grid.cellHeight <= 0) throw LoadError("the cell size must be positive");
    if (auto problem = imageSizeProblem(image, size->first, size->second)) throw LoadError(*problem);
    if (grid.margin < 0 || grid.spacing < 0) throw LoadError("the margin and spacing must be 0 or more");
    auto sheet = std::make_shared<SpriteSheet>();
    sheet->m_name = source;
    sheet->m_image = image;
    sheet->m_imageWidth = size->first;
    sheet->m_imageHeight = size->second;
    // The picture's size is at most kMaxImageSide, so every product below is small.
    const long long fitX = cellsAlong(size->first, grid.margin, grid.spacing, grid.cellWidth);
    const long long fitY = cellsAlong(size->second, grid.margin, grid.spacing, grid.cellHeight);
    // Fewer columns than fit change the numbering: where 5 fit and 4 are asked for, cell 4 starts
    // the second row.
    const long long columns = grid.columns > 0 ? grid.columns : fitX;
    if (columns > fitX || fitY <= 0)
        throw LoadError("assets/" + image + " (" + std::to_string(size->first) + " x " + std::to_string(size->second) +
                        " pixels) is too small for the grid");
    const long long fits = columns * fitY;
    // A count of 0 is kept and gives a sheet without cells; a negative count takes all that fit.
    const long long count = grid.count >= 0 ? grid.count : fits;
    if (count > fits)
        throw LoadError("assets/" + image + " holds " + std::to_string(fits) + " cells of the grid, not " +
                        std::to_string(count));
    // Checked before memory is reserved: 1 pixel cells over a 16384 x 16384 picture would
    // otherwise ask for 268435456 entries.
    if (count > kMaxSheetCells)
        throw LoadError("a sheet of " + std::to_string(count) + " cells: at most " + std::to_string(kMaxSheetCells) +
                        " are allowed");
    sheet->m_cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // With 4 columns, cell 6 is column 2 of row 1. For 32 pixel cells, margin 1 and spacing 2
        // it starts at x = 1 + 2 * 34 = 69, y = 1 + 34 = 35.
        const int col = static_cast<int>(i % columns), row = static_cast<int>(i / columns);
        sheet->m_cells.push_back({grid.margin + col * (grid.cellWidth + grid.spacing),
                                  grid.margin + row * (grid.cellHeight + grid.spacing), grid.cellWidth, grid.cellHeight});
    }
    return sheet;
}

/// The steps of SpriteSheet::load, each refusing what it cannot use with the file and the place in
/// it.
struct SheetFileReader {
    // Held by reference, so the string must outlive the reader.
    const std::string& name;  // the sheet's asset name
    std::string file;         // "assets/<name>", for messages

    LoadError fail(const std::string& place, const std::string& message) const {
        return LoadError(file + ": " + place + ": " + message);
    }

    /// The top level: known keys, an image, and a grid or rectangles. Returns the image's name.
    std::string readImageName(const json& doc) const {
        if (!doc.is_object()) throw fail("/", "expected an object with \"image\" and \"grid\" or \"rects\"");
        // Refusing unknown keys turns a misspelt "rects" into an error instead of silently missing
        // cells. Keys that start with an underscore are let through and ignored.
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "image" && it.key() != "grid" && it.key() != "names" && it.key() != "rects" &&
                !it.key().starts_with("_"))
                throw fail("/" + it.key(), "unknown key \"" + it.key() + "\"");
        if (!doc.contains("image") || !doc["image"].is_string())
            throw fail("/image", "expected the PNG's name beside the sheet file");
        if (!doc.contains("grid") && !doc.contains("rects")) throw fail("/", "expected \"grid\" or \"rects\"");
        return besideFile(name, doc["image"].get<std::string>());
    }

    /// A sheet of equal cells laid out on a grid over the image.
    std::shared_ptr<SpriteSheet> readGrid(const json& g, const std::string& image) const {
        if (!g.is_object()) throw fail("/grid", "expected {\"cellSize\": [w, h], \"margin\", \"spacing\", \"count\"}");
        // Looked up with contains() first, because operator[] on a const json must not be given a
        // missing key.
        const json* cs = g.contains("cellSize") ? &g["cellSize"] : nullptr;
        if (!cs || !cs->is_array() || cs->size() != 2 || !(*cs)[0].is_number_integer() || !(*cs)[1].is_number_integer() ||
            (*cs)[0].get<long long>() <= 0 || (*cs)[1].get<long long>() <= 0 || (*cs)[0].get<long long>() > kMaxImageSide ||
            (*cs)[1].get<long long>() > kMaxImageSide)
            throw fail("/grid/cellSize", "expected [width, height] in whole pixels");
        SheetGrid grid;
        grid.cellWidth = (*cs)[0].get<int>();
        grid.cellHeight = (*cs)[1].get<int>();
        grid.margin = readInt(g, "margin", 0, 0, file + ": /grid");
        grid.spacing = readInt(g, "spacing", 0, 0, file + ": /grid");
        grid.count = readInt(g, "count", -1, 0, file + ": /grid");
        // Errors from fromGrid() do not name the sheet file, so they are wrapped with it here.
        // Those of readInt() already carry the file and place and stay outside the try.
        try {
            return SpriteSheet::fromGrid(image, grid, name);
        } catch (const LoadError& e) { throw fail("/grid", e.what()); }
    }

    /// A sheet without cells yet, over the whole image (its rectangles come after).
    std::shared_ptr<SpriteSheet> readImage(const std::string& image) const {
        if (!Assets::isSafeName(image)) throw fail("/image", "refused image name \"" + image + "\"");
        if (!std::filesystem::is_regular_file(Assets::resolve(image))) throw fail("/image", "no image file assets/" + image);
        const auto size = SpriteSheet::pngSize(image);
        if (!size) throw fail("/image", "assets/" + image + " is not a PNG file");
        if (auto problem = imageSizeProblem(image, size->first, size->second)) throw fail("/image", *problem);
        auto sheet = std::make_shared<SpriteSheet>();
        sheet->m_name = name;
        sheet->m_image = image;
        // readRects() checks rectangles against this size and uv() divides by it.
        sheet->m_imageWidth = size->first;
        sheet->m_imageHeight = size->second;
        return sheet;
    }

    /// Names of grid cells: {"name": cell number}.
    void readNames(const json& n, SpriteSheet& sheet) const {
        if (!n.is_object()) throw fail("/names", "expected {\"name\": cell number, ...}");
        for (auto it = n.begin(); it != n.end(); ++it) {
            // load() calls this before readRects(), so the numbers can mean grid cells alone. In a
            // sheet without a grid there are no cells yet, and any entry is refused.
            if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<std::size_t>() >= sheet.m_cells.size())
                throw fail("/names/" + it.key(), "expected a cell number below " + std::to_string(sheet.m_cells.size()));
            sheet.m_names[it.key()] = it->get<std::size_t>();
        }
    }

    /// Named cells by their rectangles: {"name": [x, y, width, height]}, each inside the image.
    void readRects(const json& r, SpriteSheet& sheet) const {
        if (!r.is_object()) throw fail("/rects", "expected {\"name\": [x, y, width, height], ...}");
        // json keeps object keys sorted, so rectangles are numbered by name and not by their order
        // in the file. After 12 grid cells the first rectangle is cell 12.
        for (auto it = r.begin(); it != r.end(); ++it) {
            const json& v = *it;
            const std::string place = "/rects/" + it.key();
            // Once ok is false the loop stops, so elements are read from an array of four alone,
            // and the type test comes before get(), which throws on text.
            bool ok = v.is_array() && v.size() == 4;
            for (std::size_t i = 0; ok && i < 4; ++i)
                ok = v[i].is_number_integer() && v[i].get<long long>() >= 0 && v[i].get<long long>() <= kMaxImageSide;
            if (!ok) throw fail(place, "expected [x, y, width, height] in whole pixels");
            // Grid cells count towards the limit too.
            if (sheet.m_cells.size() >= static_cast<std::size_t>(kMaxSheetCells))
                throw fail(place, "more than " + std::to_string(kMaxSheetCells) + " cells");
            // Each number is at most kMaxImageSide: the sums below fit an int.
            const PixelRect pr{v[0].get<int>(), v[1].get<int>(), v[2].get<int>(), v[3].get<int>()};
            // Touching the edge is allowed: in a picture 64 wide, x 48 with width 16 passes and
            // width 17 is refused.
            if (pr.w == 0 || pr.h == 0 || pr.x + pr.w > sheet.m_imageWidth || pr.y + pr.h > sheet.m_imageHeight)
                throw fail(place, "the rectangle is empty or leaves the " + std::to_string(sheet.m_imageWidth) + " x " +
                                      std::to_string(sheet.m_imageHeight) + " picture");
            // Covers the names given to grid cells as well; without this test addCell() would
            // quietly move the name to the new cell.
            if (sheet.m_names.count(it.key())) throw fail(place, "a cell is already named \"" + it.key() + "\"");
            sheet.addCell(pr, it.key());
        }
    }
};

std::shared_ptr<const SpriteSheet> SpriteSheet::load(const std::string& name) {
    if (!Assets::isSafeName(name)) throw LoadError("refused sprite sheet name \"" + name + "\"");
    // The zero character keeps folder and name apart, so "a" with "bc" and "ab" with "c" get
    // different keys.
    const std::string key = Assets::root().native() + '\0' + name;
    {
        std::lock_guard lock(g_sheetsMutex);
        if (auto it = g_sheets.find(key); it != g_sheets.end()) return it->second;
    }
    const SheetFileReader reader{name, "assets/" + name};
    auto text = Assets::tryReadText(name);
    if (!text) throw LoadError("no sprite sheet " + reader.file);
    const json doc = SceneLoader::parseJson(*text, reader.file);
    const std::string image = reader.readImageName(doc);
    std::shared_ptr<SpriteSheet> sheet = doc.contains("grid") ? reader.readGrid(doc["grid"], image) : reader.readImage(image);
    if (doc.contains("names")) reader.readNames(doc["names"], *sheet);
    if (doc.contains("rects")) reader.readRects(doc["rects"], *sheet);
    sheet->m_name = name;
    std::lock_guard lock(g_sheetsMutex);
    auto& slot = g_sheets[key];
    // Another thread may have loaded the same sheet while the lock was free. The first one stored
    // wins, so callers share one sheet and its texture. A load that throws stores nothing and is
    // tried afresh next time.
    if (!slot) slot = sheet;
    return slot;
}

std::size_t SpriteSheet::addCell(const PixelRect& r, const std::string& cellName) {
    m_cells.push_back(r);
    // A name already in use moves to the new cell; the older cell can still be reached by number.
    if (!cellName.empty()) m_names[cellName] = m_cells.size() - 1;
    return m_cells.size() - 1;
}

std::optional<std::size_t> SpriteSheet::find(const std::string& cellName) const {
    // Names go first, so a cell named "3" hides cell number 3.
    if (auto it = m_names.find(cellName); it != m_names.end()) return it->second;
    // At most nine digits fit an unsigned long of 32 bits, so stoul() cannot overflow. Leading
    // zeros are accepted: "007" is cell 7.
    if (!cellName.empty() && cellName.size() < 10 && cellName.find_first_not_of("0123456789") == std::string::npos) {
        const std::size_t i = std::stoul(cellName);
        if (i < m_cells.size()) return i;
    }
    return std::nullopt;
}

std::vector<std::string> SpriteSheet::cellNames() const {
    std::vector<std::string> out;
    for (const auto& [n, i] : m_names) out.push_back(n);
    return out;
}

UvRect SpriteSheet::uv(std::size_t index) const {
    // The index is not checked; take it from find() or keep it below cellCount().
    const PixelRect& r = m_cells[index];
    const float w = static_cast<float>(m_imageWidth), h = static_cast<float>(m_imageHeight);
    // Left, top, right and bottom edges: x 32 with width 32 in a picture 128 wide runs from 0.25
    // to 0.5.
    return {r.x / w, r.y / h, (r.x + r.w) / w, (r.y + r.h) / h};
}

void SpriteSheet::releaseUnusedTextures(const std::map<const SpriteSheet*, long>& heldByUnused) {
    std::lock_guard lock(g_sheetsMutex);
    for (const auto& [key, sheet] : g_sheets) {
        const auto it = heldByUnused.find(sheet.get());
        // Leaves out the cache's reference and those of unused cells: a use count of 4 with 3 held
        // by unused cells leaves 0, and the texture goes. The loop binds sheet by reference, since
        // a copy would add one to the count.
        const long others = sheet.use_count() - 1 - (it == heldByUnused.end() ? 0 : it->second);
        if (others > 0) continue;
        sheet->m_texture.reset();
        // Without this, texture() would find the serial of the same backend and return the emptied
        // pointer instead of loading again.
        sheet->m_backendSerial = 0;
    }
}

const Texture* SpriteSheet::texture(DrawBackend& backend) const {
    if (m_backendSerial == backend.serial()) return m_texture.get();
    // Noted before the attempt, so that a failed load is remembered as null and not repeated on
    // every draw with this backend.
    m_backendSerial = backend.serial();
    m_texture.reset();
    if (!backend.drawsPixels()) return nullptr;
    try {
        m_texture = backend.loadImage(Assets::resolve(m_image).string());
    } catch (const std::exception& e) {
        // m_failed is not cleared on release, so a later attempt that fails again adds no second
        // message.
        if (!m_failed) Log::format("sprite sheet \"{}\": {}", m_name, e.what());
        m_failed = true;
    }
    return m_texture.get();
}

}  // namespace tumblet
