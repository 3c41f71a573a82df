#pragma once
// A level made with the map editor Tiled, placed in the scene: the component "TileMap" with the
// field "map" ("maps/animdemo.tmj"). When it is created it makes one child object per layer, in
// the editor's order:
//   - a tile layer: a TileLayer that draws it (sorting orders -n..-1 for n tile layers, below
//     sprites at 0, unless the layer's property "sortingOrder" says otherwise); a layer whose
//     property "solid" is true also gets static BoxCollider2D shapes, its runs of tiles merged
//     into rectangles, on the physics layer its property "physicsLayer" names (default 0), tagged
//     by its property "tag", triggers when its property "trigger" is true;
//   - an object layer: a copy of the template named by each object's class, placed at the centre
//     of the object's box and turned as in the editor, its custom properties set as the
//     template's fields of the same names ("field", "Class.field", "Child/Path/field"; hooks
//     run once every copy of the map is made, so an
//     "object" property can name another copy).
// The map's lower left corner sits at the object's position; one tile is one world unit.

#include "engine/core/Component.h"
#include "engine/reflect/Reflect.h"
#include "engine/tilemap/TileMapRef.h"

#include <utility>

namespace tumblet {

class GameObject;

class TileMap : public Component {
    TUMBLET_COMPONENT(TileMap)

    /// The map; set it before the object is first active (later changes make nothing new).
    TileMapRef map;

    /// Makes the layers' objects, colliders and copies (once).
    void onCreate() override;

    /// The world position of the centre of the tile at a column and a row counted from the top.
    Vec3 cellCenter(int column, int row) const;
    /// The column and the row (from the top) of the tile under a world point; may lie outside
    /// the map.
    std::pair<int, int> cellAt(Vec3 world) const;

private:
    bool m_built = false;
};

}  // namespace tumblet
