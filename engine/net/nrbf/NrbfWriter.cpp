/*
 * Serialises a Graph into bytes by walking its objects in order. writeGraph makes one Writer per
 * call; run writes the header, then every object that no inline value names, and nested objects
 * are reached by recursion from object through classRecord or arrayRecord to value and back to
 * object. Each step appends to the same m_out, so the order of calls is the order of bytes. Sets
 * of ids shared by these methods keep an object from being written twice and a library from being
 * repeated. An inconsistent graph throws, and the partial output is dropped with the Writer.
 */
#include "engine/net/nrbf/NrbfWriter.h"

#include "engine/net/nrbf/Utf8.h"

#include <fmt/format.h>

#include <unordered_set>

namespace tumblet::net::nrbf {

// Writes the length seven bits at a time, lowest group first, with the high bit set on every byte
// but the last. A length of 300 becomes AC 02: 300 & 0x7F is 0x2C, flagged to 0xAC, and 300 >> 7
// is 2. An empty string is the single byte 0.
void appendLengthPrefixed(std::vector<std::uint8_t>& out, std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    while (n >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), s.begin(), s.end());
}

namespace {

class Writer {
public:
    explicit Writer(const Graph& g) : m_g(g) {}

    std::vector<std::uint8_t> run() {
        m_out.reserve(64 + m_g.inputSize);
        // Collected before anything is written, because an inline object may stand in the list
        // ahead of its holder. Without this it would go out at top level first, and its holder
        // would then throw in object().
        for (const Object& o : m_g.objects)
            for (const Value& v : o.values)
                if (v.kind == Value::Kind::Inline) m_inline.insert(v.ref);
        u8(0);
        i32(m_g.rootId);
        i32(m_g.headerId);
        i32(m_g.majorVersion);
        i32(m_g.minorVersion);
        if (m_g.methodCall) {
            u8(static_cast<std::uint8_t>(RecordType::MethodCall));
            i32(m_g.methodCall->flags);
            u8(18);
            appendLengthPrefixed(m_out, m_g.methodCall->methodName);
            u8(18);
            appendLengthPrefixed(m_out, m_g.methodCall->typeName);
        }
        for (const Object& o : m_g.objects)
            if (!m_inline.count(o.id)) object(o);
        // Libraries that no record asked for are still written, so that none listed in the graph
        // is lost.
        for (const Library& l : m_g.libraries)
            if (!m_librariesWritten.count(l.id)) library(l.id);
        u8(static_cast<std::uint8_t>(RecordType::MessageEnd));
        // m_out is a member, so a plain return would copy it. The move leaves the Writer spent:
        // run is for one call.
        return std::move(m_out);
    }

private:
    void u8(std::uint8_t v) { m_out.push_back(v); }
    // Writes the low n bytes of v, least significant first, and drops the rest: 0x1234 with n = 2
    // gives 34 12.
    void le(std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v), 4); }

    // A library is a record of its own, so callers must call this before the first byte of the
    // record that needs it, not halfway through.
    void library(std::int32_t id) {
        if (m_librariesWritten.count(id)) return;
        const Library* l = m_g.findLibrary(id);
        if (!l) throw NrbfError(fmt::format("library id {} is used but not listed", id));
        m_librariesWritten.insert(id);
        u8(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
        i32(l->id);
        appendLengthPrefixed(m_out, l->name);
    }

    void typeInfo(BinaryType bt, const TypeInfo& info) {
        switch (bt) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: u8(static_cast<std::uint8_t>(info.primitive)); break;
        case BinaryType::SystemClass: appendLengthPrefixed(m_out, info.className); break;
        case BinaryType::Class:
            appendLengthPrefixed(m_out, info.className);
            i32(info.libraryId);
            break;
        default: break;
        }
    }

    void primitive(const Primitive& p) {
        switch (p.type) {
        case PrimitiveType::Boolean: u8(p.bits ? 1 : 0); break;
        case PrimitiveType::Char: {
            // A Char is one UTF-16 unit, and half of a surrogate pair has no UTF-8 form by itself.
            if (p.bits > 0xFFFF || (p.bits >= 0xD800 && p.bits <= 0xDFFF))
                throw NrbfError(fmt::format("the Char U+{:04X} cannot be written as UTF-8", p.bits));
            std::string s;
            appendUtf8(s, static_cast<char32_t>(p.bits));
            m_out.insert(m_out.end(), s.begin(), s.end());
            break;
        }
        case PrimitiveType::Decimal: appendLengthPrefixed(m_out, p.text); break;
        case PrimitiveType::Byte:
        case PrimitiveType::SByte: le(p.bits, 1); break;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: le(p.bits, 2); break;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: le(p.bits, 4); break;
        // Every type not named above takes eight bytes, so a new type of another width needs its
        // own case.
        default: le(p.bits, 8); break;
        }
    }

    void value(const Value& v) {
        switch (v.kind) {
        // A bare primitive carries no record byte; the reader knows its type from the class or
        // array that declares it.
        case Value::Kind::Primitive: primitive(v.prim); break;
        case Value::Kind::TypedPrimitive:
            u8(static_cast<std::uint8_t>(RecordType::MemberPrimitiveTyped));
            u8(static_cast<std::uint8_t>(v.prim.type));
            primitive(v.prim);
            break;
        case Value::Kind::Reference:
            u8(static_cast<std::uint8_t>(RecordType::MemberReference));
            i32(v.ref);
            break;
        case Value::Kind::Null: u8(static_cast<std::uint8_t>(RecordType::ObjectNull)); break;
        case Value::Kind::Inline: {
            const Object* o = m_g.find(v.ref);
            if (!o) throw NrbfError(fmt::format("an inline value names id {}, which no object has", v.ref));
            object(*o);
            break;
        }
        }
    }

    void object(const Object& o) {
        // The id is recorded before the contents are written, so an inline value that leads back
        // to an object still being written throws here instead of recursing without end.
        if (!m_written.insert(o.id).second) throw NrbfError(fmt::format("object {} is written twice", o.id));
        switch (o.kind) {
        case Object::Kind::String:
            u8(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
            i32(o.id);
            appendLengthPrefixed(m_out, o.text);
            return;
        case Object::Kind::Class: classRecord(o); return;
        case Object::Kind::Array: arrayRecord(o); return;
        }
    }

    void classRecord(const Object& o) {
        if (!o.meta) throw NrbfError(fmt::format("class object {} has no metadata", o.id));
        const ClassMeta& m = *o.meta;
        if (o.values.size() != m.size())
            throw NrbfError(fmt::format("class object {} has {} values for {} members", o.id, o.values.size(), m.size()));
        // This short form leaves out names and types and points to the object whose record holds
        // them. That record has to come earlier in the stream, which rests on the order of the
        // graph's objects.
        if (o.record == RecordType::ClassWithId) {
            u8(static_cast<std::uint8_t>(RecordType::ClassWithId));
            i32(o.id);
            i32(o.metadataId);
        } else {
            // Both the class's own library and those of its member types must be out before the
            // record type byte below.
            if (m.libraryId) library(*m.libraryId);
            for (std::size_t i = 0; i < m.size(); ++i)
                if (m.binaryTypes[i] == BinaryType::Class) library(m.typeInfos[i].libraryId);
            // The record type tells the reader whether a library id follows the type details, so
            // this choice and the last write of this branch must agree.
            const bool system = !m.libraryId;
            u8(static_cast<std::uint8_t>(system ? RecordType::SystemClassWithMembersAndTypes
                                                : RecordType::ClassWithMembersAndTypes));
            i32(o.id);
            appendLengthPrefixed(m_out, m.name);
            i32(static_cast<std::int32_t>(m.size()));
            // The layout goes by column, not by member: all names, then all type bytes, then the
            // extra details of those types that have any.
            for (const std::string& n : m.memberNames) appendLengthPrefixed(m_out, n);
            for (BinaryType bt : m.binaryTypes) u8(static_cast<std::uint8_t>(bt));
            for (std::size_t i = 0; i < m.size(); ++i) typeInfo(m.binaryTypes[i], m.typeInfos[i]);
            if (m.libraryId) i32(*m.libraryId);
        }
        // Values follow in member order. Nulls are written one by one here; only array items are
        // folded into runs.
        for (const Value& v : o.values) value(v);
    }

    void items(const Object& o) {
        // Items of a primitive array are packed raw with no record bytes, so there is no way to
        // mark a null among them.
        if (o.elementBinaryType == BinaryType::Primitive) {
            for (const Value& v : o.values) primitive(v.prim);
            return;
        }
        for (std::size_t i = 0; i < o.values.size();) {
            if (!o.values[i].isNull()) {
                value(o.values[i++]);
                continue;
            }
            // A lone null takes one byte, a run of 2 to 255 takes two, and a longer one takes
            // five. The limit is 255 because the short form holds its count in one byte: 300 nulls
            // need the four-byte count.
            std::size_t n = 0;
            while (i < o.values.size() && o.values[i].isNull()) ++n, ++i;
            if (n == 1) {
                u8(static_cast<std::uint8_t>(RecordType::ObjectNull));
            } else if (n < 256) {
                u8(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256));
                u8(static_cast<std::uint8_t>(n));
            } else {
                u8(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple));
                i32(static_cast<std::int32_t>(n));
            }
        }
    }

    void arrayRecord(const Object& o) {
        if (o.lengths.empty()) throw NrbfError(fmt::format("array {} has no length", o.id));
        // The reader takes as many items as the lengths declare, so a mismatch would shift every
        // record after this one.
        if (static_cast<std::int64_t>(o.values.size()) != o.length())
            throw NrbfError(fmt::format("array {} has {} items for a length of {}", o.id, o.values.size(), o.length()));
        if (o.record == RecordType::BinaryArray) {
            if (o.elementBinaryType == BinaryType::Class) library(o.elementType.libraryId);
            u8(static_cast<std::uint8_t>(RecordType::BinaryArray));
            i32(o.id);
            u8(static_cast<std::uint8_t>(o.arrayType));
            // The number of dimensions comes first, then one length for each. Lower bounds are
            // added only if the array has them.
            i32(static_cast<std::int32_t>(o.lengths.size()));
            for (std::int32_t l : o.lengths) i32(l);
            for (std::int32_t b : o.lowerBounds) i32(b);
            u8(static_cast<std::uint8_t>(o.elementBinaryType));
            typeInfo(o.elementBinaryType, o.elementType);
        } else {
            // The other array records have a single dimension, hence one length, and only the
            // primitive one names its element type.
            u8(static_cast<std::uint8_t>(o.record));
            i32(o.id);
            i32(o.lengths[0]);
            if (o.record == RecordType::ArraySinglePrimitive) u8(static_cast<std::uint8_t>(o.elementType.primitive));
        }
        items(o);
    }

    // Held by reference, so the graph must outlive the Writer.
    const Graph& m_g;
    std::vector<std::uint8_t> m_out;
    std::unordered_set<std::int32_t> m_inline;
    std::unordered_set<std::int32_t> m_written;
    std::unordered_set<std::int32_t> m_librariesWritten;
};

}  // namespace

std::vector<std::uint8_t> writeGraph(const Graph& graph) { return Writer(graph).run(); }

}  // namespace tumblet::net::nrbf
