#include "engine/tilemap/TileMap.h"

#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/tilemap/TileLayer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>

namespace tumblet {

TUMBLET_REFLECT(TileMap) { t.field("map", &TileMap::map); }

namespace {

/// Resolves "object" properties: "#<id>" is the copy made of the map object with that id.
class CopiesById : public LoadContext {
public:
    explicit CopiesById(const std::map<int, GameObject*>& copies) : m_copies(copies) {}
    GameObject& resolveObject(const std::string& path) override {
        // The path is the "#<id>" text made in onCreate(), so what follows the first character is
        // a number.
        const int id = std::stoi(path.substr(1));
        auto it = m_copies.find(id);
        if (it == m_copies.end()) throw FieldError("no copy of map object " + std::to_string(id));
        return *it->second;
    }

private:
    // Borrowed from onCreate(), where the map is declared before this context and outlives it.
    const std::map<int, GameObject*>& m_copies;
};

/// What the object layers made that the objects' reference fields are set from afterwards.
struct MadeCopies {
    std::map<int, GameObject*> byId;
    std::vector<std::pair<const TileMapAsset::MapObject*, GameObject*>> withObjectFields;
};

/// A tile layer under `parent`: its renderer, and when it is solid its colliders, one box per
/// rectangle of solid tiles.
void buildTileLayer(Engine& engine, Transform& parent, const std::shared_ptr<const TileMapAsset>& asset, std::size_t index,
                    int defaultSortingOrder, std::vector<GameObject*>& made) {
    const auto& l = asset->tileLayers()[index];
    const Vec2 tile = asset->tileSize();
    GameObject& g = engine.createSpawning(l.name.empty() ? "Tiles" : l.name, &parent);
    made.push_back(&g);
    g.transform().setLocalPosition(Vec3(l.offset, 0));
    auto& renderer = g.addComponent<TileLayer>();
    renderer.setLayer(asset, index);
    renderer.sortingOrder = l.hasSortingOrder ? l.sortingOrder : defaultSortingOrder;
    renderer.setEnabled(l.visible);
    if (!l.solid) return;
    g.setLayer(l.physicsLayer);
    if (!l.tag.empty()) g.setTag(l.tag);
    for (const TileRect& r : l.solidRects) {
        auto& box = g.addComponent<BoxCollider2D>();
        box.setSize({r.width * tile.x, r.height * tile.y});
        box.setOffset({(r.column + r.width * 0.5f) * tile.x, (l.height - r.row - r.height * 0.5f) * tile.y});
        box.setIsTrigger(l.trigger);
        if (l.friction) box.setFriction(*l.friction);
    }
}

/// An object layer under `parent`: a copy of each object's template, placed, named and kept by id
/// (under the layer's object, or at the scene's root where the layer says so).
void buildObjectLayer(Engine& engine, Transform& parent, const TileMapAsset::ObjectLayer& l, std::vector<GameObject*>& made,
                      MadeCopies& copies) {
    GameObject& g = engine.createSpawning(l.name.empty() ? "Objects" : l.name, &parent);
    made.push_back(&g);
    g.transform().setLocalPosition(Vec3(l.offset, 0));
    for (const auto& o : l.objects) {
        GameObject& copy = SceneLoader::buildTemplate(engine, *o.copyOf, l.atSceneRoot ? nullptr : &g.transform());
        if (l.atSceneRoot) made.push_back(&copy);
        if (!o.name.empty()) copy.setName(o.name);
        Transform& ct = copy.transform();
        ct.setLocalPosition({o.position.x, o.position.y, ct.localPosition().z});
        if (o.rotationDegrees != 0) ct.setLocalRotation(Quat::euler(0, 0, o.rotationDegrees) * ct.localRotation());
        // At the scene's root the place is the one the copy would have had under the layer.
        if (l.atSceneRoot) ct.setPosition(g.transform().transformPoint(ct.localPosition()));
        copies.byId[o.id] = &copy;
        if (!o.objectFields.empty()) copies.withObjectFields.push_back({&o, &copy});
    }
}

/// Sets the fields of the copies that name other objects of the map, once every copy is made.
void setObjectFields(const TileMapAsset& asset, const MadeCopies& copies) {
    CopiesById context(copies.byId);
    for (const auto& [o, copy] : copies.withObjectFields)
        for (const auto& f : o->objectFields) {
            // The template's components follow the transform in file order.
            Transform* holder = &copy->transform();
            for (std::size_t start = 0; holder && !f.child.empty() && start <= f.child.size();) {
                const auto slash = f.child.find('/', start);
                holder = holder->find(f.child.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
            if (!holder) throw LoadError(asset.file() + ": " + f.place + ": the copy has no child \"" + f.child + "\"");
            Component& c = *holder->gameObject().components().at(f.component + 1);
            try {
                c.typeInfo()->findField(f.field)->read(
                    c, f.objectId ? nlohmann::json("#" + std::to_string(f.objectId)) : nlohmann::json(nullptr), context);
            } catch (const FieldError& e) { throw LoadError(asset.file() + ": " + f.place + ": " + e.what()); }
        }
}

}  // namespace

void TileMap::onCreate() {
    if (m_built || !map) return;
    m_built = true;
    const auto& asset = map.asset();
    Engine& engine = Engine::current();
    const int tileLayers = static_cast<int>(asset->tileLayers().size());
    int tileLayerIndex = 0;
    std::vector<GameObject*> made;
    MadeCopies copies;
    try {
        for (const auto& layerRef : asset->layers()) {
            if (layerRef.isTiles) {
                // A tile layer without a sorting order of its own gets a negative one, in the map's order.
                buildTileLayer(engine, transform(), asset, layerRef.index, tileLayerIndex - tileLayers, made);
                ++tileLayerIndex;
            } else {
                buildObjectLayer(engine, transform(), asset->objectLayers()[layerRef.index], made, copies);
            }
        }
        setObjectFields(*asset, copies);
    } catch (...) {
        engine.discardSpawn(made);
        throw;
    }
    engine.finishSpawn(made);
}

// In a map 10 high, row 9 is centred half a tile up (10 - 9 - 0.5). Without a map, tiles count as
// 1 x 1 and the height as 0.
Vec3 TileMap::cellCenter(int column, int row) const {
    const Vec2 tile = map ? map.asset()->tileSize() : Vec2{1, 1};
    const int height = map ? map.asset()->height() : 0;
    return transform().transformPoint({(column + 0.5f) * tile.x, (height - row - 0.5f) * tile.y, 0});
}

std::pair<int, int> TileMap::cellAt(Vec3 world) const {
    const Vec2 tile = map ? map.asset()->tileSize() : Vec2{1, 1};
    const int height = map ? map.asset()->height() : 0;
    const Vec3 local = transform().inverseTransformPoint(world);
    // Rounds down with floor, since a plain cast would put -0.2 in column 0 instead of -1.
    return {static_cast<int>(std::floor(local.x / tile.x)), height - 1 - static_cast<int>(std::floor(local.y / tile.y))};
}

}  // namespace tumblet
