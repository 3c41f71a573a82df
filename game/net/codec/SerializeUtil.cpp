/*
 * Converts message payloads between std::any values and NRBF bytes; encoding builds an object
 * graph and writes it, decoding reads a graph and binds its root, both with the same default
 * payload types.
 */
#include "game/net/codec/SerializeUtil.h"

#include "game/net/codec/PayloadTypes.h"
#include "game/net/nrbf/NrbfReader.h"
#include "game/net/nrbf/NrbfWriter.h"

namespace tumblet::net {

std::vector<std::uint8_t> SerializeUtil::encode(const std::any& value) {
    GraphBuilder builder(PayloadTypes::defaults());
    return nrbf::writeGraph(builder.build(value));
}

std::any SerializeUtil::decode(std::span<const std::uint8_t> value) {
    const nrbf::Graph graph = nrbf::readGraph(value);
    Binder binder(graph, PayloadTypes::defaults());
    return binder.bindRoot();
}

} // namespace tumblet::net
