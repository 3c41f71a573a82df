/*
 * Goes through an nrbf::Graph both ways: value to graph to bytes, and bytes to graph to value.
 */
#include "engine/net/codec/SerializeUtil.h"

#include "engine/net/codec/PayloadTypes.h"
#include "engine/net/nrbf/NrbfReader.h"
#include "engine/net/nrbf/NrbfWriter.h"

namespace tumblet::net {

std::vector<std::uint8_t> SerializeUtil::encode(const std::any& value) {
    GraphBuilder builder(PayloadTypes::defaults());
    return nrbf::writeGraph(builder.build(value));
}

std::any SerializeUtil::decode(std::span<const std::uint8_t> value) {
    // The Binder keeps only a reference to the graph, so the graph must outlive it.
    const nrbf::Graph graph = nrbf::readGraph(value);
    Binder binder(graph, PayloadTypes::defaults());
    return binder.bindRoot();
}

}  // namespace tumblet::net
