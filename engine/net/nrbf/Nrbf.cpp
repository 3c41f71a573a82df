/*
 * Builds primitive values and reads them back, looks up and compares the objects of a graph, and
 * turns the format's enum values into names and back. Primitives hold raw bits widened with zeros,
 * so the factories and the as... readers have to agree on width and sign. Graph keeps its objects
 * in a vector with an id index beside it: add() updates both, while code that edits the vector
 * directly calls reindex(). The name tables serve both directions of the lookup, and
 * describeRecord() combines them with the graph to print one record.
 */
#include "engine/net/nrbf/Nrbf.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cstring>

namespace tumblet::net::nrbf {

NrbfError::NrbfError(std::size_t offset, const std::string& what)
    : std::runtime_error(fmt::format("offset {}: {}", offset, what)), m_offset(offset) {}

// Leaves offset() at 0 and puts no offset prefix in the message, for faults not tied to an input
// position.
NrbfError::NrbfError(const std::string& what) : std::runtime_error(what) {}

Primitive Primitive::ofBool(bool v) { return {PrimitiveType::Boolean, v ? 1u : 0u, {}}; }
Primitive Primitive::ofByte(std::uint8_t v) { return {PrimitiveType::Byte, v, {}}; }
Primitive Primitive::ofChar(char16_t v) { return {PrimitiveType::Char, v, {}}; }
// The signed factories cast to the unsigned type of the same width first, so that widening adds
// zeros: -1 becomes 0xFFFF, not sixteen F digits. The reader stores the same form, and equality
// compares the bits directly.
Primitive Primitive::ofInt16(std::int16_t v) { return {PrimitiveType::Int16, static_cast<std::uint16_t>(v), {}}; }
Primitive Primitive::ofInt32(std::int32_t v) { return {PrimitiveType::Int32, static_cast<std::uint32_t>(v), {}}; }
Primitive Primitive::ofInt64(std::int64_t v) { return {PrimitiveType::Int64, static_cast<std::uint64_t>(v), {}}; }
Primitive Primitive::ofSByte(std::int8_t v) { return {PrimitiveType::SByte, static_cast<std::uint8_t>(v), {}}; }
Primitive Primitive::ofUInt16(std::uint16_t v) { return {PrimitiveType::UInt16, v, {}}; }
Primitive Primitive::ofUInt32(std::uint32_t v) { return {PrimitiveType::UInt32, v, {}}; }
Primitive Primitive::ofUInt64(std::uint64_t v) { return {PrimitiveType::UInt64, v, {}}; }

// Copies the bit pattern without converting the number, so 1.0f is stored as 0x3F800000. Equality
// is therefore bitwise: 0.0 and -0.0 differ, and a NaN equals another with the same bits.
Primitive Primitive::ofSingle(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return {PrimitiveType::Single, b, {}};
}

Primitive Primitive::ofDouble(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    return {PrimitiveType::Double, b, {}};
}

// Narrows to the type's own width before widening again, which restores the sign: SByte bits 0xFF
// give -1.
std::int64_t Primitive::asSigned() const {
    switch (type) {
    case PrimitiveType::SByte: return static_cast<std::int8_t>(bits);
    case PrimitiveType::Int16: return static_cast<std::int16_t>(bits);
    case PrimitiveType::Int32: return static_cast<std::int32_t>(bits);
    // Int64 already fills all 64 bits, and the narrower unsigned types stay non-negative because
    // they were zero-extended. A UInt64 of 2^63 or more comes out negative here.
    default: return static_cast<std::int64_t>(bits);
    }
}

// Reads the low 32 bits as a float without checking `type`; the caller must know that it holds a
// Single.
float Primitive::asSingle() const {
    const auto b = static_cast<std::uint32_t>(bits);
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}

double Primitive::asDouble() const {
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// The product starts at 1, so an object with no lengths reports 1. Lengths {2, 3} give 6, and {4,
// 0} gives 0.
std::int64_t Object::length() const {
    std::int64_t n = 1;
    for (std::int32_t l : lengths) n *= l;
    return n;
}

bool operator==(const Object& a, const Object& b) {
    // Metadata is compared by content when the pointers differ, so graphs built separately can be
    // equal. A null pointer matches only another null.
    const bool sameMeta = (a.meta == b.meta) || (a.meta && b.meta && *a.meta == *b.meta);
    return a.kind == b.kind && a.record == b.record && a.id == b.id && sameMeta && a.metadataId == b.metadataId &&
           a.values == b.values && a.text == b.text && a.arrayType == b.arrayType && a.lengths == b.lengths &&
           a.lowerBounds == b.lowerBounds && a.elementBinaryType == b.elementBinaryType && a.elementType == b.elementType;
}

// Returns an index and not a reference, because a later add() may move the objects in memory.
std::size_t Graph::add(Object o) {
    const std::int32_t id = o.id;
    // The current size is the index the object is about to get. A duplicate id throws before the
    // vector is touched, so the graph stays as it was.
    if (!objectIndex.emplace(id, objects.size()).second) throw NrbfError(fmt::format("object id {} is used twice", id));
    objects.push_back(std::move(o));
    return objects.size() - 1;
}

// Duplicate ids don't throw here: emplace keeps the first, which is also the one that the scan in
// find() returns.
void Graph::reindex() {
    objectIndex.clear();
    for (std::size_t i = 0; i < objects.size(); ++i) objectIndex.emplace(objects[i].id, i);
}

// Treats the index as a hint: an entry counts only if it is in range and its object still has this
// id. The pointer returned lasts until the objects vector changes.
const Object* Graph::find(std::int32_t id) const {
    auto it = objectIndex.find(id);
    if (it != objectIndex.end() && it->second < objects.size() && objects[it->second].id == id) return &objects[it->second];
    // Covers objects edited without a reindex(). An id that is absent also costs this full scan.
    for (const Object& o : objects)
        if (o.id == id) return &o;
    return nullptr;
}

const Library* Graph::findLibrary(std::int32_t id) const {
    for (const Library& l : libraries)
        if (l.id == id) return &l;
    return nullptr;
}

const Object& Graph::root() const {
    const Object* o = find(rootId);
    if (!o) throw NrbfError(fmt::format("the root id {} names no object", rootId));
    return *o;
}

std::string_view recordTypeName(RecordType t) {
    switch (t) {
    case RecordType::SerializedStreamHeader: return "SerializationHeaderRecord";
    case RecordType::ClassWithId: return "ClassWithId";
    case RecordType::SystemClassWithMembers: return "SystemClassWithMembers";
    case RecordType::ClassWithMembers: return "ClassWithMembers";
    case RecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case RecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case RecordType::BinaryObjectString: return "BinaryObjectString";
    case RecordType::BinaryArray: return "BinaryArray";
    case RecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case RecordType::MemberReference: return "MemberReference";
    case RecordType::ObjectNull: return "ObjectNull";
    case RecordType::MessageEnd: return "MessageEnd";
    case RecordType::BinaryLibrary: return "BinaryLibrary";
    case RecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
    case RecordType::ObjectNullMultiple: return "ObjectNullMultiple";
    case RecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
    case RecordType::ArraySingleObject: return "ArraySingleObject";
    case RecordType::ArraySingleString: return "ArraySingleString";
    case RecordType::MethodCall: return "BinaryMethodCall";
    case RecordType::MethodReturn: return "BinaryMethodReturn";
    }
    // Reached for bytes cast to RecordType that match no enumerator, such as 18 to 20.
    return "?";
}

namespace {
// The position in each of these tables is the enum's numeric value, so the order must follow the
// enum declarations.
constexpr std::array<std::string_view, 8> kBinaryTypeNames = {"Primitive", "String",      "Object",      "SystemClass",
                                                              "Class",     "ObjectArray", "StringArray", "PrimitiveArray"};
// Positions 0 and 4 are blank because PrimitiveType has no such values; the blanks keep the later
// names in place.
constexpr std::array<std::string_view, 17> kPrimitiveNames = {"",         "Boolean",  "Byte",   "Char",   "",      "Decimal",
                                                              "Double",   "Int16",    "Int32",  "Int64",  "SByte", "Single",
                                                              "TimeSpan", "DateTime", "UInt16", "UInt32", "UInt64"};
constexpr std::array<std::string_view, 6> kArrayTypeNames = {"Single",       "Jagged",       "Rectangular",
                                                             "SingleOffset", "JaggedOffset", "RectangularOffset"};
}  // namespace

std::string_view binaryTypeName(BinaryType t) {
    const auto i = static_cast<std::size_t>(t);
    return i < kBinaryTypeNames.size() ? kBinaryTypeNames[i] : "?";
}

// A blank entry gives "?" just as an out-of-range value does.
std::string_view primitiveTypeName(PrimitiveType t) {
    const auto i = static_cast<std::size_t>(t);
    return i < kPrimitiveNames.size() && !kPrimitiveNames[i].empty() ? kPrimitiveNames[i] : "?";
}

std::string_view arrayTypeName(BinaryArrayType t) {
    const auto i = static_cast<std::size_t>(t);
    return i < kArrayTypeNames.size() ? kArrayTypeNames[i] : "?";
}

// The match is exact, including case; an unknown name gives nullopt.
std::optional<BinaryType> binaryTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kBinaryTypeNames.size(); ++i)
        if (kBinaryTypeNames[i] == name) return static_cast<BinaryType>(i);
    return std::nullopt;
}

std::optional<PrimitiveType> primitiveTypeFromName(std::string_view name) {
    // Blank entries are skipped, or an empty name would match position 0 and yield an invalid
    // type.
    for (std::size_t i = 0; i < kPrimitiveNames.size(); ++i)
        if (!kPrimitiveNames[i].empty() && kPrimitiveNames[i] == name) return static_cast<PrimitiveType>(i);
    return std::nullopt;
}

std::optional<BinaryArrayType> arrayTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kArrayTypeNames.size(); ++i)
        if (kArrayTypeNames[i] == name) return static_cast<BinaryArrayType>(i);
    return std::nullopt;
}

// Accepts the same values that have a name in kPrimitiveNames.
bool isValidPrimitiveType(std::uint8_t v) { return v >= 1 && v <= 16 && v != 4; }

// What `a` and `b` mean depends on the record type: `a` is often an object id, but it can also be
// a reference target, a null count or flags.
std::string describeRecord(const Graph& g, const RecordEntry& r) {
    const std::string_view name = recordTypeName(r.type);
    const Object* o = nullptr;
    switch (r.type) {
    case RecordType::SerializedStreamHeader: return fmt::format("{} root={} header={}", name, r.a, r.b);
    case RecordType::ClassWithId: return fmt::format("{} id={} metadata={}", name, r.a, r.b);
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes:
        o = g.find(r.a);
        // The class name isn't kept in the record entry, so it is looked up in the graph; it
        // prints as empty when the object or its metadata is missing.
        return fmt::format("{} id={} {}", name, r.a, o && o->meta ? o->meta->name : std::string());
    case RecordType::BinaryObjectString:
    case RecordType::BinaryLibrary: return fmt::format("{} id={}", name, r.a);
    case RecordType::ArraySinglePrimitive:
        o = g.find(r.a);
        // Leaving the switch falls back to the bare record name.
        if (!o) break;
        return fmt::format("{} id={} {}[{}]", name, r.a, primitiveTypeName(o->elementType.primitive), o->length());
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString:
        o = g.find(r.a);
        if (!o) break;
        return fmt::format("{} id={} [{}]", name, r.a, o->length());
    case RecordType::BinaryArray:
        o = g.find(r.a);
        if (!o) break;
        return fmt::format("{} id={} {} rank={} lengths=[{}]", name, r.a, arrayTypeName(o->arrayType), o->lengths.size(),
                           fmt::join(o->lengths, ", "));
    case RecordType::MemberReference: return fmt::format("{} -> {}", name, r.a);
    case RecordType::MemberPrimitiveTyped: return fmt::format("{} {}", name, primitiveTypeName(static_cast<PrimitiveType>(r.a)));
    case RecordType::ObjectNullMultiple256:
    case RecordType::ObjectNullMultiple: return fmt::format("{} count={}", name, r.a);
    // Cast to unsigned so that flags with the top bit set print as plain hex and not as a negative
    // number.
    case RecordType::MethodCall: return fmt::format("{} flags=0x{:x}", name, static_cast<std::uint32_t>(r.a));
    default: break;
    }
    return std::string(name);
}

}  // namespace tumblet::net::nrbf
