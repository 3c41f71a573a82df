#include "engine/render/SpriteSheet.h"

#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace tumblet {
namespace {

using json = nlohmann::json;

std::mutex g_sheetsMutex;
std::map<std::string, std::shared_ptr<const SpriteSheet>> g_sheets;
const bool g_forgetOnReload = (Assets::addCache([] { std::lock_guard l(g_sheetsMutex); g_sheets.clear(); }), true);

/// A name inside assets/ for `relative`, read from the file `from` (also inside assets/).
std::string besideFile(const std::string& from, const std::string& relative) {
    const auto dir = std::filesystem::path(from).parent_path();
    return (dir / relative).lexically_normal().generic_string();
}

int readInt(const json& node, const char* key, int fallback, int minimum, const std::string& where) {
    if (!node.contains(key)) return fallback;
    const json& v = node[key];
    if (!v.is_number_integer() || v.get<long long>() < minimum || v.get<long long>() > 1 << 20)
        throw LoadError(where + "/" + key + ": expected a whole number of at least " + std::to_string(minimum) +
                        ", found " + v.dump());
    return v.get<int>();
}

} // namespace

std::optional<std::pair<int, int>> SpriteSheet::pngSize(const std::string& image) {
    std::ifstream in(Assets::resolve(image), std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != sig[i]) return std::nullopt;
    // The first chunk is IHDR: width and height, big-endian, at bytes 16 and 20.
    auto be32 = [&](int at) {
        return static_cast<int>((std::uint32_t(head[at]) << 24) | (std::uint32_t(head[at + 1]) << 16) |
                                (std::uint32_t(head[at + 2]) << 8) | std::uint32_t(head[at + 3]));
    };
    return std::make_pair(be32(16), be32(20));
}

std::shared_ptr<SpriteSheet> SpriteSheet::fromGrid(const std::string& image, const SheetGrid& grid, const std::string& source) {
    if (!Assets::isSafeName(image)) throw LoadError("refused image name \"" + image + "\"");
    if (!std::filesystem::is_regular_file(Assets::resolve(image))) throw LoadError("no image file assets/" + image);
    const auto size = pngSize(image);
    if (!size) throw LoadError("assets/" + image + " is not a PNG file");
    if (grid.cellWidth <= 0 || grid.cellHeight <= 0) throw LoadError("the cell size must be positive");
    auto sheet = std::make_shared<SpriteSheet>();
    sheet->m_name = source;
    sheet->m_image = image;
    sheet->m_imageWidth = size->first;
    sheet->m_imageHeight = size->second;
    const int fitX = (size->first - 2 * grid.margin + grid.spacing) / (grid.cellWidth + grid.spacing);
    const int fitY = (size->second - 2 * grid.margin + grid.spacing) / (grid.cellHeight + grid.spacing);
    const int columns = grid.columns > 0 ? grid.columns : fitX;
    if (columns > fitX || fitY <= 0)
        throw LoadError("assets/" + image + " (" + std::to_string(size->first) + " x " + std::to_string(size->second) +
                        " pixels) is too small for the grid");
    const int fits = columns * fitY;
    const int count = grid.count >= 0 ? grid.count : fits;
    if (count > fits)
        throw LoadError("assets/" + image + " holds " + std::to_string(fits) + " cells of the grid, not " + std::to_string(count));
    sheet->m_cells.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int col = i % columns, row = i / columns;
        sheet->m_cells.push_back({grid.margin + col * (grid.cellWidth + grid.spacing),
                                  grid.margin + row * (grid.cellHeight + grid.spacing), grid.cellWidth, grid.cellHeight});
    }
    return sheet;
}

std::shared_ptr<const SpriteSheet> SpriteSheet::load(const std::string& name) {
    if (!Assets::isSafeName(name)) throw LoadError("refused sprite sheet name \"" + name + "\"");
    const std::string key = Assets::root().native() + '\0' + name;
    {
        std::lock_guard lock(g_sheetsMutex);
        if (auto it = g_sheets.find(key); it != g_sheets.end()) return it->second;
    }
    const std::string file = "assets/" + name;
    auto text = Assets::tryReadText(name);
    if (!text) throw LoadError("no sprite sheet " + file);
    const json doc = SceneLoader::parseJson(*text, file);
    auto fail = [&](const std::string& place, const std::string& message) -> LoadError {
        return LoadError(file + ": " + place + ": " + message);
    };
    if (!doc.is_object()) throw fail("/", "expected an object with \"image\" and \"grid\" or \"rects\"");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "image" && it.key() != "grid" && it.key() != "names" && it.key() != "rects" && !it.key().starts_with("_"))
            throw fail("/" + it.key(), "unknown key \"" + it.key() + "\"");
    if (!doc.contains("image") || !doc["image"].is_string()) throw fail("/image", "expected the PNG's name beside the sheet file");
    if (!doc.contains("grid") && !doc.contains("rects")) throw fail("/", "expected \"grid\" or \"rects\"");
    const std::string image = besideFile(name, doc["image"].get<std::string>());

    std::shared_ptr<SpriteSheet> sheet;
    {
        SheetGrid grid;
        if (doc.contains("grid")) {
            const json& g = doc["grid"];
            if (!g.is_object()) throw fail("/grid", "expected {\"cellSize\": [w, h], \"margin\", \"spacing\", \"count\"}");
            const json* cs = g.contains("cellSize") ? &g["cellSize"] : nullptr;
            if (!cs || !cs->is_array() || cs->size() != 2 || !(*cs)[0].is_number_integer() || !(*cs)[1].is_number_integer() ||
                (*cs)[0].get<int>() <= 0 || (*cs)[1].get<int>() <= 0)
                throw fail("/grid/cellSize", "expected [width, height] in whole pixels");
            grid.cellWidth = (*cs)[0].get<int>();
            grid.cellHeight = (*cs)[1].get<int>();
            grid.margin = readInt(g, "margin", 0, 0, file + ": /grid");
            grid.spacing = readInt(g, "spacing", 0, 0, file + ": /grid");
            grid.count = readInt(g, "count", -1, 0, file + ": /grid");
            try {
                sheet = fromGrid(image, grid, name);
            } catch (const LoadError& e) {
                throw fail("/grid", e.what());
            }
        } else {
            if (!Assets::isSafeName(image)) throw fail("/image", "refused image name \"" + image + "\"");
            if (!std::filesystem::is_regular_file(Assets::resolve(image))) throw fail("/image", "no image file assets/" + image);
            const auto size = pngSize(image);
            if (!size) throw fail("/image", "assets/" + image + " is not a PNG file");
            sheet = std::make_shared<SpriteSheet>();
            sheet->m_name = name;
            sheet->m_image = image;
            sheet->m_imageWidth = size->first;
            sheet->m_imageHeight = size->second;
        }
        if (doc.contains("names")) {
            const json& n = doc["names"];
            if (!n.is_object()) throw fail("/names", "expected {\"name\": cell number, ...}");
            for (auto it = n.begin(); it != n.end(); ++it) {
                if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<std::size_t>() >= sheet->m_cells.size())
                    throw fail("/names/" + it.key(), "expected a cell number below " + std::to_string(sheet->m_cells.size()));
                sheet->m_names[it.key()] = it->get<std::size_t>();
            }
        }
        if (doc.contains("rects")) {
            const json& r = doc["rects"];
            if (!r.is_object()) throw fail("/rects", "expected {\"name\": [x, y, width, height], ...}");
            for (auto it = r.begin(); it != r.end(); ++it) {
                const json& v = *it;
                const std::string place = "/rects/" + it.key();
                bool ok = v.is_array() && v.size() == 4;
                for (std::size_t i = 0; ok && i < 4; ++i) ok = v[i].is_number_integer() && v[i].get<long long>() >= 0;
                if (!ok) throw fail(place, "expected [x, y, width, height] in whole pixels");
                const PixelRect pr{v[0].get<int>(), v[1].get<int>(), v[2].get<int>(), v[3].get<int>()};
                if (pr.w == 0 || pr.h == 0 || pr.x + pr.w > sheet->m_imageWidth || pr.y + pr.h > sheet->m_imageHeight)
                    throw fail(place, "the rectangle is empty or leaves the " + std::to_string(sheet->m_imageWidth) + " x " +
                                          std::to_string(sheet->m_imageHeight) + " picture");
                if (sheet->m_names.count(it.key())) throw fail(place, "a cell is already named \"" + it.key() + "\"");
                sheet->addCell(pr, it.key());
            }
        }
    }
    sheet->m_name = name;
    std::lock_guard lock(g_sheetsMutex);
    auto& slot = g_sheets[key];
    if (!slot) slot = sheet;
    return slot;
}

std::size_t SpriteSheet::addCell(const PixelRect& r, const std::string& cellName) {
    m_cells.push_back(r);
    if (!cellName.empty()) m_names[cellName] = m_cells.size() - 1;
    return m_cells.size() - 1;
}

std::optional<std::size_t> SpriteSheet::find(const std::string& cellName) const {
    if (auto it = m_names.find(cellName); it != m_names.end()) return it->second;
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
    const PixelRect& r = m_cells[index];
    const float w = static_cast<float>(m_imageWidth), h = static_cast<float>(m_imageHeight);
    return {r.x / w, r.y / h, (r.x + r.w) / w, (r.y + r.h) / h};
}

const Texture* SpriteSheet::texture(DrawBackend& backend) const {
    if (m_backendSerial == backend.serial()) return m_texture.get();
    m_backendSerial = backend.serial();
    m_texture.reset();
    if (!backend.drawsPixels()) return nullptr;
    try {
        m_texture = backend.loadImage(Assets::resolve(m_image).string());
    } catch (const std::exception& e) {
        if (!m_failed) Log::format("sprite sheet \"{}\": {}", m_name, e.what());
        m_failed = true;
    }
    return m_texture.get();
}

} // namespace tumblet
