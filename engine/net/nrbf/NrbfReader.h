#pragma once
// Reads one binary object graph, from its header record to MessageEnd, into a Graph.
//
// Nothing read from the input is trusted: every length, count and id is checked against the bytes
// that remain and the records seen so far, so a malformed stream ends in an NrbfError naming the
// byte offset and what was expected there, never in a crash, a hang or an allocation larger than
// the input justifies.

#include "engine/net/nrbf/Nrbf.h"

#include <cstdint>
#include <span>

namespace tumblet::net::nrbf {

struct ReadOptions {
    /// Accept a leading remoting method call record (the inspector does; payloads do not).
    bool allowMethodCall = false;
    /// How deeply records may be written inside one another (inline class records).
    int maxDepth = 64;
    /// Array slots a stream may declare in total: slotsBase + slotsPerByte × input size. Null runs
    /// make slots cheap on the wire, so this is what bounds the memory of a small hostile input.
    std::int64_t slotsBase = 4096;
    std::int64_t slotsPerByte = 16;
};

/// Reads the whole of `bytes` as one stream. Throws NrbfError.
Graph readGraph(std::span<const std::uint8_t> bytes, const ReadOptions& options = {});

}  // namespace tumblet::net::nrbf
