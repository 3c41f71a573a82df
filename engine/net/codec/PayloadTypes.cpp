/*
 * Converts payloads between std::any, object graphs and JSON through a table of entries, one for
 * each payload type, found by wire name when reading and by C++ type when writing. Binder walks a
 * received graph from its root: it names an object, finds the entry, and the entry's bind calls
 * back into the Binder for nested objects. GraphBuilder goes the other way, giving out ids and
 * queueing nested values that are still to be written. Prim and Elem hold what differs between
 * element types, so that addArray, addList and addBoxed can make their entries from templates.
 */
#include "engine/net/codec/PayloadTypes.h"

#include "engine/net/nrbf/Utf8.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tumblet::net {

using nrbf::BinaryType;
using nrbf::NrbfError;
using nrbf::Object;
using nrbf::Primitive;
using nrbf::PrimitiveType;
using nrbf::RecordType;
using nrbf::TypeInfo;
using nrbf::Value;
using Json = nlohmann::json;

namespace {

constexpr std::string_view kMscorlib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kGameLibrary = "Tumblet, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
const std::string kPlayerInfo = "Tumblet.PlayerInfo";

// Parses the shortest decimal text back into a double, so that a float shows its own digits.
// Widened directly, 0.1f would print as 0.10000000149011612; its text "0.1" parses to the double
// that prints as 0.1. NaN and the infinities have no JSON number and become null.
Json jsonFloat(double v, std::string_view shortest) {
    if (!std::isfinite(v)) return nullptr;
    return std::strtod(std::string(shortest).c_str(), nullptr);
}

// ---- primitives ---------------------------------------------------------------------------------

template <typename T>
struct Prim;

// Prim<T> ties a C++ primitive to its wire type, its wire name and its conversions. get does not
// look at the type tag of the Primitive, so the type must have been compared before:
// Binder::primitive, bindValue and Elem's isArray do that for the callers here.
template <>
struct Prim<std::int32_t> {
    static constexpr PrimitiveType type = PrimitiveType::Int32;
    static constexpr std::string_view name = "System.Int32";
    static std::int32_t get(const Primitive& p) { return static_cast<std::int32_t>(p.asSigned()); }
    static Primitive make(std::int32_t v) { return Primitive::ofInt32(v); }
    static Json json(std::int32_t v) { return v; }
};
template <>
struct Prim<std::int64_t> {
    static constexpr PrimitiveType type = PrimitiveType::Int64;
    static constexpr std::string_view name = "System.Int64";
    static std::int64_t get(const Primitive& p) { return p.asSigned(); }
    static Primitive make(std::int64_t v) { return Primitive::ofInt64(v); }
    static Json json(std::int64_t v) { return v; }
};
template <>
struct Prim<bool> {
    static constexpr PrimitiveType type = PrimitiveType::Boolean;
    static constexpr std::string_view name = "System.Boolean";
    static bool get(const Primitive& p) { return p.asBool(); }
    static Primitive make(bool v) { return Primitive::ofBool(v); }
    static Json json(bool v) { return v; }
};
template <>
struct Prim<float> {
    static constexpr PrimitiveType type = PrimitiveType::Single;
    static constexpr std::string_view name = "System.Single";
    static float get(const Primitive& p) { return p.asSingle(); }
    static Primitive make(float v) { return Primitive::ofSingle(v); }
    static Json json(float v) { return jsonFloat(v, fmt::format("{}", v)); }
};
template <>
struct Prim<double> {
    static constexpr PrimitiveType type = PrimitiveType::Double;
    static constexpr std::string_view name = "System.Double";
    static double get(const Primitive& p) { return p.asDouble(); }
    static Primitive make(double v) { return Primitive::ofDouble(v); }
    static Json json(double v) { return jsonFloat(v, fmt::format("{}", v)); }
};
template <>
struct Prim<std::uint8_t> {
    static constexpr PrimitiveType type = PrimitiveType::Byte;
    static constexpr std::string_view name = "System.Byte";
    static std::uint8_t get(const Primitive& p) { return static_cast<std::uint8_t>(p.bits); }
    static Primitive make(std::uint8_t v) { return Primitive::ofByte(v); }
    static Json json(std::uint8_t v) { return v; }
};
template <>
struct Prim<char16_t> {
    static constexpr PrimitiveType type = PrimitiveType::Char;
    static constexpr std::string_view name = "System.Char";
    static char16_t get(const Primitive& p) { return static_cast<char16_t>(p.bits); }
    static Primitive make(char16_t v) { return Primitive::ofChar(v); }
    static Json json(char16_t v) {
        // Half of a surrogate pair has no UTF-8 form on its own, so it is shown as six characters
        // of text: 0xD83D becomes a backslash followed by ud83d. Other characters, such as 'A',
        // become a string of that one character.
        if (v >= 0xD800 && v <= 0xDFFF) return fmt::format("\\u{:04x}", static_cast<unsigned>(v));
        std::string s;
        nrbf::appendUtf8(s, v);
        return s;
    }
};

// ---- how each element type lives in an array ----------------------------------------------------

// Elem<E> describes E[]: its record, the member type a list uses for _items, how items are read
// and written, and the qualified element name inside a list's type name.
template <typename E>
struct Elem {
    // Primitive elements.
    static std::string arrayName() { return std::string(Prim<E>::name) + "[]"; }
    static std::string qualified() { return systemQualified(Prim<E>::name); }
    static BinaryType itemsType() { return BinaryType::PrimitiveArray; }
    static TypeInfo itemsInfo(GraphBuilder&) { return TypeInfo{Prim<E>::type, {}, 0}; }
    // The element type is checked here once for the whole array, which is what lets item read
    // v.prim without a check of its own.
    static bool isArray(const Object& o) {
        return o.record == RecordType::ArraySinglePrimitive && o.elementType.primitive == Prim<E>::type;
    }
    static E item(Binder&, const Value& v) { return Prim<E>::get(v.prim); }
    // Primitive items need no objects of their own, so the array can be filled completely before
    // it is added. The string, object and PlayerInfo versions have to add the array first.
    static void write(GraphBuilder& b, std::int32_t id, const std::vector<E>& items) {
        Object o;
        o.kind = Object::Kind::Array;
        o.record = RecordType::ArraySinglePrimitive;
        o.id = id;
        o.lengths = {static_cast<std::int32_t>(items.size())};
        o.elementBinaryType = BinaryType::Primitive;
        o.elementType.primitive = Prim<E>::type;
        o.values.reserve(items.size());
        for (const E& e : items) o.values.push_back(Value::primitive(Prim<E>::make(e)));
        b.add(std::move(o));
    }
    static Json json(const PayloadTypes&, const E& e) { return Prim<E>::json(e); }
};

// The shell shared by string and object arrays. Its length is set at once but its values are left
// empty, so the caller must still fill in exactly n of them.
Object singleArray(RecordType record, std::int32_t id, std::size_t n, BinaryType element) {
    Object o;
    o.kind = Object::Kind::Array;
    o.record = record;
    o.id = id;
    o.lengths = {static_cast<std::int32_t>(n)};
    o.elementBinaryType = element;
    return o;
}

template <>
struct Elem<std::string> {
    static std::string arrayName() { return "System.String[]"; }
    static std::string qualified() { return systemQualified("System.String"); }
    static BinaryType itemsType() { return BinaryType::StringArray; }
    static TypeInfo itemsInfo(GraphBuilder&) { return {}; }
    static bool isArray(const Object& o) { return o.record == RecordType::ArraySingleString; }
    static std::string item(Binder& b, const Value& v) { return b.string(v, "a string array item"); }
    static void write(GraphBuilder& b, std::int32_t id, const std::vector<std::string>& items) {
        // The array is added before its strings, because inlineString adds an object for each item
        // and the array has to precede them in the graph. The values are then stored through the
        // index, as more objects have been added in the meantime.
        const std::size_t index = b.add(singleArray(RecordType::ArraySingleString, id, items.size(), BinaryType::String));
        std::vector<Value> values;
        values.reserve(items.size());
        for (const std::string& s : items) values.push_back(b.inlineString(s));
        b.at(index).values = std::move(values);
    }
    static Json json(const PayloadTypes&, const std::string& e) { return e; }
};

template <>
struct Elem<std::any> {
    static std::string arrayName() { return "System.Object[]"; }
    static std::string qualified() { return systemQualified("System.Object"); }
    static BinaryType itemsType() { return BinaryType::ObjectArray; }
    static TypeInfo itemsInfo(GraphBuilder&) { return {}; }
    static bool isArray(const Object& o) { return o.record == RecordType::ArraySingleObject; }
    // A null item becomes an empty std::any here, whereas in string and PlayerInfo arrays a null
    // is an error.
    static std::any item(Binder& b, const Value& v) { return b.bindValue(v); }
    static void write(GraphBuilder& b, std::int32_t id, const std::vector<std::any>& items) {
        const std::size_t index = b.add(singleArray(RecordType::ArraySingleObject, id, items.size(), BinaryType::Object));
        std::vector<Value> values;
        values.reserve(items.size());
        // objectValue decides item by item: {int32 5, "a", empty} becomes a typed primitive, an
        // inlined string and a null, while an array or a PlayerInfo becomes a reference to an
        // object written later.
        for (const std::any& a : items) values.push_back(b.objectValue(a));
        b.at(index).values = std::move(values);
    }
    static Json json(const PayloadTypes& t, const std::any& e) { return t.toJson(e); }
};

template <>
struct Elem<PlayerInfo> {
    static std::string arrayName() { return kPlayerInfo + "[]"; }
    static std::string qualified() { return kPlayerInfo + ", " + kGameLibrary; }
    static BinaryType itemsType() { return BinaryType::Class; }
    // For a list the member type is the array "Tumblet.PlayerInfo[]", whereas write below names
    // the bare class as the element type. Int32 merely fills the leading field; the name and
    // library id are what describe a class.
    static TypeInfo itemsInfo(GraphBuilder& b) { return TypeInfo{PrimitiveType::Int32, arrayName(), b.library(kGameLibrary)}; }
    // The class name is compared but the library is not, so the same class name from a differently
    // named library is accepted as well.
    static bool isArray(const Object& o) {
        return o.record == RecordType::BinaryArray && o.arrayType == nrbf::BinaryArrayType::Single &&
               o.elementBinaryType == BinaryType::Class && o.elementType.className == kPlayerInfo;
    }
    static PlayerInfo item(Binder& b, const Value& v) {
        if (!v.isObject()) throw NrbfError("expected a PlayerInfo array item, found null");
        // The array's declared element class says nothing certain about the object an item refers
        // to. The item is therefore bound by its own wire name, and the cast then refuses one that
        // turns out to be, say, a string.
        std::any a = b.bindObject(v.ref);
        const PlayerInfo* p = std::any_cast<PlayerInfo>(&a);
        if (!p) throw NrbfError("expected a PlayerInfo array item, found another class");
        return *p;
    }
    static void write(GraphBuilder& b, std::int32_t id, const std::vector<PlayerInfo>& items) {
        Object o;
        o.kind = Object::Kind::Array;
        o.record = RecordType::BinaryArray;
        o.id = id;
        o.arrayType = nrbf::BinaryArrayType::Single;
        o.lengths = {static_cast<std::int32_t>(items.size())};
        o.elementBinaryType = BinaryType::Class;
        o.elementType = TypeInfo{PrimitiveType::Int32, kPlayerInfo, b.library(kGameLibrary)};
        const std::size_t index = b.add(std::move(o));
        std::vector<Value> values;
        values.reserve(items.size());
        // The array holds only ids, and the players are written from the queue after it. In an
        // array of three, the first one written carries the member layout and the other two point
        // back to it; see addClass.
        for (const PlayerInfo& p : items) values.push_back(b.reference(p));
        b.at(index).values = std::move(values);
    }
    static Json json(const PayloadTypes& t, const PlayerInfo& p) { return t.toJson(p); }
};

template <typename E>
std::vector<E> bindItems(Binder& b, const Object& arr, std::size_t n) {
    // The charge comes before the reserve, so that a count the budget does not cover is refused
    // before memory is set aside for it. Callers must already have checked isArray and that n is
    // at most arr.values.size().
    b.charge(static_cast<std::int64_t>(n));
    std::vector<E> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(Elem<E>::item(b, arr.values[i]));
    return out;
}

// any_cast matches the exact type with no conversion: a List<E> is not accepted where a
// std::vector<E> is expected, although it derives from one. An entry whose type and write function
// disagree therefore ends in this error.
template <typename V>
const V& cast(const std::any& a) {
    const V* v = std::any_cast<V>(&a);
    if (!v) throw NrbfError(fmt::format("payload of type {} given to the writer of another type", a.type().name()));
    return *v;
}

template <typename E>
void addArray(PayloadTypes& t) {
    PayloadTypes::Entry e;
    e.wireName = Elem<E>::arrayName();
    e.type = typeid(std::vector<E>);
    e.bind = [](Binder& b, const Object& o) -> std::any {
        // The wire name alone does not settle the layout. A BinaryArray whose element class is
        // called "System.Int32" gets the name "System.Int32[]" too, but its items are not
        // primitives, so the record has to be checked before they are read.
        if (!Elem<E>::isArray(o)) throw NrbfError(fmt::format("expected {} as a single-dimension array", Elem<E>::arrayName()));
        return bindItems<E>(b, o, o.values.size());
    };
    e.write = [](GraphBuilder& b, std::int32_t id, const std::any& a) { Elem<E>::write(b, id, cast<std::vector<E>>(a)); };
    e.json = [](const PayloadTypes& t, const std::any& a) {
        Json j = Json::array();
        for (const E& x : cast<std::vector<E>>(a)) j.push_back(Elem<E>::json(t, x));
        return j;
    };
    t.add(std::move(e));
}

// A list travels as a class with three members, the items themselves being in a separate array
// object. Reading checks that array directly, but writing hands it to the entry for
// std::vector<E>, so addArray<E> has to be registered as well before such a list can be written.
template <typename E>
void addList(PayloadTypes& t) {
    PayloadTypes::Entry e;
    e.wireName = listWireName(Elem<E>::qualified());
    e.type = typeid(List<E>);
    e.bind = [](Binder& b, const Object& o) -> std::any {
        b.expectMembers(
            o, {{"_items", Elem<E>::itemsType()}, {"_size", BinaryType::Primitive}, {"_version", BinaryType::Primitive}});
        const Value& items = o.values[0];
        if (!items.isObject()) throw NrbfError("expected the list's _items array, found null");
        const std::int64_t size = b.primitive(o, 1, PrimitiveType::Int32).asSigned();
        const Object& arr = b.object(items.ref);
        if (!Elem<E>::isArray(arr)) throw NrbfError(fmt::format("expected _items to be {}", Elem<E>::arrayName()));
        // _items may have more slots than the list has items. With 8 slots and a _size of 3, the
        // first 3 are bound and the other 5 are never looked at, so nulls there do no harm. A
        // _size of 9 would read past the array and is refused.
        if (size < 0 || size > static_cast<std::int64_t>(arr.values.size()))
            throw NrbfError(fmt::format("expected a list _size from 0 to {}, found {}", arr.values.size(), size));
        return List<E>(bindItems<E>(b, arr, static_cast<std::size_t>(size)));
    };
    e.write = [](GraphBuilder& b, std::int32_t id, const std::any& a) {
        const List<E>& list = cast<List<E>>(a);
        const std::size_t index =
            b.addClass(id, listWireName(Elem<E>::qualified()), std::nullopt,
                       {{"_items", Elem<E>::itemsType()}, {"_size", BinaryType::Primitive}, {"_version", BinaryType::Primitive}},
                       {Elem<E>::itemsInfo(b), TypeInfo{}, TypeInfo{}});
        // Written like a list built from an array: capacity = count, version 0.
        std::vector<Value> values;
        // The copy into a plain vector picks the entry that will write it. Passing the list itself
        // would put a List<E> on the queue, which would come back to this function and queue
        // another one without end.
        values.push_back(b.reference(std::vector<E>(list.begin(), list.end())));
        values.push_back(Value::primitive(Primitive::ofInt32(static_cast<std::int32_t>(list.size()))));
        values.push_back(Value::primitive(Primitive::ofInt32(0)));
        b.at(index).values = std::move(values);
    };
    e.json = [](const PayloadTypes& t, const std::any& a) {
        Json j = Json::array();
        for (const E& x : cast<List<E>>(a)) j.push_back(Elem<E>::json(t, x));
        return j;
    };
    t.add(std::move(e));
}

// The class form of a primitive, with the number in its one member m_value. It serves a primitive
// that is the whole payload; inside an object array, objectValue writes the number in place
// instead.
template <typename T>
void addBoxed(PayloadTypes& t) {
    PayloadTypes::Entry e;
    e.wireName = std::string(Prim<T>::name);
    e.type = typeid(T);
    // objectValue tests this field to tell primitives from other payloads. Without it a number in
    // an object array would be queued as a separate object.
    e.boxed = Prim<T>::type;
    e.bind = [](Binder& b, const Object& o) -> std::any {
        b.expectMembers(o, {{"m_value", BinaryType::Primitive}});
        return Prim<T>::get(b.primitive(o, 0, Prim<T>::type));
    };
    e.write = [](GraphBuilder& b, std::int32_t id, const std::any& a) {
        const std::size_t index = b.addClass(id, std::string(Prim<T>::name), std::nullopt, {{"m_value", BinaryType::Primitive}},
                                             {TypeInfo{Prim<T>::type, {}, 0}});
        b.at(index).values = {Value::primitive(Prim<T>::make(cast<T>(a)))};
    };
    e.json = [](const PayloadTypes&, const std::any& a) { return Prim<T>::json(cast<T>(a)); };
    t.add(std::move(e));
}

template <typename T>
void addPrimitiveFamily(PayloadTypes& t) {
    addBoxed<T>(t);
    addArray<T>(t);
    addList<T>(t);
}

// The write function here serves a string that is the whole payload. Strings inside arrays, lists
// and PlayerInfo go through inlineString and Binder::string and do not reach this entry when
// written.
void addString(PayloadTypes& t) {
    PayloadTypes::Entry e;
    e.wireName = "System.String";
    e.type = typeid(std::string);
    e.bind = [](Binder&, const Object& o) -> std::any {
        if (o.kind != Object::Kind::String) throw NrbfError("expected a string object");
        return o.text;
    };
    e.write = [](GraphBuilder& b, std::int32_t id, const std::any& a) {
        Object o;
        o.kind = Object::Kind::String;
        o.record = RecordType::BinaryObjectString;
        o.id = id;
        o.text = cast<std::string>(a);
        b.add(std::move(o));
    };
    e.json = [](const PayloadTypes&, const std::any& a) -> Json { return cast<std::string>(a); };
    t.add(std::move(e));
}

// The member order id, name, x, y, score, online is repeated in bind, in the addClass call with
// its type infos, and in the values pushed after it. All of them have to change together:
// expectMembers compares by position, and bind reads the values by index.
void addPlayerInfo(PayloadTypes& t) {
    PayloadTypes::Entry e;
    e.wireName = kPlayerInfo;
    e.type = typeid(PlayerInfo);
    e.bind = [](Binder& b, const Object& o) -> std::any {
        b.expectMembers(o, {{"id", BinaryType::Primitive},
                            {"name", BinaryType::String},
                            {"x", BinaryType::Primitive},
                            {"y", BinaryType::Primitive},
                            {"score", BinaryType::Primitive},
                            {"online", BinaryType::Primitive}});
        PlayerInfo p;
        // expectMembers has only established that these members are primitives. Which primitive
        // each one is gets checked by b.primitive, so a score sent as Int32 is refused, not
        // widened.
        p.id = static_cast<std::int32_t>(b.primitive(o, 0, PrimitiveType::Int32).asSigned());
        p.name = b.string(o.values[1], "PlayerInfo.name");
        p.x = b.primitive(o, 2, PrimitiveType::Single).asSingle();
        p.y = b.primitive(o, 3, PrimitiveType::Single).asSingle();
        p.score = b.primitive(o, 4, PrimitiveType::Int64).asSigned();
        p.online = b.primitive(o, 5, PrimitiveType::Boolean).asBool();
        return p;
    };
    e.write = [](GraphBuilder& b, std::int32_t id, const std::any& a) {
        const PlayerInfo& p = cast<PlayerInfo>(a);
        const std::size_t index = b.addClass(id, kPlayerInfo, kGameLibrary,
                                             {{"id", BinaryType::Primitive},
                                              {"name", BinaryType::String},
                                              {"x", BinaryType::Primitive},
                                              {"y", BinaryType::Primitive},
                                              {"score", BinaryType::Primitive},
                                              {"online", BinaryType::Primitive}},
                                             {TypeInfo{PrimitiveType::Int32, {}, 0}, TypeInfo{},
                                              TypeInfo{PrimitiveType::Single, {}, 0}, TypeInfo{PrimitiveType::Single, {}, 0},
                                              TypeInfo{PrimitiveType::Int64, {}, 0}, TypeInfo{PrimitiveType::Boolean, {}, 0}});
        std::vector<Value> values;
        values.reserve(6);
        values.push_back(Value::primitive(Primitive::ofInt32(p.id)));
        // The class object is already in the graph when the name is added, so the string follows
        // its owner. Only its id goes into the values.
        values.push_back(b.inlineString(p.name));
        values.push_back(Value::primitive(Primitive::ofSingle(p.x)));
        values.push_back(Value::primitive(Primitive::ofSingle(p.y)));
        values.push_back(Value::primitive(Primitive::ofInt64(p.score)));
        values.push_back(Value::primitive(Primitive::ofBool(p.online)));
        b.at(index).values = std::move(values);
    };
    e.json = [](const PayloadTypes&, const std::any& a) {
        const PlayerInfo& p = cast<PlayerInfo>(a);
        // The coordinates go through Prim<float>, which keeps 0.1f as 0.1 and turns NaN into null.
        return Json{{"id", p.id},       {"name", p.name},    {"x", Prim<float>::json(p.x)}, {"y", Prim<float>::json(p.y)},
                    {"score", p.score}, {"online", p.online}};
    };
    t.add(std::move(e));
}

// Each addList comes with the addArray of the same element type, which the list's write function
// depends on. Their relative order does not matter, because the entry is looked up when a list is
// written.
PayloadTypes makeDefaults() {
    PayloadTypes t;
    addString(t);
    addArray<std::string>(t);
    addList<std::string>(t);
    addArray<std::any>(t);
    addList<std::any>(t);
    addPrimitiveFamily<std::int32_t>(t);
    addPrimitiveFamily<std::int64_t>(t);
    addPrimitiveFamily<bool>(t);
    addPrimitiveFamily<float>(t);
    addPrimitiveFamily<double>(t);
    addPrimitiveFamily<std::uint8_t>(t);
    addPrimitiveFamily<char16_t>(t);
    addPlayerInfo(t);
    addArray<PlayerInfo>(t);
    addList<PlayerInfo>(t);
    return t;
}

}  // namespace

std::string systemQualified(std::string_view typeName) { return fmt::format("{}, {}", typeName, kMscorlib); }

std::string listWireName(std::string_view qualifiedElement) {
    return fmt::format("System.Collections.Generic.List`1[[{}]]", qualifiedElement);
}

// ---- PayloadTypes -------------------------------------------------------------------------------

void PayloadTypes::add(Entry entry) {
    auto it = m_byName.find(entry.wireName);
    std::size_t index;
    if (it != m_byName.end()) {
        index = it->second;
        // The old type has to be unlinked while the old entry is still there to name it. Left in
        // the map, it would lead to the new entry, whose write function would refuse the value in
        // cast.
        m_byType.erase(m_entries[index].type);
        m_entries[index] = std::move(entry);
    } else {
        index = m_entries.size();
        m_entries.push_back(std::move(entry));
    }
    // Both keys are read from the stored entry, since `entry` has been moved from by now. When two
    // wire names share one C++ type, both can still be read, and the name added last is the one
    // written.
    m_byName[m_entries[index].wireName] = index;
    m_byType[m_entries[index].type] = index;
}

const PayloadTypes::Entry* PayloadTypes::byWireName(std::string_view name) const {
    auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : &m_entries[it->second];
}

const PayloadTypes::Entry* PayloadTypes::byType(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : &m_entries[it->second];
}

// Built on the first call and shared from then on. The reference is not const, so a type added
// through it is also known to payloadText in its later calls.
PayloadTypes& PayloadTypes::defaults() {
    static PayloadTypes t = makeDefaults();
    return t;
}

// The entry is given this same table, so items of object arrays are looked up here again and
// nesting works to any depth. An empty value becomes null, also as an item.
Json PayloadTypes::toJson(const std::any& value) const {
    if (!value.has_value()) return nullptr;
    const Entry* e = byType(value.type());
    if (!e) throw NrbfError(fmt::format("no payload type is registered for {}", value.type().name()));
    return e->json(*this, value);
}

// ---- Binder -------------------------------------------------------------------------------------

Binder::Binder(const nrbf::Graph& graph, const PayloadTypes& types)
    : m_graph(graph),
      m_types(types),
      m_budget(4096 + 16 * static_cast<std::int64_t>(std::max(graph.inputSize, graph.objects.size()))) {}

// The budget limits how far shared references can expand, since binding makes a new copy for each
// reference. Six levels of arrays, each with ten references to the next, would yield a million
// items from a small payload. An input of 100 bytes with fewer objects than that has 4096 + 16 *
// 100 = 5696 units to spend.
void Binder::charge(std::int64_t n) {
    if (n > m_budget) throw NrbfError("the payload would copy more values than its size justifies");
    m_budget -= n;
}

// The names made here must be spelled exactly like the wireName of the entries, or bindObject
// finds nothing. Classes give their name without the library, and arrays give the element name
// followed by "[]".
std::string Binder::wireNameOf(const Object& o) {
    switch (o.kind) {
    case Object::Kind::String: return "System.String";
    case Object::Kind::Class: return o.meta ? o.meta->name : std::string();
    case Object::Kind::Array:
        switch (o.record) {
        case RecordType::ArraySinglePrimitive: {
            const auto t = o.elementType.primitive;
            const std::string_view n = nrbf::primitiveTypeName(t);
            return fmt::format("System.{}[]", n);
        }
        case RecordType::ArraySingleString: return "System.String[]";
        case RecordType::ArraySingleObject: return "System.Object[]";
        default:
            if (o.arrayType == nrbf::BinaryArrayType::Single &&
                (o.elementBinaryType == BinaryType::Class || o.elementBinaryType == BinaryType::SystemClass))
                return o.elementType.className + "[]";
            // Arrays of more than one dimension and those with other element kinds get a
            // description in place of a type name. It matches none of the default entries and ends
            // up in bindObject's message that the class is not registered.
            return fmt::format("a {} array", nrbf::arrayTypeName(o.arrayType));
        }
    }
    return {};
}

std::any Binder::bindRoot() { return bindObject(m_graph.rootId); }

const Object& Binder::object(std::int32_t id) const {
    const Object* o = m_graph.find(id);
    if (!o) throw NrbfError(fmt::format("id {} names no object", id));
    return *o;
}

std::any Binder::bindObject(std::int32_t id) {
    const Object& o = object(id);
    // m_active holds the ids of objects whose bind is still running. An array 1 that holds object
    // 2 twice is fine, because 2 has been popped before its second visit; if 2 in turn holds 1,
    // then 1 is still active and the payload is refused. Without this test such a cycle would
    // recurse until the budget ran out.
    if (std::find(m_active.begin(), m_active.end(), id) != m_active.end())
        throw NrbfError(fmt::format("object {} contains itself; cyclic payloads are not supported", id));
    charge(1);
    const std::string name = wireNameOf(o);
    const PayloadTypes::Entry* e = m_types.byWireName(name);
    if (!e) throw NrbfError(fmt::format("the payload class \"{}\" is not registered", name));
    m_active.push_back(id);
    std::any out = e->bind(*this, o);
    m_active.pop_back();
    return out;
}

// Inline and referenced objects are both found by id, so they bind alike. Primitives come back as
// the bare C++ value, the same type that the boxed class entries produce, so a receiver need not
// care which form was sent.
std::any Binder::bindValue(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Null: return {};
    case Value::Kind::Inline:
    case Value::Kind::Reference: return bindObject(v.ref);
    case Value::Kind::TypedPrimitive:
    case Value::Kind::Primitive:
        switch (v.prim.type) {
        case PrimitiveType::Int32: return Prim<std::int32_t>::get(v.prim);
        case PrimitiveType::Int64: return Prim<std::int64_t>::get(v.prim);
        case PrimitiveType::Boolean: return Prim<bool>::get(v.prim);
        case PrimitiveType::Single: return Prim<float>::get(v.prim);
        case PrimitiveType::Double: return Prim<double>::get(v.prim);
        case PrimitiveType::Byte: return Prim<std::uint8_t>::get(v.prim);
        case PrimitiveType::Char: return Prim<char16_t>::get(v.prim);
        default:
            throw NrbfError(fmt::format("the boxed {} is not a registered payload type", nrbf::primitiveTypeName(v.prim.type)));
        }
    }
    return {};
}

// The result refers to the text held in the graph, so it must be copied if it is to outlive the
// graph. The argument `what` is used only in the error messages.
const std::string& Binder::string(const Value& v, std::string_view what) const {
    if (!v.isObject()) throw NrbfError(fmt::format("expected a string for {}, found null", what));
    const Object& o = object(v.ref);
    if (o.kind != Object::Kind::String) throw NrbfError(fmt::format("expected a string for {}", what));
    return o.text;
}

// Names and kinds must agree in number and order, so a class with an added or reordered member is
// refused. The size of o.values is compared too, which is what allows the bind functions to index
// the values directly afterwards.
void Binder::expectMembers(const Object& o, std::initializer_list<std::pair<std::string_view, BinaryType>> members) const {
    if (o.kind != Object::Kind::Class || !o.meta) throw NrbfError("expected a class object");
    const nrbf::ClassMeta& m = *o.meta;
    bool ok = m.size() == members.size() && o.values.size() == members.size();
    std::size_t i = 0;
    for (auto it = members.begin(); ok && it != members.end(); ++it, ++i)
        ok = m.memberNames[i] == it->first && m.binaryTypes[i] == it->second;
    if (!ok) throw NrbfError(fmt::format("the members of \"{}\" do not match the registered class", m.name));
}

// Call this after expectMembers: the error message reads o.meta, which only that check guarantees
// to be set. A typed primitive, as found in object arrays, does not count as a member value.
const Primitive& Binder::primitive(const Object& o, std::size_t i, PrimitiveType t) const {
    const Value& v = o.values.at(i);
    if (v.kind != Value::Kind::Primitive || v.prim.type != t)
        throw NrbfError(fmt::format("expected member {} of \"{}\" to be a {}", o.meta->memberNames[i], o.meta->name,
                                    nrbf::primitiveTypeName(t)));
    return v.prim;
}

// ---- GraphBuilder -------------------------------------------------------------------------------

GraphBuilder::GraphBuilder(const PayloadTypes& types) : m_types(types) {}

// Writes the root first, then the queued values in the order in which they were referenced, so
// nested payloads do not deepen the call stack. The finished graph is moved out, which makes a
// builder good for one build. An empty root is refused because frameBytes sends no payload for it.
nrbf::Graph GraphBuilder::build(const std::any& root) {
    if (!root.has_value()) throw NrbfError("a payload of none has no graph");
    const std::int32_t id = newId();
    m_graph.rootId = id;
    writeObject(id, root);
    while (m_queueHead < m_queue.size()) {
        // The entry is moved into locals first, because writeObject may append to m_queue while it
        // still reads the value.
        auto [qid, value] = std::move(m_queue[m_queueHead++]);
        writeObject(qid, value);
    }
    return std::move(m_graph);
}

void GraphBuilder::writeObject(std::int32_t id, const std::any& value) {
    const PayloadTypes::Entry* e = m_types.byType(value.type());
    if (!e) throw NrbfError(fmt::format("no payload type is registered for {}", value.type().name()));
    e->write(*this, id, value);
}

// A library is listed once per graph, and later calls with the same name return the first id. Its
// id is drawn from newId just as object ids are.
std::int32_t GraphBuilder::library(const std::string& name) {
    auto it = m_libraries.find(name);
    if (it != m_libraries.end()) return it->second;
    const std::int32_t id = newId();
    m_libraries.emplace(name, id);
    m_graph.libraries.push_back({id, name});
    return id;
}

// Every call makes a new string object, so the same text used twice is written twice under two
// ids.
Value GraphBuilder::inlineString(const std::string& s) {
    Object o;
    o.kind = Object::Kind::String;
    o.record = RecordType::BinaryObjectString;
    o.id = newId();
    o.text = s;
    const std::int32_t id = o.id;
    add(std::move(o));
    return Value::inlined(id);
}

// Only the id is settled here; the object itself is written when build reaches it in the queue.
// The value is stored with the id, so callers may pass a temporary, as the list writer does.
Value GraphBuilder::reference(const std::any& value) {
    const std::int32_t id = newId();
    m_queue.emplace_back(id, value);
    return Value::reference(id);
}

Value GraphBuilder::objectValue(const std::any& value) {
    if (!value.has_value()) return Value::null();
    // Strings are singled out before the table lookup because they have no boxed type and would
    // otherwise be queued as separate objects at the end.
    if (const std::string* s = std::any_cast<std::string>(&value)) return inlineString(*s);
    const PayloadTypes::Entry* e = m_types.byType(value.type());
    if (!e) throw NrbfError(fmt::format("no payload type is registered for {}", value.type().name()));
    if (e->boxed) {
        switch (*e->boxed) {
        case PrimitiveType::Int32: return Value::typed(Prim<std::int32_t>::make(cast<std::int32_t>(value)));
        case PrimitiveType::Int64: return Value::typed(Prim<std::int64_t>::make(cast<std::int64_t>(value)));
        case PrimitiveType::Boolean: return Value::typed(Prim<bool>::make(cast<bool>(value)));
        case PrimitiveType::Single: return Value::typed(Prim<float>::make(cast<float>(value)));
        case PrimitiveType::Double: return Value::typed(Prim<double>::make(cast<double>(value)));
        case PrimitiveType::Byte: return Value::typed(Prim<std::uint8_t>::make(cast<std::uint8_t>(value)));
        case PrimitiveType::Char: return Value::typed(Prim<char16_t>::make(cast<char16_t>(value)));
        default: break;
        }
    }
    return reference(value);
}

// Only the first object of a class carries the member layout. Later ones are written as
// ClassWithId with the first one's id as metadataId and share its ClassMeta, and the members and
// infos passed for them are ignored. All calls for one name must therefore pass the same layout,
// with one info for each member.
std::size_t GraphBuilder::addClass(std::int32_t id, const std::string& name, std::optional<std::string> library,
                                   std::vector<std::pair<std::string, BinaryType>> members, std::vector<TypeInfo> infos) {
    Object o;
    o.kind = Object::Kind::Class;
    o.id = id;
    auto it = m_classes.find(name);
    if (it != m_classes.end()) {
        o.record = RecordType::ClassWithId;
        o.metadataId = it->second.first;
        o.meta = it->second.second;
        return add(std::move(o));
    }
    auto meta = std::make_shared<nrbf::ClassMeta>();
    meta->name = name;
    // A class without a library is written as a system class, as lists and boxed primitives are;
    // PlayerInfo names the game's library. The parameter hides the method of the same name, hence
    // `this->`.
    if (library) meta->libraryId = this->library(*library);
    for (auto& [n, bt] : members) {
        meta->memberNames.push_back(std::move(n));
        meta->binaryTypes.push_back(bt);
    }
    meta->typeInfos = std::move(infos);
    o.record = library ? RecordType::ClassWithMembersAndTypes : RecordType::SystemClassWithMembersAndTypes;
    o.meta = meta;
    m_classes.emplace(name, std::make_pair(id, meta));
    return add(std::move(o));
}

}  // namespace tumblet::net
