/*
 * Decodes a byte stream into a Graph in one forward pass, throwing NrbfError with a byte offset at
 * the first fault. run() reads the header, then dispatches top-level records until MessageEnd;
 * classes and arrays read their contents through recordValue(), which goes back into readClass()
 * for inline instances. Each object joins the graph before its contents are read, so containers
 * come ahead of what is nested in them. References may point forward, so they are queued and
 * checked by resolve() once the stream has ended. Counts and lengths are checked against the
 * remaining input or an item budget before memory is reserved for them.
 */
#include "engine/net/nrbf/NrbfReader.h"

#include "engine/net/nrbf/Utf8.h"

#include <fmt/format.h>

#include <cstring>
#include <unordered_set>

namespace tumblet::net::nrbf {
namespace {

// Message flags that readMethodCall() refuses: with either one set, the call record itself would
// carry data that isn't modelled.
constexpr std::int32_t kArgsInline = 0x2;
constexpr std::int32_t kContextInline = 0x20;

// A lower bound on the encoded size, used to reject impossible array lengths early: 1000 Int32
// items need at least 4000 more bytes. Char and Decimal have variable length, so they count as 1.
std::size_t minPrimitiveSize(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
    case PrimitiveType::Char:
    case PrimitiveType::Decimal: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    // Int64, UInt64, Double, TimeSpan and DateTime.
    default: return 8;
    }
}

// Accepts an optional minus, digits, and optionally a point with more digits. "-12.50" passes; "",
// "+1", ".5", "5." and "1e3" don't. The number of digits isn't limited here.
bool isDecimalText(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const std::size_t digitsStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digitsStart) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        const std::size_t frac = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == frac) return false;
    }
    return i == s.size();
}

// A reference seen during the pass, with the type its place declared. `offset` is where the id was
// read, so a late failure still points at the right byte.
struct PendingRef {
    std::int32_t id;
    BinaryType expected;
    TypeInfo info;
    std::size_t offset;
};

class Reader {
public:
    // Keeps only a view of the input, so the bytes must outlive the reader. The slot budget grows
    // with the input: a base of 100 and 2 per byte would allow 200 array items in total for 50
    // bytes.
    Reader(std::span<const std::uint8_t> in, const ReadOptions& opt)
        : m_in(in), m_opt(opt), m_slots(opt.slotsBase + opt.slotsPerByte * static_cast<std::int64_t>(in.size())) {}

    // Moves the graph out at the end, so a Reader is good for one run.
    Graph run() {
        m_g.inputSize = m_in.size();
        readHeader();
        bool first = true;
        for (;;) {
            // Offset of the record's type byte; the record's first field is at `at + 1`.
            const std::size_t at = m_pos;
            const auto t = static_cast<RecordType>(u8("a record type"));
            if (t == RecordType::MessageEnd) {
                m_g.records.push_back({t, 0, 0});
                break;
            }
            switch (t) {
            case RecordType::BinaryLibrary: readLibrary(); break;
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: readClass(t, at, 0, true); break;
            case RecordType::BinaryObjectString: readString(at, true); break;
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
            case RecordType::BinaryArray: readArray(t, at); break;
            case RecordType::MethodCall:
                // A method call is accepted only if the options allow it and it is the first
                // record after the header.
                if (!m_opt.allowMethodCall || !first) fail(at, "expected an object record, found a remoting method call (0x15)");
                readMethodCall(at);
                break;
            default: failRecord(at, t, "a top-level object record or MessageEnd");
            }
            first = false;
        }
        // MessageEnd must be the last byte of the input, so trailing data is an error.
        if (m_pos != m_in.size())
            fail(m_pos, fmt::format("expected the end of the input after MessageEnd, found {} more bytes", m_in.size() - m_pos));
        // Has to wait until every object is known, since a reference may name an object that is
        // defined later.
        resolve();
        return std::move(m_g);
    }

private:
    [[noreturn]] void fail(std::size_t at, const std::string& what) { throw NrbfError(at, what); }

    // Tells three cases apart: a class record without member types, a known record in the wrong
    // place, and a byte that is no record type. `t` may hold a raw byte with no enumerator.
    [[noreturn]] void failRecord(std::size_t at, RecordType t, std::string_view expected) {
        const auto v = static_cast<unsigned>(t);
        const bool known = (v <= 17 && v != 18) || v == 21 || v == 22;
        if (t == RecordType::ClassWithMembers || t == RecordType::SystemClassWithMembers)
            fail(at, fmt::format("expected {}, found {} (0x{:02x}): class records without member types "
                                 "cannot be read",
                                 expected, recordTypeName(t), v));
        if (known) fail(at, fmt::format("expected {}, found {} (0x{:02x})", expected, recordTypeName(t), v));
        fail(at, fmt::format("expected {}, found the unknown record type 0x{:02x}", expected, v));
    }

    void need(std::size_t n, std::string_view what) {
        // m_pos never passes the end of the input, so this subtraction can't wrap, whereas m_pos +
        // n could for a huge n.
        if (m_in.size() - m_pos < n)
            fail(m_pos, fmt::format("expected {} ({} bytes), found only {} bytes", what, n, m_in.size() - m_pos));
    }

    std::uint8_t u8(std::string_view what) {
        need(1, what);
        return m_in[m_pos++];
    }

    // Assembles up to 8 bytes, lowest first: 10 27 gives 0x2710, which is 10000. Each byte is
    // widened before the shift, or the higher ones would be lost.
    std::uint64_t le(std::size_t n, std::string_view what) {
        need(n, what);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(m_in[m_pos + i]) << (8 * i);
        m_pos += n;
        return v;
    }

    std::int32_t i32(std::string_view what) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(le(4, what))); }

    // Reads a string behind a length stored 7 bits per byte, low group first, with the top bit
    // meaning that more follows. AC 02 is 44 + (2 << 7) = 300 bytes.
    std::string lps(std::string_view what) {
        const std::size_t at = m_pos;
        std::uint32_t count = 0;
        for (int i = 0;; ++i) {
            if (i == 5) fail(at, fmt::format("expected the length of {} in at most 5 bytes", what));
            const std::uint8_t b = u8(what);
            // The fifth byte supplies bits 28 and up, so only its low three bits fit below 2^31.
            // The mask also covers the continuation bit, which ends the length here.
            if (i == 4 && (b & 0xF8)) fail(m_pos - 1, fmt::format("expected the length of {} below 2^31", what));
            count |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Checked before the string is built, so a false length can't cause a large allocation.
        if (count > m_in.size() - m_pos)
            fail(at, fmt::format("expected {} of {} bytes, found only {} bytes", what, count, m_in.size() - m_pos));
        std::string s(reinterpret_cast<const char*>(m_in.data() + m_pos), count);
        // m_pos hasn't moved yet, so the error points at the start of the text.
        if (!isValidUtf8(s)) fail(m_pos, fmt::format("expected {} in valid UTF-8", what));
        m_pos += count;
        return s;
    }

    void readHeader() {
        const std::uint8_t t = u8("the header record");
        if (t != 0) fail(0, fmt::format("expected the header record (0x00), found 0x{:02x}", t));
        m_g.rootId = i32("the root id");
        m_g.headerId = i32("the header id");
        const std::size_t at = m_pos;
        m_g.majorVersion = i32("the major version");
        m_g.minorVersion = i32("the minor version");
        // Only version 1.0 is accepted. The root id is not checked here, because no object has
        // been read yet; resolve() does that.
        if (m_g.majorVersion != 1 || m_g.minorVersion != 0)
            fail(at, fmt::format("expected version 1.0, found {}.{}", m_g.majorVersion, m_g.minorVersion));
        m_g.records.push_back({RecordType::SerializedStreamHeader, m_g.rootId, m_g.headerId});
    }

    // Called for top-level records and also from recordValue(), since a library may be declared
    // right before the value that needs it.
    void readLibrary() {
        const std::size_t at = m_pos;
        const std::int32_t id = i32("a library id");
        if (id <= 0) fail(at, fmt::format("expected a positive library id, found {}", id));
        if (m_g.findLibrary(id)) fail(at, fmt::format("library id {} is used twice", id));
        std::string name = lps("a library name");
        m_g.libraries.push_back({id, std::move(name)});
        m_g.records.push_back({RecordType::BinaryLibrary, id, 0});
    }

    void readMethodCall(std::size_t at) {
        MethodCall mc;
        mc.flags = i32("the message flags");
        if (mc.flags & (kArgsInline | kContextInline))
            fail(at + 1, fmt::format("expected a method call whose arguments follow in an array, found flags 0x{:x}",
                                     static_cast<std::uint32_t>(mc.flags)));
        mc.methodName = stringWithCode("the method name");
        mc.typeName = stringWithCode("the type name");
        m_g.records.push_back({RecordType::MethodCall, mc.flags, 0});
        m_g.methodCall = std::move(mc);
    }

    // These strings carry a type code ahead of the text. 18 is outside PrimitiveType, so
    // primitiveType() would refuse it and the code is compared directly.
    std::string stringWithCode(std::string_view what) {
        const std::size_t at = m_pos;
        const std::uint8_t code = u8(what);
        if (code != 18) fail(at, fmt::format("expected {} as a string value (0x12), found 0x{:02x}", what, code));
        return lps(what);
    }

    // `at` is the offset of the id itself. Negative ids are allowed only for nested objects, and
    // no MemberReference can name them because recordValue() requires positive ids.
    std::int32_t objectId(std::size_t at, bool topLevel) {
        const std::int32_t id = i32("an object id");
        if (id == 0 || (topLevel && id < 0))
            fail(at, fmt::format("expected a {} object id, found {}", topLevel ? "positive" : "non-zero", id));
        // Graph::add() would refuse the duplicate too, but its error carries no offset.
        if (m_g.objectIndex.count(id)) fail(at, fmt::format("object id {} is used twice", id));
        return id;
    }

    PrimitiveType primitiveType(std::string_view what) {
        const std::size_t at = m_pos;
        const std::uint8_t v = u8(what);
        if (!isValidPrimitiveType(v)) fail(at, fmt::format("expected {} (a primitive type), found {}", what, v));
        return static_cast<PrimitiveType>(v);
    }

    // The budget is shared by all arrays of the stream and never given back. It is needed because
    // a null run of a few bytes can stand for a huge number of items, so the input size alone
    // doesn't bound an array.
    void chargeSlots(std::int64_t n, std::size_t at) {
        if (n > m_slots) fail(at, fmt::format("an array of {} items is larger than this input can hold", n));
        m_slots -= n;
    }

    Primitive primitive(PrimitiveType t) {
        Primitive p;
        p.type = t;
        const std::size_t at = m_pos;
        switch (t) {
        case PrimitiveType::Boolean: {
            const std::uint8_t b = u8("a Boolean");
            // Other non-zero bytes are refused and not read as true, so a Boolean's bits are only
            // ever 0 or 1.
            if (b > 1) fail(at, fmt::format("expected a Boolean (0 or 1), found {}", b));
            p.bits = b;
            break;
        }
        case PrimitiveType::Char: p.bits = readChar(); break;
        case PrimitiveType::Decimal:
            // Decimal arrives as text and stays text, which keeps trailing zeros such as those in
            // "1.50".
            p.text = lps("a Decimal");
            if (!isDecimalText(p.text)) fail(at, fmt::format("expected a Decimal number, found \"{}\"", p.text));
            break;
        case PrimitiveType::Byte:
        case PrimitiveType::SByte: p.bits = le(1, primitiveTypeName(t)); break;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: p.bits = le(2, primitiveTypeName(t)); break;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        // The raw bits are kept without going through a float, so NaN patterns survive unchanged.
        case PrimitiveType::Single: p.bits = le(4, primitiveTypeName(t)); break;
        default: p.bits = le(8, primitiveTypeName(t)); break;
        }
        return p;
    }

    // A Char has no length prefix, so its size comes from the lead byte: 41 is one byte, C3 A9 is
    // two (U+00E9), E2 82 AC is three (U+20AC).
    char16_t readChar() {
        const std::size_t at = m_pos;
        const std::uint8_t b0 = u8("a Char");
        std::size_t n = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 0;
        // Zero means a stray continuation byte or a four-byte lead; the latter encodes a character
        // that doesn't fit one UTF-16 unit.
        if (n == 0) fail(at, "expected a Char as UTF-8 of one UTF-16 unit");
        need(n - 1, "the rest of a Char");
        std::string s(1, static_cast<char>(b0));
        s.append(reinterpret_cast<const char*>(m_in.data() + m_pos), n - 1);
        m_pos += n - 1;
        char32_t cp = 0;
        if (!decodeSingleUtf8(s, cp) || cp > 0xFFFF) fail(at, "expected a Char as UTF-8 of one UTF-16 unit");
        return static_cast<char16_t>(cp);
    }

    // How many bytes are consumed depends on the type: String, Object, ObjectArray and StringArray
    // have no extra data. A wrong case here would shift everything read after it.
    TypeInfo typeInfoFor(BinaryType bt) {
        TypeInfo info;
        switch (bt) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: info.primitive = primitiveType("a member's primitive type"); break;
        case BinaryType::SystemClass: info.className = lps("a system class name"); break;
        case BinaryType::Class: {
            info.className = lps("a class name");
            const std::size_t at = m_pos;
            info.libraryId = i32("a library id");
            // Libraries must come before their first use, so this lookup needs no deferred check.
            if (!m_g.findLibrary(info.libraryId))
                fail(at, fmt::format("expected the id of a library read earlier, found {}", info.libraryId));
            break;
        }
        default: break;
        }
        return info;
    }

    // The range check comes before the cast, so later switches see only declared values.
    BinaryType binaryType(std::string_view what) {
        const std::size_t at = m_pos;
        const std::uint8_t v = u8(what);
        if (v > 7) fail(at, fmt::format("expected {} (a binary type 0-7), found {}", what, v));
        return static_cast<BinaryType>(v);
    }

    // Reads a class instance and whatever is inlined in it, and returns its id. Top-level records
    // start at depth 0 and each member value is read one level deeper; the limit bounds the
    // recursion on hostile or damaged nesting.
    std::int32_t readClass(RecordType t, std::size_t at, int depth, bool topLevel) {
        if (depth > m_opt.maxDepth) fail(at, fmt::format("records nested deeper than {}", m_opt.maxDepth));
        Object o;
        o.kind = Object::Kind::Class;
        o.record = t;
        o.id = objectId(at + 1, topLevel);
        if (t == RecordType::ClassWithId) {
            const std::size_t mat = m_pos;
            o.metadataId = i32("a metadata id");
            // Only records that carried their own member list are in m_meta, so the id of an
            // earlier ClassWithId instance is not accepted here.
            auto it = m_meta.find(o.metadataId);
            if (it == m_meta.end())
                fail(mat, fmt::format("expected the id of a class record read earlier, found {}", o.metadataId));
            o.meta = it->second;
            m_g.records.push_back({t, o.id, o.metadataId});
        } else {
            auto meta = std::make_shared<ClassMeta>();
            meta->name = lps("a class name");
            const std::size_t cat = m_pos;
            const std::int32_t count = i32("a member count");
            // Each member needs at least a name length byte and a type byte.
            if (count < 0 || static_cast<std::uint64_t>(count) * 2 > m_in.size() - m_pos)
                fail(cat, fmt::format("expected a member count that fits the input, found {}", count));
            meta->memberNames.reserve(count);
            // The stream holds all names, then all binary types, then all the extra type data, so
            // these three loops can't be merged into one.
            for (std::int32_t i = 0; i < count; ++i) meta->memberNames.push_back(lps("a member name"));
            meta->binaryTypes.reserve(count);
            for (std::int32_t i = 0; i < count; ++i) meta->binaryTypes.push_back(binaryType("a member's binary type"));
            meta->typeInfos.reserve(count);
            for (std::int32_t i = 0; i < count; ++i) meta->typeInfos.push_back(typeInfoFor(meta->binaryTypes[i]));
            // The class's own library id comes after the member types. System classes have none
            // and leave libraryId empty.
            if (t == RecordType::ClassWithMembersAndTypes) {
                const std::size_t lat = m_pos;
                const std::int32_t lib = i32("a library id");
                if (!m_g.findLibrary(lib)) fail(lat, fmt::format("expected the id of a library read earlier, found {}", lib));
                meta->libraryId = lib;
            }
            o.meta = meta;
            // Registered before the member values are read, so an inline member can already be a
            // ClassWithId that refers to this class.
            m_meta[o.id] = meta;
            m_g.records.push_back({t, o.id, 0});
        }
        // Copied out first because `o` is moved into the graph below.
        const std::int32_t id = o.id;
        std::shared_ptr<const ClassMeta> meta = o.meta;
        // Added before its members so that inline objects land after their container, and so that
        // a nested object reusing this id is caught.
        const std::size_t index = m_g.add(std::move(o));
        // Collected locally and stored by index at the end: nested reads add objects, which may
        // move the one being filled.
        std::vector<Value> values;
        values.reserve(meta->size());
        for (std::size_t i = 0; i < meta->size(); ++i) {
            // Primitive members are bare bytes with no record type in front; any other member
            // starts with a record.
            if (meta->binaryTypes[i] == BinaryType::Primitive)
                values.push_back(Value::primitive(primitive(meta->typeInfos[i].primitive)));
            else values.push_back(recordValue(meta->binaryTypes[i], meta->typeInfos[i], depth + 1, false));
        }
        m_g.objects[index].values = std::move(values);
        return id;
    }

    std::int32_t readString(std::size_t at, bool topLevel) {
        Object o;
        o.kind = Object::Kind::String;
        o.record = RecordType::BinaryObjectString;
        o.id = objectId(at + 1, topLevel);
        o.text = lps("a string value");
        m_g.records.push_back({RecordType::BinaryObjectString, o.id, 0});
        const std::int32_t id = o.id;
        m_g.add(std::move(o));
        return id;
    }

    // Decides which records may stand where a type is declared. Arrays are never written inline,
    // so array-typed places take only a reference or null. References pass for any type here, and
    // resolve() checks their targets.
    static bool accepts(BinaryType expected, RecordType t) {
        switch (t) {
        case RecordType::BinaryObjectString: return expected == BinaryType::String || expected == BinaryType::Object;
        case RecordType::MemberPrimitiveTyped: return expected == BinaryType::Object;
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
            return expected == BinaryType::Object || expected == BinaryType::SystemClass || expected == BinaryType::Class;
        case RecordType::MemberReference:
        case RecordType::ObjectNull: return true;
        default: return false;
        }
    }

    // One value written as a record (every member or item whose type is not Primitive).
    // `nullRunLeft` > 0 allows null runs of up to that many items (array items only).
    Value recordValue(BinaryType expected, const TypeInfo& info, int depth, bool inArray, std::int64_t* nullRun = nullptr,
                      std::int64_t nullRunLeft = 0) {
        if (depth > m_opt.maxDepth) fail(m_pos, fmt::format("records nested deeper than {}", m_opt.maxDepth));
        // Loops only to step over library records, which may precede a value but don't count as
        // one.
        for (;;) {
            const std::size_t at = m_pos;
            const auto t = static_cast<RecordType>(u8("a value record"));
            if (t == RecordType::BinaryLibrary) {
                readLibrary();
                continue;
            }
            // Null runs are for array items only; for a class member they fall through to
            // accepts(), which refuses them.
            if (inArray && (t == RecordType::ObjectNullMultiple256 || t == RecordType::ObjectNullMultiple)) {
                const std::int64_t n = t == RecordType::ObjectNullMultiple256 ? static_cast<std::int64_t>(u8("a null count"))
                                                                              : static_cast<std::int64_t>(i32("a null count"));
                // A run may not be empty or go past the end of the array. With 3 items left, a run
                // of 4 fails.
                if (n <= 0 || n > nullRunLeft)
                    fail(at + 1, fmt::format("expected a null run of 1 to {} items, found {}", nullRunLeft, n));
                m_g.records.push_back({t, static_cast<std::int32_t>(n), 0});
                *nullRun = n;
                // The run length goes back through `nullRun`; the caller repeats this one null as
                // often as needed.
                return Value::null();
            }
            if (!accepts(expected, t))
                failRecord(at, t, fmt::format("a value of a {} {}", binaryTypeName(expected), inArray ? "item" : "member"));
            switch (t) {
            case RecordType::BinaryObjectString: return Value::inlined(readString(at, false));
            case RecordType::MemberPrimitiveTyped: {
                const PrimitiveType pt = primitiveType("the type of a typed primitive");
                m_g.records.push_back({t, static_cast<std::int32_t>(pt), 0});
                return Value::typed(primitive(pt));
            }
            case RecordType::MemberReference: {
                const std::int32_t id = i32("a reference id");
                if (id <= 0) fail(at + 1, fmt::format("expected a positive reference id, found {}", id));
                // The target may not have been read yet, so its type check is put off until
                // resolve().
                m_refs.push_back({id, expected, info, at + 1});
                m_g.records.push_back({t, id, 0});
                return Value::reference(id);
            }
            case RecordType::ObjectNull: m_g.records.push_back({t, 0, 0}); return Value::null();
            // accepts() has let only the three class records through to this point.
            default: return Value::inlined(readClass(t, at, depth, false));
            }
        }
    }

    void readItems(Object& proto, std::size_t index, std::int64_t count, BinaryType bt, const TypeInfo& info) {
        std::vector<Value> items;
        // The callers have already charged `count` to the slot budget, so this reservation is
        // bounded.
        items.reserve(static_cast<std::size_t>(count));
        if (bt == BinaryType::Primitive) {
            for (std::int64_t i = 0; i < count; ++i) items.push_back(Value::primitive(primitive(info.primitive)));
        } else {
            // Counts items and not records, because one record may add several: for 5 items, a
            // string followed by a null run of 4 finishes in two rounds.
            while (static_cast<std::int64_t>(items.size()) < count) {
                std::int64_t run = 0;
                // Passing the number of items still missing keeps a run from overfilling the
                // array.
                Value v = recordValue(bt, info, 1, true, &run, count - static_cast<std::int64_t>(items.size()));
                if (run > 0) items.insert(items.end(), static_cast<std::size_t>(run), Value::null());
                else items.push_back(std::move(v));
            }
        }
        (void)proto;
        m_g.objects[index].values = std::move(items);
    }

    // Handles both array forms: BinaryArray with kind, rank and lengths, and the three short
    // records with a single length. Arrays occur only at top level, so their ids must be positive.
    void readArray(RecordType t, std::size_t at) {
        Object o;
        o.kind = Object::Kind::Array;
        o.record = t;
        o.id = objectId(at + 1, true);
        if (t == RecordType::BinaryArray) {
            const std::size_t kat = m_pos;
            const std::uint8_t kind = u8("an array kind");
            // Kinds with lower bounds are refused, so lowerBounds stays empty for graphs read
            // here.
            if (kind > 2) fail(kat, fmt::format("expected an array kind Single, Jagged or Rectangular, found {}", kind));
            o.arrayType = static_cast<BinaryArrayType>(kind);
            const std::size_t rat = m_pos;
            const std::int32_t rank = i32("an array rank");
            // A jagged array is one-dimensional too: its items are themselves arrays.
            const bool single = o.arrayType != BinaryArrayType::Rectangular;
            if (rank < 1 || rank > 32 || (single && rank != 1))
                fail(rat, fmt::format("expected a rank {}, found {}", single ? "of 1" : "from 1 to 32", rank));
            std::int64_t total = 1;
            for (std::int32_t i = 0; i < rank; ++i) {
                const std::size_t lat = m_pos;
                const std::int32_t l = i32("an array length");
                if (l < 0) fail(lat, fmt::format("expected a length of 0 or more, found {}", l));
                // Multiplies without overflow by stopping at m_slots + 1, which chargeSlots() then
                // refuses. With 100 slots and lengths 20 and 6, 20 exceeds 100 / 6 = 16, so the
                // total becomes 101. A zero length anywhere makes the total 0.
                total = (total == 0 || l == 0) ? 0 : (total > m_slots / l ? m_slots + 1 : total * l);
                o.lengths.push_back(l);
            }
            o.elementBinaryType = binaryType("an element's binary type");
            o.elementType = typeInfoFor(o.elementBinaryType);
            // Primitive items can't be shortened by null runs, so their total must fit the bytes
            // that are left.
            if (o.elementBinaryType == BinaryType::Primitive &&
                static_cast<std::uint64_t>(total) * minPrimitiveSize(o.elementType.primitive) > m_in.size() - m_pos)
                fail(rat, fmt::format("expected {} items, the input holds fewer", total));
            chargeSlots(total, rat);
            m_g.records.push_back({t, o.id, 0});
            const BinaryType bt = o.elementBinaryType;
            // A local copy, because the object may move in memory while its items are being read.
            const TypeInfo info = o.elementType;
            const std::size_t index = m_g.add(std::move(o));
            readItems(m_g.objects[index], index, total, bt, info);
            return;
        }
        const std::size_t lat = m_pos;
        const std::int32_t length = i32("an array length");
        if (length < 0) fail(lat, fmt::format("expected an array length of 0 or more, found {}", length));
        o.lengths.push_back(length);
        if (t == RecordType::ArraySinglePrimitive) {
            o.elementBinaryType = BinaryType::Primitive;
            o.elementType.primitive = primitiveType("the element type");
            if (static_cast<std::uint64_t>(length) * minPrimitiveSize(o.elementType.primitive) > m_in.size() - m_pos)
                fail(lat, fmt::format("expected {} items of {}, the input holds fewer", length,
                                      primitiveTypeName(o.elementType.primitive)));
        } else {
            // The short records imply their element type, so no type byte is read for strings and
            // objects.
            o.elementBinaryType = t == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
        }
        chargeSlots(length, lat);
        m_g.records.push_back({t, o.id, 0});
        const BinaryType bt = o.elementBinaryType;
        const TypeInfo info = o.elementType;
        const std::size_t index = m_g.add(std::move(o));
        readItems(m_g.objects[index], index, length, bt, info);
    }

    // Checks each queued reference against the type its place declared, then the root id. Only the
    // kind of record is compared; class names are not.
    void resolve() {
        for (const PendingRef& r : m_refs) {
            const Object* o = m_g.find(r.id);
            if (!o) fail(r.offset, fmt::format("expected a reference to an object of this stream, found id {}", r.id));
            bool ok = true;
            switch (r.expected) {
            case BinaryType::String: ok = o->kind == Object::Kind::String; break;
            case BinaryType::StringArray: ok = o->record == RecordType::ArraySingleString; break;
            case BinaryType::ObjectArray: ok = o->record == RecordType::ArraySingleObject; break;
            case BinaryType::PrimitiveArray:
                // The element type must match as well: an Int32 array can't fill a place declared
                // as a Byte array.
                ok = o->record == RecordType::ArraySinglePrimitive && o->elementType.primitive == r.info.primitive;
                break;
            case BinaryType::SystemClass:
            // A BinaryArray also passes for a class-typed place.
            case BinaryType::Class: ok = o->kind == Object::Kind::Class || o->record == RecordType::BinaryArray; break;
            // A place declared as Object takes a target of any kind.
            default: break;
            }
            if (!ok)
                fail(r.offset, fmt::format("expected a reference to a {} value, found id {} of a {}", binaryTypeName(r.expected),
                                           r.id, recordTypeName(o->record)));
        }
        // Offset 1 is where the root id sits, right after the header's type byte.
        if (!m_g.find(m_g.rootId)) fail(1, fmt::format("expected a root id naming an object, found {}", m_g.rootId));
    }

    std::span<const std::uint8_t> m_in;
    ReadOptions m_opt;
    // Next byte to read; it moves only after a bounds check, so it never exceeds the input size.
    std::size_t m_pos = 0;
    // Array items that may still be allocated; it only goes down and never below zero.
    std::int64_t m_slots;
    Graph m_g;
    // Metadata by the id of the class record that declared it, shared with later ClassWithId
    // instances.
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassMeta>> m_meta;
    std::vector<PendingRef> m_refs;
};

}  // namespace

// Each call uses its own Reader, so no state carries over from one stream to the next.
Graph readGraph(std::span<const std::uint8_t> bytes, const ReadOptions& options) { return Reader(bytes, options).run(); }

}  // namespace tumblet::net::nrbf
