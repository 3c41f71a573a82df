#pragma once
// Writes a Graph as a binary object stream, record by record, in the canonical form: libraries
// right before the first record that needs them, inline objects where their value says so, runs
// of null array items folded into one null-run record, MessageEnd last.

#include "engine/net/nrbf/Nrbf.h"

#include <cstdint>
#include <vector>

namespace tumblet::net::nrbf {

/// Throws NrbfError when the graph is inconsistent (an inline reference to no object, an object
/// written inline twice, a class without metadata, a Char that is a lone surrogate).
std::vector<std::uint8_t> writeGraph(const Graph& graph);

/// Appends the 7-bit-encoded length and the bytes of `s`.
void appendLengthPrefixed(std::vector<std::uint8_t>& out, std::string_view s);

}  // namespace tumblet::net::nrbf
