#pragma once
// The table of payload types: which classes of a received object graph may be materialised, as
// which C++ types, and how each C++ type is written back and shown in the log.
//
// Binding looks a graph's root up by its wire name (class name, "System.String", or the element
// type name plus "[]" for arrays); a name that is not in the table fails like a malformed payload,
// so a payload can never make the app build an object the app did not ask for. Register extra
// types at start-up, before the message client runs: the table is read from the client's I/O
// thread without a lock.

#include "engine/net/codec/Payload.h"
#include "engine/net/nrbf/Nrbf.h"

#include <nlohmann/json.hpp>

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tumblet::net {

class Binder;
class GraphBuilder;

class PayloadTypes {
public:
    struct Entry {
        std::string wireName;  ///< class name, "System.String", or "<element>[]" for arrays
        std::type_index type = typeid(void);
        /// Materialises the object (already known to have wireName) as a value of `type`.
        std::function<std::any(Binder&, const nrbf::Object&)> bind;
        /// Writes the value as the object `id` (its record and any records it needs).
        std::function<void(GraphBuilder&, std::int32_t id, const std::any&)> write;
        /// The value as JSON, for the log.
        std::function<nlohmann::json(const PayloadTypes&, const std::any&)> json;
        /// Boxed primitives are written typed (no record of their own) inside object arrays.
        std::optional<nrbf::PrimitiveType> boxed;
    };

    /// Adds or replaces an entry (by wire name and by C++ type).
    void add(Entry entry);
    const Entry* byWireName(std::string_view name) const;
    const Entry* byType(std::type_index type) const;

    /// The app's table: every type listed in Payload.h.
    static PayloadTypes& defaults();

    /// The value as one line of JSON (none is null); throws NrbfError for an unregistered type.
    nlohmann::json toJson(const std::any& value) const;

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byName;
    std::unordered_map<std::type_index, std::size_t> m_byType;
};

/// Turns a Graph into a payload value through a PayloadTypes table. Shared objects are copied into
/// each place that refers to them; cycles and graphs that would copy more values than the input
/// justifies are refused.
class Binder {
public:
    Binder(const nrbf::Graph& graph, const PayloadTypes& types);

    std::any bindRoot();
    /// The object `id`, materialised through its table entry.
    std::any bindObject(std::int32_t id);
    /// A member or item: none for null, the boxed value for a typed primitive, else the object.
    std::any bindValue(const nrbf::Value& v);

    const nrbf::Graph& graph() const { return m_graph; }
    const nrbf::Object& object(std::int32_t id) const;
    /// The string a value refers to; throws for null or a non-string.
    const std::string& string(const nrbf::Value& v, std::string_view what) const;
    /// Checks that a class has exactly these members, in this order, with these binary types.
    void expectMembers(const nrbf::Object& o, std::initializer_list<std::pair<std::string_view, nrbf::BinaryType>> members) const;
    /// Member i as a primitive of type t.
    const nrbf::Primitive& primitive(const nrbf::Object& o, std::size_t i, nrbf::PrimitiveType t) const;
    /// Counts n more materialised values against the budget.
    void charge(std::int64_t n);

    /// The wire name under which an object is looked up in the table.
    static std::string wireNameOf(const nrbf::Object& o);

private:
    const nrbf::Graph& m_graph;
    const PayloadTypes& m_types;
    std::vector<std::int32_t> m_active;  // objects being bound (cycle check)
    std::int64_t m_budget;
};

/// Builds a Graph from a payload value in the canonical form: the root gets id 1, ids go up in the
/// order objects are first met (libraries included), strings are written inline, other objects by
/// reference and then in the order they were referenced, the second instance of a class reuses the
/// first one's metadata.
class GraphBuilder {
public:
    explicit GraphBuilder(const PayloadTypes& types);

    nrbf::Graph build(const std::any& root);

    std::int32_t newId() { return m_nextId++; }
    /// The id of the library, written before the first record that needs it.
    std::int32_t library(const std::string& name);
    /// An inline string object, as a value.
    nrbf::Value inlineString(const std::string& s);
    /// A reference to a new object holding `value`, written later (first referenced, first written).
    nrbf::Value reference(const std::any& value);
    /// A value in a slot of declared type Object: null, typed primitive, inline string or reference.
    nrbf::Value objectValue(const std::any& value);

    /// Adds a class object `id` with the members' names and types; the second and later instances
    /// of the same class become ClassWithId records. Returns the object's index for filling values.
    std::size_t addClass(std::int32_t id, const std::string& name, std::optional<std::string> library,
                         std::vector<std::pair<std::string, nrbf::BinaryType>> members, std::vector<nrbf::TypeInfo> infos);
    /// Adds an object; returns its index.
    std::size_t add(nrbf::Object o) { return m_graph.add(std::move(o)); }
    nrbf::Object& at(std::size_t index) { return m_graph.objects[index]; }

private:
    void writeObject(std::int32_t id, const std::any& value);

    const PayloadTypes& m_types;
    nrbf::Graph m_graph;
    std::int32_t m_nextId = 1;
    std::vector<std::pair<std::int32_t, std::any>> m_queue;
    std::size_t m_queueHead = 0;
    std::unordered_map<std::string, std::int32_t> m_libraries;
    std::unordered_map<std::string, std::pair<std::int32_t, std::shared_ptr<const nrbf::ClassMeta>>> m_classes;
};

/// The assembly-qualified name of a system type ("System.Int32, mscorlib, Version=4.0.0.0, ...").
std::string systemQualified(std::string_view typeName);
/// "System.Collections.Generic.List`1[[<qualified element>]]".
std::string listWireName(std::string_view qualifiedElement);

}  // namespace tumblet::net
