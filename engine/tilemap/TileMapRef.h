#pragma once
// A reference to a tile map asset: the value of a TileMap's "map" field, written in scene files as
// the map's name inside assets/ ("maps/animdemo.tmj"). Empty when not set.

#include "engine/reflect/FieldTraits.h"
#include "engine/tilemap/TileMapAsset.h"

#include <memory>
#include <string>

namespace tumblet {

class TileMapRef {
public:
    TileMapRef() = default;
    explicit TileMapRef(std::shared_ptr<const TileMapAsset> asset) : m_asset(std::move(asset)) {}
    /// Loads by name (once per assets folder); throws LoadError naming the map file and the place.
    static TileMapRef named(const std::string& name) { return TileMapRef(TileMapAsset::load(name)); }

    bool valid() const { return static_cast<bool>(m_asset); }
    explicit operator bool() const { return valid(); }
    std::string name() const { return m_asset ? m_asset->name() : std::string(); }
    const std::shared_ptr<const TileMapAsset>& asset() const { return m_asset; }
    bool operator==(const TileMapRef& o) const { return m_asset == o.m_asset; }

private:
    std::shared_ptr<const TileMapAsset> m_asset;
};

template <>
struct FieldTraits<TileMapRef> {
    static constexpr const char* editorType = "file";
    /// The map's name as text, or null for none.
    static void read(const nlohmann::json& j, TileMapRef& v, LoadContext&) {
        if (fieldjson::isNull(j)) {
            v = TileMapRef();
            return;
        }
        if (!fieldjson::isString(j)) throwExpected("a map name (text) or null", j);
        v = TileMapRef::named(fieldjson::text(j));
    }
    static void write(const TileMapRef& v, DumpContext&, nlohmann::json& out) {
        if (!v) fieldjson::setNull(out);
        else fieldjson::setText(out, v.name());
    }
};

}  // namespace tumblet
