/*
 * Turns sprite names into shared assets and makes their pictures when a texture is first asked
 * for. Sprite::named tells three kinds of name apart (a built-in shape, a PNG in the assets
 * folder, a cell of a sheet), checks the name and returns the asset cached under its key, creating
 * it on a miss. SpriteAsset::texture later makes the picture for the backend it is given, so
 * naming a sprite needs no backend. Shapes are sampled from inside tests into white surfaces. One
 * mutex guards the cache, which a callback registered with Assets empties.
 */
#include "engine/render/Sprite.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/SpriteSheet.h"

#include <nlohmann/json.hpp>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

namespace tumblet {
namespace {

constexpr int kShapePixels = 128;

/// Inside tests in the unit square centred on the origin (x, y in -0.5..0.5, y up).
bool insidePolygon(float x, float y, const std::vector<Vec2>& poly) {
    // Even-odd rule: each edge crossed to the right of the point flips the answer. For the
    // triangle and the point (0, 0) the sides cross y = 0 at x = -0.25 and 0.25; one lies to the
    // right, so it is inside. The test on y skips horizontal edges, which would divide by zero.
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

std::vector<Vec2> regularPolygon(int corners, float outer, float inner, float startDeg) {
    std::vector<Vec2> p;
    // A positive `inner` puts a second corner between each two outer ones: the star gets 10 points
    // 36 degrees apart, the hexagon (inner 0) 6 points 60 degrees apart.
    const int n = inner > 0 ? corners * 2 : corners;
    for (int i = 0; i < n; ++i) {
        const float r = (inner > 0 && i % 2 == 1) ? inner : outer;
        const float a = (startDeg + 360.0f * i / n) * math::kDeg2Rad;
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

using InsideFn = std::function<bool(float, float)>;

const std::map<std::string, InsideFn>& shapes() {
    static const std::map<std::string, InsideFn> table = [] {
        std::map<std::string, InsideFn> t;
        t["box"] = [](float, float) { return true; };
        t["circle"] = [](float x, float y) { return x * x + y * y <= 0.25f; };
        t["ring"] = [](float x, float y) {
            const float r = std::sqrt(x * x + y * y);
            return r <= 0.5f && r >= 0.36f;
        };
        t["roundbox"] = [](float x, float y) {
            const float k = 0.5f - 0.14f;  // corner radius 0.14 of the side
            // Distance beyond the inner square of half side 0.36, zero inside it. At (0.45, 0.45)
            // both are 0.09 and 0.0162 <= 0.0196 is inside; at (0.48, 0.48) both are 0.12 and
            // 0.0288 is outside.
            const float dx = std::max(std::fabs(x) - k, 0.0f), dy = std::max(std::fabs(y) - k, 0.0f);
            return dx * dx + dy * dy <= 0.14f * 0.14f;
        };
        t["diamond"] = [](float x, float y) { return std::fabs(x) + std::fabs(y) <= 0.5f; };
        const std::vector<Vec2> tri{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
        t["triangle"] = [tri](float x, float y) { return insidePolygon(x, y, tri); };
        const auto star = regularPolygon(5, 0.5f, 0.2f, 90);
        t["star"] = [star](float x, float y) { return insidePolygon(x, y, star); };
        const auto hex = regularPolygon(6, 0.5f, 0, 0);
        t["hexagon"] = [hex](float x, float y) { return insidePolygon(x, y, hex); };
        return t;
    }();
    return table;
}

// Compares the 8-byte signature and nothing more; a file that cannot be opened or is shorter gives
// false. Damage further in shows up when the texture is made.
bool isPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    if (!in.read(sig, 8)) return false;
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return std::memcmp(sig, png, 8) == 0;
}

std::mutex g_spritesMutex;
std::map<std::string, std::shared_ptr<const SpriteAsset>> g_sprites;
// The comma expression registers the callback during static initialization. Clearing drops the
// cache's references; an asset still held elsewhere lives on, and the next lookup of its name
// makes a new one.
const bool g_forgetOnReload = (Assets::addCache([] {
                                   std::lock_guard l(g_spritesMutex);
                                   g_sprites.clear();
                               }),
                               true);

}  // namespace

const std::vector<std::string>& Sprite::shapeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [k, v] : shapes()) n.push_back(k);
        return n;
    }();
    return names;
}

// The caller frees the surface. Null means an unknown shape or a surface SDL could not create.
SDL_Surface* Sprite::rasterShape(const std::string& shape, int size) {
    auto it = shapes().find(shape);
    if (it == shapes().end()) return nullptr;
    if (shape == "box") size = 4;  // a solid square scales without loss
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const InsideFn& inside = it->second;
    constexpr int kSub = 4;  // 4x4 samples per pixel for smooth edges
    auto* rows = static_cast<std::uint8_t*>(s->pixels);
    for (int py = 0; py < size; ++py) {
        auto* px = reinterpret_cast<std::uint32_t*>(rows + py * s->pitch);
        for (int pxi = 0; pxi < size; ++pxi) {
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const float x = (pxi + (sx + 0.5f) / kSub) / size - 0.5f;
                    // Surface rows run downwards while the inside tests have y up, so row 0 lands
                    // near y = 0.5.
                    const float y = 0.5f - (py + (sy + 0.5f) / kSub) / size;
                    hits += inside(x, y) ? 1 : 0;
                }
            // Coverage rounded to the nearest alpha: 16 hits give 255, 8 give 128, 0 give 0. The
            // colour stays white so that the tint alone colours the shape.
            const auto a = static_cast<Uint8>((hits * 255 + kSub * kSub / 2) / (kSub * kSub));
            px[pxi] = SDL_MapRGBA(s->format, 255, 255, 255, a);
        }
    }
    return s;
}

Sprite Sprite::named(const std::string& name) {
    std::string key = name;
    std::shared_ptr<const SpriteSheet> sheet;
    std::size_t cell = 0;
    if (const auto hash = name.find('#'); hash != std::string::npos && !name.starts_with("shape:")) {
        // A cell of a sheet: "sprites/critters.sheet.json#slime0".
        key = Assets::root().native() + '\0' + name;
        {
            // The lock is held for the lookup alone, not while the sheet loads. Two threads may
            // both miss; the second then finds the slot filled below.
            std::lock_guard lock(g_spritesMutex);
            if (auto it = g_sprites.find(key); it != g_sprites.end()) return Sprite(it->second);
        }
        const std::string sheetName = name.substr(0, hash), cellName = name.substr(hash + 1);
        sheet = SpriteSheet::load(sheetName);
        const auto found = sheet->find(cellName);
        if (!found) {
            std::string known;
            for (const auto& n : sheet->cellNames()) known += (known.empty() ? "" : ", ") + n;
            // The count is made signed before subtracting, so a sheet without cells reads 0..-1
            // instead of a huge number.
            throw LoadError("the sprite sheet assets/" + sheetName + " has no cell \"" + cellName + "\" (cells 0.." +
                            std::to_string(static_cast<long long>(sheet->cellCount()) - 1) +
                            (known.empty() ? std::string() : "; named: " + known) + ")");
        }
        cell = *found;
    } else if (name.starts_with("shape:")) {
        // A shape's key stays the bare name, without the assets folder, because its picture does
        // not depend on any file.
        if (!shapes().count(name.substr(6))) {
            std::string known;
            for (const auto& n : shapeNames()) known += (known.empty() ? "" : ", ") + n;
            throw LoadError("unknown shape \"" + name + "\" (known: " + known + ")");
        }
    } else {
        // The same name in another assets folder is another picture. A file already checked and
        // known is not looked at again: templates copied while playing name the same sprites.
        key = Assets::root().native() + '\0' + name;
        {
            std::lock_guard lock(g_spritesMutex);
            if (auto it = g_sprites.find(key); it != g_sprites.end()) return Sprite(it->second);
        }
        // Checked on first use, so that a scene never refers to a file that is not there.
        if (!Assets::isSafeName(name)) throw LoadError("refused sprite name \"" + name + "\"");
        // Reached only once isSafeName has accepted the name; keep that check ahead of any file
        // access.
        const auto path = Assets::resolve(name);
        if (!std::filesystem::is_regular_file(path)) throw LoadError("no sprite file assets/" + name);
        if (!isPng(path)) throw LoadError("assets/" + name + " is not a PNG file");
    }
    std::lock_guard lock(g_spritesMutex);
    auto& slot = g_sprites[key];
    // A slot that is already filled is reused, so equal keys share one asset and one texture.
    if (!slot) {
        auto a = std::make_shared<SpriteAsset>();
        a->name = name;
        a->kind = sheet                        ? SpriteAsset::Kind::Cell
                  : name.starts_with("shape:") ? SpriteAsset::Kind::Shape
                                               : SpriteAsset::Kind::Image;
        if (a->kind == SpriteAsset::Kind::Shape) a->shape = name.substr(6);
        if (sheet) {
            a->sheet = sheet;
            a->cell = cell;
            // The cell's part of the sheet is worked out once here; the texture itself comes from
            // the sheet.
            a->m_uv = sheet->uv(cell);
        }
        slot = a;
    }
    return Sprite(slot);
}

void Sprite::releaseUnusedTextures() {
    std::map<const SpriteSheet*, long> heldByUnusedCells;
    {
        std::lock_guard lock(g_spritesMutex);
        for (const auto& [key, asset] : g_sprites) {
            // A count of 1 is the cache's own reference. The lock keeps named() from handing the
            // asset out between this test and the release.
            if (asset.use_count() > 1) continue;  // a renderer, a template or a script still has it
            asset->releaseTexture();
            // Cached cells keep their sheet referenced even when unused. The tally tells the
            // sheets how many references are of that sort: three unused cells of one sheet count
            // 3.
            if (asset->sheet) ++heldByUnusedCells[asset->sheet.get()];
        }
    }
    SpriteSheet::releaseUnusedTextures(heldByUnusedCells);
}

const Texture* SpriteAsset::texture(DrawBackend& backend) const {
    if (sheet) return sheet->texture(backend);
    if (m_backendSerial == backend.serial()) return m_texture.get();
    // The serial is stored before the attempt, so a failed or headless try also counts as done:
    // later calls with this backend return null at once instead of reading the file every frame.
    m_backendSerial = backend.serial();
    m_texture.reset();
    if (!backend.drawsPixels()) return nullptr;
    try {
        if (kind == Kind::Shape) {
            SDL_Surface* s = Sprite::rasterShape(shape, kShapePixels);
            if (s) {
                m_texture = backend.createTexture(*s);
                SDL_FreeSurface(s);
            }
        } else {
            m_texture = backend.loadImage(Assets::resolve(name).string());
        }
    } catch (const std::exception& e) {
        // Failures end here as a null texture, so drawing goes on, and each asset logs its first
        // failure only.
        if (!m_failed) Log::format("sprite \"{}\": {}", name, e.what());
        m_failed = true;
    }
    return m_texture.get();
}

void FieldTraits<Sprite>::read(const nlohmann::json& j, Sprite& v, LoadContext&) {
    if (j.is_null()) {
        v = Sprite();
        return;
    }
    if (!j.is_string()) throwExpected("a sprite name (text) or null", j);
    try {
        // A LoadError becomes a FieldError with the same text, so a bad name is reported as a
        // fault of the field being read.
        v = Sprite::named(j.get<std::string>());
    } catch (const LoadError& e) { throw FieldError(e.what()); }
}

}  // namespace tumblet
