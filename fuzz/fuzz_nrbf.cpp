// Payload reader: any input either reads or ends in NrbfError. What reads is rewritten canonically
// and reads back to the same graph; what binds to a payload value is encoded and binds back equal.

#include "engine/core/Log.h"
#include "engine/net/codec/PayloadTypes.h"
#include "engine/net/codec/SerializeUtil.h"
#include "engine/net/nrbf/GraphJson.h"
#include "engine/net/nrbf/NrbfReader.h"
#include "engine/net/nrbf/NrbfWriter.h"

#include <cstdio>
#include <cstdlib>

using namespace tumblet::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    nrbf::ReadOptions inspector;
    inspector.allowMethodCall = true;
    try {
        const nrbf::Graph g = nrbf::readGraph(in, inspector);
        const auto json = nrbf::graphToJson(g);
        const std::vector<std::uint8_t> again = nrbf::writeGraph(g);
        const nrbf::Graph g2 = nrbf::readGraph(again, inspector);
        if (nrbf::writeGraph(g2) != again) {
            std::fputs("the canonical form is not stable\n", stderr);
            std::abort();
        }
        // The JSON form reads back to a graph that writes the same bytes.
        if (nrbf::writeGraph(nrbf::graphFromJson(nrbf::graphToJson(g2))) != again) {
            std::fputs("the JSON form loses information\n", stderr);
            std::abort();
        }
        (void)json;
    } catch (const nrbf::NrbfError&) {}
    try {
        const std::any value = SerializeUtil::decode(in);
        const std::any back = SerializeUtil::decode(SerializeUtil::encode(value));
        const PayloadTypes& types = PayloadTypes::defaults();
        if (types.toJson(back) != types.toJson(value)) {
            std::fputs("a bound payload does not round-trip\n", stderr);
            std::abort();
        }
    } catch (const nrbf::NrbfError&) {}
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tumblet::Log::setSilenced(true);
    return 0;
}
