/*
 * Converts a Graph to ordered JSON and back. graphToJson walks the libraries, objects and records;
 * graphFromJson rebuilds the header, libraries, objects and method call, and does not read the
 * record list. The two directions share one layout through paired helpers for type infos, values,
 * primitives and objects, so a key changed in one helper needs the same change in its partner.
 * Objects have to be read in list order, since a ClassWithId takes its class from an object
 * already added to the graph. Errors of the JSON library are rethrown as NrbfError.
 */
#include "engine/net/nrbf/GraphJson.h"

#include "engine/net/nrbf/Utf8.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace tumblet::net::nrbf {

using Json = nlohmann::ordered_json;

namespace {

// JSON has no NaN or infinities: they are written as "Infinity", "-Infinity", "NaN" (the default
// quiet NaN) or "NaN(0x...)" with the exact bits of any other NaN, so nothing is lost.
Json floating(double v, std::string_view shortest, std::uint64_t bits, std::uint64_t defaultNan) {
    if (std::isnan(v)) return bits == defaultNan ? std::string("NaN") : fmt::format("NaN(0x{:x})", bits);
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // The number is parsed from its shortest text rather than taken from v, because a Single
    // widened to double would show its rounding error: 0.1f has the text "0.1" and is written as
    // 0.1, not as 0.10000000149011612.
    return std::strtod(std::string(shortest).c_str(), nullptr);
}

// The bit patterns that are written as plain "NaN": sign clear, quiet bit set, nothing else in the
// mantissa. A NaN that differs in any bit keeps them in its text, so a Single with the bits
// 0xffc00000 becomes "NaN(0xffc00000)".
constexpr std::uint64_t kSingleNan = 0x7fc00000;
constexpr std::uint64_t kDoubleNan = 0x7ff8000000000000;

// The bits of a floating value of `size` bytes (4 or 8).
std::uint64_t floatingBitsFromJson(const Json& j, std::size_t size) {
    // The result is raw bits and not a double, so that a NaN pattern never passes through a
    // floating conversion, which may change it.
    const std::uint64_t defaultNan = size == 4 ? kSingleNan : kDoubleNan;
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        double v;
        if (s == "NaN") return defaultNan;
        if (s == "Infinity") v = HUGE_VAL;
        else if (s == "-Infinity") v = -HUGE_VAL;
        else if (s.starts_with("NaN(0x") && s.ends_with(")")) {
            std::uint64_t bits = 0;
            // Parses only what lies between the six characters of "NaN(0x" and the closing
            // bracket. Empty brackets, a stray character or more than 64 bits fail the check
            // below.
            auto [end, ec] = std::from_chars(s.data() + 6, s.data() + s.size() - 1, bits, 16);
            if (ec != std::errc() || end != s.data() + s.size() - 1)
                throw NrbfError(fmt::format("expected NaN(0x<hex bits>), found \"{}\"", s));
            return bits;
        } else {
            throw NrbfError(fmt::format("expected a number, found \"{}\"", s));
        }
        // Only the two infinities get here; the other strings have returned or thrown.
        return size == 4 ? Primitive::ofSingle(static_cast<float>(v)).bits : Primitive::ofDouble(v).bits;
    }
    if (!j.is_number()) throw NrbfError(fmt::format("expected a number, found {}", j.dump()));
    // Whole numbers are accepted too, so 1 reads as 1.0. For a Single, the cast rounds the double
    // to the nearest float, which turns 0.1 back into 0.1f.
    const double v = j.get<double>();
    return size == 4 ? Primitive::ofSingle(static_cast<float>(v)).bits : Primitive::ofDouble(v).bits;
}

// Takes both forms primitiveToJson writes: a JSON number for the types up to 32 bits, and decimal
// text for the 64-bit ones. The text must be used up entirely and fit T, so "12x" is refused, as
// is "300" for a Byte.
template <typename T>
T integerFromJson(const Json& j) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        T v{};
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size()) throw NrbfError(fmt::format("expected an integer, found \"{}\"", s));
        return v;
    }
    // The JSON library stores 1.0 as a floating number, so it is refused here just like 1.5.
    if (!j.is_number_integer()) throw NrbfError(fmt::format("expected an integer, found {}", j.dump()));
    return j.get<T>();
}

// The shape of the result depends on the binary type: a name for primitives and system classes, an
// object with name and library id for other classes, and null where the binary type says it all.
// typeInfoFromJson needs the same bt to read it back.
Json typeInfoToJson(BinaryType bt, const TypeInfo& info) {
    switch (bt) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: return std::string(primitiveTypeName(info.primitive));
    case BinaryType::SystemClass: return info.className;
    case BinaryType::Class: return Json{{"class", info.className}, {"library_id", info.libraryId}};
    default: return nullptr;
    }
}

TypeInfo typeInfoFromJson(BinaryType bt, const Json& j) {
    TypeInfo info;
    switch (bt) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: {
        auto p = primitiveTypeFromName(j.get<std::string>());
        if (!p) throw NrbfError(fmt::format("unknown primitive type {}", j.dump()));
        info.primitive = *p;
        break;
    }
    case BinaryType::SystemClass: info.className = j.get<std::string>(); break;
    case BinaryType::Class:
        info.className = j.at("class").get<std::string>();
        info.libraryId = j.at("library_id").get<std::int32_t>();
        break;
    // The remaining binary types have no further information, so j (null when written by
    // typeInfoToJson) is not looked at.
    default: break;
    }
    return info;
}

// Each kind has its own set of keys, and valueFromJson tells them apart by which keys are present:
// "null", then "ref", then "type" with "value". An inline object and a reference both hold just an
// id, so "via" records which of the two it was; without it the graph could not be written back
// with the same records.
Json valueToJson(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Primitive: return Json{{"type", primitiveTypeName(v.prim.type)}, {"value", primitiveToJson(v.prim)}};
    case Value::Kind::TypedPrimitive:
        return Json{
            {"type", primitiveTypeName(v.prim.type)}, {"value", primitiveToJson(v.prim)}, {"record", "MemberPrimitiveTyped"}};
    case Value::Kind::Inline: return Json{{"ref", v.ref}, {"via", "inline"}};
    case Value::Kind::Reference: return Json{{"ref", v.ref}, {"via", "MemberReference"}};
    case Value::Kind::Null: return Json{{"null", true}};
    }
    return nullptr;
}

Value valueFromJson(const Json& j) {
    // Only the presence of the key counts, not its value. This test and the one for "ref" come
    // first because those forms have no "type" to read.
    if (j.contains("null")) return Value::null();
    if (j.contains("ref")) {
        const std::int32_t ref = j.at("ref").get<std::int32_t>();
        const std::string via = j.at("via").get<std::string>();
        if (via == "inline") return Value::inlined(ref);
        if (via == "MemberReference") return Value::reference(ref);
        throw NrbfError(fmt::format("unknown \"via\" {}", j.at("via").dump()));
    }
    auto t = primitiveTypeFromName(j.at("type").get<std::string>());
    if (!t) throw NrbfError(fmt::format("unknown primitive type {}", j.at("type").dump()));
    Primitive p = primitiveFromJson(*t, j.at("value"));
    // The "record" key is what separates a primitive that carries its own type in the stream from
    // one whose type is declared by the class or array; its text is not checked.
    if (j.contains("record")) return Value::typed(std::move(p));
    return Value::primitive(std::move(p));
}

// Two lower-case digits per item, high half first, from the low eight bits of each value: the
// items 10 and 255 give "0aff". Meant for Byte items only, as higher bits would be dropped.
std::string hexOf(const std::vector<Value>& items) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(items.size() * 2);
    for (const Value& v : items) {
        s += digits[(v.prim.bits >> 4) & 0xF];
        s += digits[v.prim.bits & 0xF];
    }
    return s;
}

}  // namespace

Json primitiveToJson(const Primitive& p) {
    switch (p.type) {
    case PrimitiveType::Boolean: return p.bits != 0;
    case PrimitiveType::Byte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32: return p.bits;
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32: return p.asSigned();
    case PrimitiveType::Int64:
    // 64-bit integers go out as text, because many JSON readers hold numbers as doubles and lose
    // exactness above 2^53: 9007199254740993 would come back as 9007199254740992.
    case PrimitiveType::TimeSpan: return std::to_string(p.asSigned());
    case PrimitiveType::UInt64: return std::to_string(p.bits);
    case PrimitiveType::Single: return floating(p.asSingle(), fmt::format("{}", p.asSingle()), p.bits, kSingleNan);
    case PrimitiveType::Double: return floating(p.asDouble(), fmt::format("{}", p.asDouble()), p.bits, kDoubleNan);
    case PrimitiveType::Char: {
        std::string s;
        // A surrogate has no valid UTF-8 form and the JSON library refuses to dump invalid UTF-8,
        // so the code unit is spelled out as six plain characters: a backslash, "u" and four hex
        // digits.
        if (p.bits >= 0xD800 && p.bits <= 0xDFFF) return fmt::format("\\u{:04x}", p.bits);
        appendUtf8(s, static_cast<char32_t>(p.bits));
        return s;
    }
    case PrimitiveType::Decimal: return p.text;
    case PrimitiveType::DateTime: {
        // Low 62 bits: signed ticks; top 2 bits: the kind.
        const auto ticks = static_cast<std::int64_t>(p.bits << 2) >> 2;
        // The left shift has pushed the kind out and the signed right shift has copied bit 61 back
        // down as the sign. With the bits 0x7fffffffffffffff this gives -1 ticks, and the top two
        // bits give kind 1.
        return Json{{"ticks", std::to_string(ticks)}, {"kind", static_cast<int>(p.bits >> 62)}};
    }
    }
    return nullptr;
}

Primitive primitiveFromJson(PrimitiveType type, const Json& j) {
    switch (type) {
    case PrimitiveType::Boolean: return Primitive::ofBool(j.get<bool>());
    case PrimitiveType::Byte: return Primitive::ofByte(integerFromJson<std::uint8_t>(j));
    case PrimitiveType::SByte: return Primitive::ofSByte(integerFromJson<std::int8_t>(j));
    case PrimitiveType::Int16: return Primitive::ofInt16(integerFromJson<std::int16_t>(j));
    case PrimitiveType::UInt16: return Primitive::ofUInt16(integerFromJson<std::uint16_t>(j));
    case PrimitiveType::Int32: return Primitive::ofInt32(integerFromJson<std::int32_t>(j));
    case PrimitiveType::UInt32: return Primitive::ofUInt32(integerFromJson<std::uint32_t>(j));
    case PrimitiveType::Int64: return Primitive::ofInt64(integerFromJson<std::int64_t>(j));
    case PrimitiveType::UInt64: return Primitive::ofUInt64(integerFromJson<std::uint64_t>(j));
    case PrimitiveType::TimeSpan: {
        // A TimeSpan has the same 64-bit signed content as an Int64, so it is built as one and
        // then only its type is changed.
        Primitive p = Primitive::ofInt64(integerFromJson<std::int64_t>(j));
        p.type = PrimitiveType::TimeSpan;
        return p;
    }
    case PrimitiveType::Single: {
        // The zero only sets the type; the bits are then stored directly, so NaN patterns survive.
        // The mask keeps the low 32 bits, as the helper returns 64 for both sizes.
        Primitive p = Primitive::ofSingle(0);
        p.bits = floatingBitsFromJson(j, 4) & 0xFFFFFFFFu;
        return p;
    }
    case PrimitiveType::Double: {
        Primitive p = Primitive::ofDouble(0);
        p.bits = floatingBitsFromJson(j, 8);
        return p;
    }
    case PrimitiveType::Char: {
        const std::string s = j.get<std::string>();
        char32_t cp = 0;
        // A Char is a single UTF-16 unit, so the text must hold exactly one code point up to
        // 0xFFFF. U+1F600 is refused because it would take two units.
        if (!decodeSingleUtf8(s, cp) || cp > 0xFFFF)
            throw NrbfError(fmt::format("expected one character of the basic plane, found {}", j.dump()));
        return Primitive::ofChar(static_cast<char16_t>(cp));
    }
    case PrimitiveType::Decimal: {
        Primitive p;
        p.type = PrimitiveType::Decimal;
        p.text = j.get<std::string>();
        return p;
    }
    case PrimitiveType::DateTime: {
        Primitive p;
        p.type = PrimitiveType::DateTime;
        const auto ticks = integerFromJson<std::int64_t>(j.at("ticks"));
        const auto kind = j.at("kind").get<std::uint64_t>();
        // Reverse of the split in primitiveToJson. Masking the ticks to 62 bits clears the copies
        // of the sign that would otherwise overwrite the kind: 5 ticks with kind 2 give
        // 0x8000000000000005, and -1 ticks with kind 1 give 0x7fffffffffffffff.
        p.bits = (static_cast<std::uint64_t>(ticks) & ((std::uint64_t{1} << 62) - 1)) | ((kind & 3) << 62);
        return p;
    }
    }
    throw NrbfError("unknown primitive type");
}

namespace {

/// The members of a class object: its record, class, library and each member's type and value.
void classToJson(const Object& o, const Graph& g, Json& j) {
    j["kind"] = "class";
    j["record"] = recordTypeName(o.record);
    if (o.record == RecordType::ClassWithId) j["metadata_id"] = o.metadataId;
    // The object must have its metadata set, also for a ClassWithId, whose names and types are
    // written out in full from the shared class.
    const ClassMeta& m = *o.meta;
    j["name"] = m.name;
    // A class without a library id gets null for both keys; an id that matches no library in the
    // graph keeps the id and gets a null name. The name is there for the reader of the JSON:
    // classFromJson uses only the id.
    const Library* lib = m.libraryId ? g.findLibrary(*m.libraryId) : nullptr;
    j["library_id"] = m.libraryId ? Json(*m.libraryId) : Json(nullptr);
    j["library"] = lib ? Json(lib->name) : Json(nullptr);
    Json members = Json::array();
    // Stops at the shorter of the two lists, so an object with fewer values than members is shown
    // as far as it is filled.
    for (std::size_t i = 0; i < m.size() && i < o.values.size(); ++i)
        members.push_back(Json{{"name", m.memberNames[i]},
                               {"binary_type", binaryTypeName(m.binaryTypes[i])},
                               {"type", typeInfoToJson(m.binaryTypes[i], m.typeInfos[i])},
                               {"value", valueToJson(o.values[i])}});
    j["members"] = std::move(members);
}

/// The members of an array object: its record and shape, the element type and the items (bytes as
/// one hex text).
void arrayToJson(const Object& o, Json& j) {
    j["kind"] = "array";
    j["record"] = recordTypeName(o.record);
    // Only a BinaryArray states its rank, bounds and full element type. The other array records
    // have one dimension and an element type that follows from the record, or for primitives from
    // one type name, so they need just "element_type" and "length".
    if (o.record == RecordType::BinaryArray) {
        j["array_type"] = arrayTypeName(o.arrayType);
        j["rank"] = o.lengths.size();
        j["lengths"] = o.lengths;
        if (!o.lowerBounds.empty()) j["lower_bounds"] = o.lowerBounds;
        j["element_binary_type"] = binaryTypeName(o.elementBinaryType);
        j["element_type"] = typeInfoToJson(o.elementBinaryType, o.elementType);
    } else {
        j["element_type"] = o.elementBinaryType == BinaryType::Primitive ? std::string(primitiveTypeName(o.elementType.primitive))
                                                                         : std::string(binaryTypeName(o.elementBinaryType));
        j["length"] = o.length();
    }
    const bool primitives = o.elementBinaryType == BinaryType::Primitive;
    // The hex form is tied to the ArraySinglePrimitive record; bytes in a BinaryArray are listed
    // as numbers under "items". arrayItemsFromJson goes by whichever key is present.
    if (primitives && o.record == RecordType::ArraySinglePrimitive && o.elementType.primitive == PrimitiveType::Byte) {
        j["items_hex"] = hexOf(o.values);
    } else {
        Json items = Json::array();
        // Primitive items are written bare because the array already names their type; other items
        // need the full form with its keys to tell null, reference and inline object apart.
        for (const Value& v : o.values) items.push_back(primitives ? primitiveToJson(v.prim) : valueToJson(v));
        j["items"] = std::move(items);
    }
}

Json objectToJson(const Object& o, const Graph& g) {
    Json j;
    j["id"] = o.id;
    switch (o.kind) {
    case Object::Kind::String:
        // No "record" key is written for strings; objectFromJson sets the record itself.
        j["kind"] = "string";
        j["value"] = o.text;
        break;
    case Object::Kind::Class: classToJson(o, g, j); break;
    case Object::Kind::Array: arrayToJson(o, j); break;
    }
    return j;
}

}  // namespace

Json graphToJson(const Graph& g) {
    Json out;
    // The root id appears here and again at the top level; graphFromJson reads the one in the
    // header.
    out["header"] = Json{
        {"root_id", g.rootId}, {"header_id", g.headerId}, {"major_version", g.majorVersion}, {"minor_version", g.minorVersion}};
    out["root_id"] = g.rootId;
    Json libs = Json::array();
    for (const Library& l : g.libraries) libs.push_back(Json{{"id", l.id}, {"name", l.name}});
    out["libraries"] = std::move(libs);
    Json objects = Json::array();
    for (const Object& o : g.objects) objects.push_back(objectToJson(o, g));
    out["objects"] = std::move(objects);
    Json records = Json::array();
    // The records are described for reading only. graphFromJson ignores this list, so editing it
    // has no effect on the graph that is read back.
    for (const RecordEntry& r : g.records) records.push_back(describeRecord(g, r));
    out["records"] = std::move(records);
    // The cast to unsigned makes negative flags print as their 32 bits: -1 becomes "0xffffffff",
    // which graphFromJson turns back into -1.
    if (g.methodCall) {
        out["method_call"] = Json{{"id", nullptr},
                                  {"kind", "method_call"},
                                  {"record", "BinaryMethodCall"},
                                  {"message_flags", fmt::format("0x{:x}", static_cast<std::uint32_t>(g.methodCall->flags))},
                                  {"method_name", g.methodCall->methodName},
                                  {"type_name", g.methodCall->typeName}};
    }
    return out;
}

namespace {

BinaryType binaryTypeOf(const Json& j) {
    auto bt = binaryTypeFromName(j.get<std::string>());
    if (!bt) throw NrbfError(fmt::format("unknown binary type {}", j.dump()));
    return *bt;
}

/// A class object's record and class: its own members and types, or those of an earlier object
/// (ClassWithId); then the members' values.
void classFromJson(const Json& j, const Graph& g, const std::string& record, Object& o) {
    o.kind = Object::Kind::Class;
    const Json& members = j.at("members");
    // A ClassWithId shares the metadata of the object it names instead of building its own. The
    // names and types in its JSON members are therefore ignored, and only their values are used.
    // The lookup sees just the objects added so far, so the named one must stand earlier in the
    // list.
    if (record == "ClassWithId") {
        o.record = RecordType::ClassWithId;
        o.metadataId = j.at("metadata_id").get<std::int32_t>();
        const Object* first = g.find(o.metadataId);
        if (!first || first->kind != Object::Kind::Class)
            throw NrbfError(fmt::format("metadata id {} names no earlier class", o.metadataId));
        o.meta = first->meta;
    } else if (record == "ClassWithMembersAndTypes" || record == "SystemClassWithMembersAndTypes") {
        o.record = record == "ClassWithMembersAndTypes" ? RecordType::ClassWithMembersAndTypes
                                                        : RecordType::SystemClassWithMembersAndTypes;
        auto meta = std::make_shared<ClassMeta>();
        meta->name = j.at("name").get<std::string>();
        // The key must be present even for a class without a library, where it is null and leaves
        // the id unset.
        if (!j.at("library_id").is_null()) meta->libraryId = j.at("library_id").get<std::int32_t>();
        for (const Json& m : members) {
            // The binary type is read first because it decides what shape "type" has. The three
            // lists grow together, so index i means the same member in each of them and in the
            // object's values.
            const BinaryType bt = binaryTypeOf(m.at("binary_type"));
            meta->memberNames.push_back(m.at("name").get<std::string>());
            meta->binaryTypes.push_back(bt);
            meta->typeInfos.push_back(typeInfoFromJson(bt, m.at("type")));
        }
        o.meta = meta;
    } else {
        throw NrbfError(fmt::format("unknown class record \"{}\"", record));
    }
    for (const Json& m : members) o.values.push_back(valueFromJson(m.at("value")));
}

/// An array object's record, shape and element type.
void arrayShapeFromJson(const Json& j, const std::string& record, Object& o) {
    o.kind = Object::Kind::Array;
    if (record == "BinaryArray") {
        o.record = RecordType::BinaryArray;
        auto at = arrayTypeFromName(j.at("array_type").get<std::string>());
        if (!at) throw NrbfError(fmt::format("unknown array type {}", j.at("array_type").dump()));
        o.arrayType = *at;
        o.lengths = j.at("lengths").get<std::vector<std::int32_t>>();
        // The key is left out when there are no lower bounds, and the list then stays empty.
        if (j.contains("lower_bounds")) o.lowerBounds = j.at("lower_bounds").get<std::vector<std::int32_t>>();
        o.elementBinaryType = binaryTypeOf(j.at("element_binary_type"));
        o.elementType = typeInfoFromJson(o.elementBinaryType, j.at("element_type"));
        return;
    }
    if (record == "ArraySinglePrimitive") o.record = RecordType::ArraySinglePrimitive;
    else if (record == "ArraySingleString") o.record = RecordType::ArraySingleString;
    else if (record == "ArraySingleObject") o.record = RecordType::ArraySingleObject;
    else throw NrbfError(fmt::format("unknown array record \"{}\"", record));
    // These records have one dimension, so "length" becomes the only entry of lengths.
    o.lengths.push_back(j.at("length").get<std::int32_t>());
    if (o.record == RecordType::ArraySinglePrimitive) {
        o.elementBinaryType = BinaryType::Primitive;
        auto p = primitiveTypeFromName(j.at("element_type").get<std::string>());
        if (!p) throw NrbfError(fmt::format("unknown primitive type {}", j.at("element_type").dump()));
        o.elementType.primitive = *p;
    } else {
        // For strings and objects the record itself fixes the element type, and "element_type" is
        // not read.
        o.elementBinaryType = o.record == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
    }
}

/// An array object's items: "items_hex" (bytes) or "items".
void arrayItemsFromJson(const Json& j, Object& o) {
    const bool primitives = o.elementBinaryType == BinaryType::Primitive;
    if (j.contains("items_hex")) {
        const std::string hex = j.at("items_hex").get<std::string>();
        // The loop below takes two digits at a time, so an even count is what keeps i + 2 inside
        // the text.
        if (hex.size() % 2) throw NrbfError("items_hex has an odd number of digits");
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            unsigned v = 0;
            auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
            // Both digits must be consumed: for "4g" the parse succeeds with 4 but ends one
            // character early, and that is an error too.
            if (ec != std::errc() || end != hex.data() + i + 2) throw NrbfError("items_hex holds a non-hex digit");
            o.values.push_back(Value::primitive(Primitive::ofByte(static_cast<std::uint8_t>(v))));
        }
    } else {
        // The element type set by arrayShapeFromJson decides how an item is read, so the shape has
        // to be read before the items.
        for (const Json& item : j.at("items"))
            o.values.push_back(primitives ? Value::primitive(primitiveFromJson(o.elementType.primitive, item))
                                          : valueFromJson(item));
    }
}

Object objectFromJson(const Json& j, const Graph& g) {
    Object o;
    o.id = j.at("id").get<std::int32_t>();
    const std::string kind = j.at("kind").get<std::string>();
    // Strings return before "record" is asked for, since objectToJson does not write it for them.
    if (kind == "string") {
        o.kind = Object::Kind::String;
        o.record = RecordType::BinaryObjectString;
        o.text = j.at("value").get<std::string>();
        return o;
    }
    const std::string record = j.at("record").get<std::string>();
    if (kind == "class") {
        classFromJson(j, g, record, o);
        return o;
    }
    if (kind != "array") throw NrbfError(fmt::format("unknown object kind \"{}\"", kind));
    arrayShapeFromJson(j, record, o);
    arrayItemsFromJson(j, o);
    return o;
}

}  // namespace

Graph graphFromJson(const Json& json) {
    try {
        Graph g;
        const Json& h = json.at("header");
        g.rootId = h.at("root_id").get<std::int32_t>();
        g.headerId = h.at("header_id").get<std::int32_t>();
        g.majorVersion = h.at("major_version").get<std::int32_t>();
        g.minorVersion = h.at("minor_version").get<std::int32_t>();
        if (json.contains("libraries"))
            for (const Json& l : json.at("libraries"))
                g.libraries.push_back({l.at("id").get<std::int32_t>(), l.at("name").get<std::string>()});
        std::size_t i = 0;
        for (const Json& o : json.at("objects")) {
            try {
                // The object is added before the next one is parsed, so that a later ClassWithId
                // can find it. An NrbfError gets the position in the list put in front, as in
                // "objects[3]: unknown array type"; errors of the JSON library go to the outer
                // handler without it.
                g.add(objectFromJson(o, g));
            } catch (const NrbfError& e) { throw NrbfError(fmt::format("objects[{}]: {}", i, e.what())); }
            ++i;
        }
        if (json.contains("method_call")) {
            const Json& mc = json.at("method_call");
            MethodCall call;
            const std::string flags = mc.at("message_flags").get<std::string>();
            // Base 0 lets the "0x" prefix choose hexadecimal; plain decimal text works as well.
            // Text that is no number, or is too large, makes stoul throw a std::logic_error type,
            // which the last handler below converts.
            call.flags = static_cast<std::int32_t>(std::stoul(flags, nullptr, 0));
            call.methodName = mc.at("method_name").get<std::string>();
            call.typeName = mc.at("type_name").get<std::string>();
            g.methodCall = std::move(call);
        }
        return g;
    } catch (const nlohmann::json::exception& e) {
        // Missing keys and values of the wrong JSON type end up here, so the helpers can call at()
        // and get() without checks of their own.
        throw NrbfError(std::string("graph JSON: ") + e.what());
    } catch (const std::logic_error& e) { throw NrbfError(std::string("graph JSON: ") + e.what()); }
}

}  // namespace tumblet::net::nrbf
