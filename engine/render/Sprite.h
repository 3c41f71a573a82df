#pragma once
// Sprites: pictures that sprite renderers and UI images draw. A sprite is an asset value named by
// text in scene files: a PNG under assets/ ("sprites/ball.png"), a cell of a sprite sheet
// ("sprites/critters.sheet.json#slime0" by name, "...#3" by number; see SpriteSheet.h) or a
// procedural shape ("shape:box", "shape:circle", "shape:roundbox", "shape:triangle",
// "shape:diamond", "shape:star", "shape:hexagon", "shape:ring"). Shapes are generated as white
// pictures and take their colour from the renderer's tint. Textures are made on first draw by the
// drawing backend in use (one per PNG or sheet, never one per cell); headless, no texture is ever
// made.

#include "engine/reflect/FieldTraits.h"
#include "engine/render/DrawBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace tumblet {

class DrawBackend;
class SpriteSheet;
class Texture;

/// One loaded sprite description, shared by every Sprite value of the same name.
class SpriteAsset {
public:
    enum class Kind { Image, Shape, Cell };
    std::string name;  ///< "shape:circle", "sprites/ball.png", "sprites/critters.sheet.json#slime0"
    Kind kind = Kind::Shape;
    std::string shape;                         ///< "circle" for shapes
    std::shared_ptr<const SpriteSheet> sheet;  ///< cells only
    std::size_t cell = 0;                      ///< cells only: the cell's number in the sheet

    /// The texture for `backend`, made on first use (nullptr headless or when the image fails; a
    /// failure is logged once). A cell answers with its sheet's texture.
    const Texture* texture(DrawBackend& backend) const;
    /// The part of the texture the sprite shows: its cell, or the whole picture.
    UvRect uv() const { return m_uv; }

private:
    friend class Sprite;
    UvRect m_uv;
    void releaseTexture() const {
        m_texture.reset();
        m_backendSerial = 0;
    }
    mutable std::shared_ptr<Texture> m_texture;
    mutable std::uint64_t m_backendSerial = 0;
    mutable bool m_failed = false;
};

/// A reference to a sprite asset; empty when not set (renderers then draw a plain rectangle).
class Sprite {
public:
    Sprite() = default;
    /// The sprite of that name; throws LoadError for an unknown shape, a refused name, a file that
    /// is missing or not a PNG, a bad sheet file or a cell the sheet does not have.
    static Sprite named(const std::string& name);

    bool valid() const { return static_cast<bool>(m_asset); }
    explicit operator bool() const { return valid(); }
    std::string name() const { return m_asset ? m_asset->name : std::string(); }
    const SpriteAsset* asset() const { return m_asset.get(); }
    bool operator==(const Sprite& o) const { return m_asset == o.m_asset; }

    /// The shape names that "shape:<name>" accepts.
    static const std::vector<std::string>& shapeNames();
    /// A white RGBA picture of a shape, `size` pixels square (the caller frees it); nullptr for an
    /// unknown shape.
    static SDL_Surface* rasterShape(const std::string& shape, int size);

    /// Lets go of the textures of the sprites (and sheets) that nothing holds any more but the
    /// cache of names: the scene that drew them is gone. They are made again if drawn again.
    /// Called when a scene has loaded, so that each scene's pictures leave with it.
    static void releaseUnusedTextures();

private:
    explicit Sprite(std::shared_ptr<const SpriteAsset> a) : m_asset(std::move(a)) {}
    std::shared_ptr<const SpriteAsset> m_asset;
};

template <>
struct FieldTraits<Sprite> {
    static constexpr const char* editorType = "file";
    /// The sprite's name as text, or null for none.
    static void read(const nlohmann::json& j, Sprite& v, LoadContext&);
    static void write(const Sprite& v, DumpContext&, nlohmann::json& out) {
        if (!v) fieldjson::setNull(out);
        else fieldjson::setText(out, v.name());
    }
};

}  // namespace tumblet
