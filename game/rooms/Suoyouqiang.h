#pragma once
// Suoyouqiang: the fifteen wall templates of the room generator, a plain record the level author
// fills. Each template walls a room and leaves openings on the sides where it has neighbours (with
// positive grid steps): qiang_L -x, qiang_R +x, qiang_bot -y, qiang_top +y, and so on up to
// qiang_Zhong, open on all four sides. In a scene file it is an object of the fifteen names, each
// a template name or null; names left out stay empty.

#include "engine/assets/Template.h"
#include "engine/reflect/FieldTraits.h"

struct Suoyouqiang {
    tumblet::Template qiang_L;            ///< -x only
    tumblet::Template qiang_R;            ///< +x only
    tumblet::Template qiang_bot;          ///< -y only
    tumblet::Template qiang_top;          ///< +y only
    tumblet::Template qiang_Zuoxia;       ///< -x and -y
    tumblet::Template qiang_Zuoshang;     ///< -x and +y
    tumblet::Template qiang_zuoyou;       ///< -x and +x
    tumblet::Template qiang_Youxia;       ///< +x and -y
    tumblet::Template qiang_Youshang;     ///< +x and +y
    tumblet::Template qiang_ZuoShangxia;  ///< -x, +y and -y
    tumblet::Template qiang_Zuoyouxia;    ///< -x, +x and -y
    tumblet::Template qiang_Youshangxia;  ///< +x, +y and -y
    tumblet::Template qiang_Shangzuoyou;  ///< +y, -x and +x
    tumblet::Template qiang_shangxia;     ///< +y and -y
    tumblet::Template qiang_Zhong;        ///< all four

    /// The fields in declared order with their names (scene files and dumps use these names).
    struct Entry {
        const char* name;
        tumblet::Template Suoyouqiang::*field;
    };
    static const Entry kFields[15];
};

namespace tumblet {

template <>
struct FieldTraits<Suoyouqiang> {
    /// An object of the field names; an unknown name is an error, a missing one stays empty.
    static void read(const nlohmann::json& j, Suoyouqiang& v, LoadContext& ctx);
    static void write(const Suoyouqiang& v, DumpContext& ctx, nlohmann::json& out);
};

}  // namespace tumblet
