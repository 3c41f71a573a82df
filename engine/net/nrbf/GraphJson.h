#pragma once
// The JSON form of a Graph, as the payload inspector prints it and reads it back: header, root id,
// libraries, every object in stream order with its members or items, and the record summaries.

#include "engine/net/nrbf/Nrbf.h"

#include <nlohmann/json.hpp>

namespace tumblet::net::nrbf {

nlohmann::ordered_json graphToJson(const Graph& graph);
/// Builds a Graph from its JSON form (the "records" summaries are ignored: the writer derives the
/// records itself). Throws NrbfError naming the object and field at fault.
Graph graphFromJson(const nlohmann::ordered_json& json);

/// The JSON form of one primitive value (Int64 and UInt64 as decimal strings, Single as the
/// shortest decimal that reads back to the same 32-bit value, Char as a one-character string).
nlohmann::ordered_json primitiveToJson(const Primitive& p);
Primitive primitiveFromJson(PrimitiveType type, const nlohmann::ordered_json& json);

}  // namespace tumblet::net::nrbf
