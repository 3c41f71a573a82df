#pragma once
// The record-level model of a binary object graph: what the reader produces, what the writer
// consumes, and what the binder turns into typed payloads. It is a plain tree with no behaviour:
// every object record of a stream, in stream order, with its members or items, plus the libraries
// and a compact summary of every record (so that an inspector can show the stream as it was).

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tumblet::net::nrbf {

/// The first byte of every record.
enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

/// How a class member or array element is typed.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

enum class BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

/// Every failure of reading or writing a stream. `offset()` is the byte offset in the input where
/// the reader found the fault (0 for writer faults); the message names it and what was expected.
class NrbfError : public std::runtime_error {
public:
    NrbfError(std::size_t offset, const std::string& what);
    explicit NrbfError(const std::string& what);
    std::size_t offset() const { return m_offset; }

private:
    std::size_t m_offset = 0;
};

/// One primitive value. Fixed-size types keep their little-endian bits in `bits` (zero-extended);
/// Char keeps its UTF-16 code unit there; Decimal keeps its invariant text in `text`.
struct Primitive {
    PrimitiveType type = PrimitiveType::Int32;
    std::uint64_t bits = 0;
    std::string text;

    static Primitive ofBool(bool v);
    static Primitive ofByte(std::uint8_t v);
    static Primitive ofChar(char16_t v);
    static Primitive ofInt16(std::int16_t v);
    static Primitive ofInt32(std::int32_t v);
    static Primitive ofInt64(std::int64_t v);
    static Primitive ofSByte(std::int8_t v);
    static Primitive ofUInt16(std::uint16_t v);
    static Primitive ofUInt32(std::uint32_t v);
    static Primitive ofUInt64(std::uint64_t v);
    static Primitive ofSingle(float v);
    static Primitive ofDouble(double v);

    bool asBool() const { return bits != 0; }
    std::int64_t asSigned() const;  // sign-extended for the signed types
    std::uint64_t asUnsigned() const { return bits; }
    float asSingle() const;
    double asDouble() const;
    friend bool operator==(const Primitive&, const Primitive&) = default;
};

/// A member value or array item.
struct Value {
    enum class Kind : std::uint8_t {
        Primitive,       ///< untyped primitive (no record): members of type Primitive, primitive array items
        TypedPrimitive,  ///< MemberPrimitiveTyped record (a boxed primitive where an object was declared)
        Inline,          ///< the object `ref` is written right here (strings, inline value types)
        Reference,       ///< MemberReference to the object `ref`, defined elsewhere
        Null,            ///< ObjectNull (in arrays also one element of a null run)
    };
    Kind kind = Kind::Null;
    std::int32_t ref = 0;
    Primitive prim;

    static Value null() { return {}; }
    static Value primitive(Primitive p) { return {Kind::Primitive, 0, std::move(p)}; }
    static Value typed(Primitive p) { return {Kind::TypedPrimitive, 0, std::move(p)}; }
    static Value inlined(std::int32_t id) { return {Kind::Inline, id, {}}; }
    static Value reference(std::int32_t id) { return {Kind::Reference, id, {}}; }
    bool isNull() const { return kind == Kind::Null; }
    bool isObject() const { return kind == Kind::Inline || kind == Kind::Reference; }
    friend bool operator==(const Value&, const Value&) = default;
};

/// The type of a member or element beyond its BinaryType: a primitive type (Primitive,
/// PrimitiveArray), a class name (SystemClass; Class with its library id) or nothing.
struct TypeInfo {
    PrimitiveType primitive = PrimitiveType::Int32;
    std::string className;
    std::int32_t libraryId = 0;
    friend bool operator==(const TypeInfo&, const TypeInfo&) = default;
};

/// The shared description of a class: name, library (none = system library), member names and
/// types. Instances written with ClassWithId share it with the first instance.
struct ClassMeta {
    std::string name;
    std::optional<std::int32_t> libraryId;
    std::vector<std::string> memberNames;
    std::vector<BinaryType> binaryTypes;
    std::vector<TypeInfo> typeInfos;
    std::size_t size() const { return memberNames.size(); }
    friend bool operator==(const ClassMeta&, const ClassMeta&) = default;
};

/// One object record: a class instance, a string or an array.
struct Object {
    enum class Kind : std::uint8_t { Class, String, Array };
    Kind kind = Kind::String;
    RecordType record = RecordType::BinaryObjectString;
    std::int32_t id = 0;

    // Class: the metadata (shared with earlier instances for ClassWithId) and the member values.
    std::shared_ptr<const ClassMeta> meta;
    std::int32_t metadataId = 0;  // ClassWithId only
    std::vector<Value> values;    // class members in wire order, or array items (row-major)

    // String.
    std::string text;

    // Array: ArraySinglePrimitive / ArraySingleString / ArraySingleObject keep their element type
    // in elementBinaryType (Primitive, String, Object) and elementType; BinaryArray keeps its kind,
    // lengths and lower bounds as well.
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lowerBounds;
    BinaryType elementBinaryType = BinaryType::Primitive;
    TypeInfo elementType;

    std::int64_t length() const;  // product of the lengths
    friend bool operator==(const Object& a, const Object& b);
};

struct Library {
    std::int32_t id = 0;
    std::string name;
    friend bool operator==(const Library&, const Library&) = default;
};

/// A remoting method call that precedes the object records of some streams. Only the form whose
/// arguments live in the following object array is modelled.
struct MethodCall {
    std::int32_t flags = 0;
    std::string methodName;
    std::string typeName;
    friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

/// One record of the stream as it was read, for inspection: its type and up to two numbers
/// (object id, metadata id, reference target, primitive type, null count, flags).
struct RecordEntry {
    RecordType type = RecordType::MessageEnd;
    std::int32_t a = 0;
    std::int32_t b = 0;
    friend bool operator==(const RecordEntry&, const RecordEntry&) = default;
};

/// A whole stream, from its header to MessageEnd.
struct Graph {
    std::int32_t rootId = 1;
    std::int32_t headerId = -1;
    std::int32_t majorVersion = 1;
    std::int32_t minorVersion = 0;
    std::optional<MethodCall> methodCall;
    std::vector<Library> libraries;  // in stream order
    std::vector<Object> objects;     // in stream order; an inline record right after its container
    std::vector<RecordEntry> records;
    std::size_t inputSize = 0;                                  // bytes the graph was read from (0 when built in memory)
    std::unordered_map<std::int32_t, std::size_t> objectIndex;  // id -> index in objects

    /// Adds an object and indexes it; returns its index. Throws NrbfError for a duplicate id.
    std::size_t add(Object o);
    /// Rebuilds objectIndex after objects were edited directly.
    void reindex();

    const Object* find(std::int32_t id) const;
    const Library* findLibrary(std::int32_t id) const;
    const Object& root() const;  // throws NrbfError when the root id names no object
};

std::string_view recordTypeName(RecordType t);
std::string_view binaryTypeName(BinaryType t);
std::string_view primitiveTypeName(PrimitiveType t);
std::string_view arrayTypeName(BinaryArrayType t);
std::optional<BinaryType> binaryTypeFromName(std::string_view name);
std::optional<PrimitiveType> primitiveTypeFromName(std::string_view name);
std::optional<BinaryArrayType> arrayTypeFromName(std::string_view name);
bool isValidPrimitiveType(std::uint8_t v);

/// The one-line summary of a record as the inspector shows it ("BinaryObjectString id=2").
std::string describeRecord(const Graph& g, const RecordEntry& r);

}  // namespace tumblet::net::nrbf
