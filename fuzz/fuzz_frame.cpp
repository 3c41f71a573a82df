// Receive side: the input is split into receives (the first byte of each chunk gives its length),
// appended to the receive cache and cut into frames and records as the client does. Any input ends
// in records, a wait for more bytes, or one of the codec's errors.

#include "engine/core/Log.h"
#include "game/net/codec/ByteArray.h"
#include "game/net/codec/FrameCodec.h"
#include "game/net/nrbf/Nrbf.h"

using namespace tumblet::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteList cache;
    std::size_t pos = 0;
    try {
        while (pos < size) {
            const std::size_t n = std::min<std::size_t>(1 + data[pos], size - pos - 1);
            ++pos;
            cache.append(std::span<const std::uint8_t>(data + pos, n));
            pos += n;
            while (auto body = decodeFrame(cache)) {
                SocketModle sm = decodeRecord(std::move(*body));
                (void)payloadText(sm.message);
            }
        }
    } catch (const FrameError&) {
    } catch (const EndOfDataError&) {
    } catch (const nrbf::NrbfError&) {
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tumblet::Log::setSilenced(true);
    return 0;
}
