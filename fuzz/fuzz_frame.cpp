// Receive side: the input is split into receives (the first byte of each chunk gives its length),
// appended to the receive cache and cut into frames and records as the client does. Any input ends
// in records, a wait for more bytes, or one of the codec's errors; the client's one-step cutting
// (decodeNextRecord) must agree with decodeFrame followed by decodeRecord.

#include "engine/core/Log.h"
#include "engine/net/codec/ByteArray.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/codec/PayloadTypes.h"
#include "engine/net/nrbf/Nrbf.h"
#include "fuzz/ReceiveChunks.h"

#include <cstdio>
#include <cstdlib>

using namespace tumblet::net;

namespace {

// Cuts the input one way; returns the records' log texts, or "error" at the first fault.
template <typename Cut>
std::vector<std::string> run(const std::uint8_t* data, std::size_t size, Cut cut) {
    ByteList cache;
    std::vector<std::string> out;
    try {
        tumblet::fuzz::forEachReceive(data, size, cache, [&](ByteList& c) {
            while (std::optional<SocketModle> sm = cut(c))
                out.push_back(std::to_string(sm->type) + "/" + std::to_string(sm->are) + "/" + std::to_string(sm->command) + "/" +
                              payloadText(sm->message));
            return true;
        });
    } catch (const FrameError&) { out.push_back("error"); } catch (const EndOfDataError&) {
        out.push_back("error");
    } catch (const nrbf::NrbfError&) { out.push_back("error"); }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto twoStep = run(data, size, [](ByteList& c) -> std::optional<SocketModle> {
        auto body = decodeFrame(c);
        if (!body) return std::nullopt;
        return decodeRecord(std::move(*body));
    });
    const auto oneStep = run(data, size, [](ByteList& c) { return decodeNextRecord(c); });
    if (twoStep != oneStep) {
        std::fputs("decodeNextRecord disagrees with decodeFrame + decodeRecord\n", stderr);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tumblet::Log::setSilenced(true);
    return 0;
}
