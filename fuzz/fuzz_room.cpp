// The room protocol's message reader, as the game's client meets a server's bytes: the input is
// split into receives (the first byte of each chunk gives its length), appended to the receive
// cache, cut into frames of the room's allowed lengths and read as room messages. Any input ends in
// messages, a wait for more bytes, or a ProtocolError / FrameError; a message read back from the
// frame made of it must be the same message.

#include "engine/core/Log.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/room/RoomProtocol.h"
#include "fuzz/ReceiveChunks.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tumblet;

namespace {

void same(const room::Message& a, const room::Message& b) {
    const bool floatsSame =
        a.floats.size() == b.floats.size() &&
        (a.floats.empty() || std::memcmp(a.floats.data(), b.floats.data(), a.floats.size() * sizeof(float)) == 0);
    if (a.kind != b.kind || a.are != b.are || a.command != b.command || a.fields != b.fields || !floatsSame) {
        std::fputs("a room message read back from its own frame differs\n", stderr);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    net::ByteList cache;
    try {
        fuzz::forEachReceive(data, size, cache, [](net::ByteList& received) {
            while (received.size() >= 4) {
                std::int32_t length = 0;
                std::memcpy(&length, received.data(), 4);
                if (length < 9 || length > room::kMaxBody) return false;  // the client drops the server
                auto body = net::decodeFrame(received);
                if (!body) break;
                const room::Message m = room::parse(*body);
                // Kinds with fields or floats frame again the same way.
                if (m.fields.is_object() || !m.floats.empty()) {
                    const std::vector<std::uint8_t> again = m.floats.empty() ? room::frame(m.kind, m.are, m.command, m.fields)
                                                                             : room::frame(m.kind, m.are, m.command, m.floats);
                    same(m, room::parse(std::span<const std::uint8_t>(again).subspan(4)));
                }
            }
            return true;
        });
    } catch (const room::ProtocolError&) {
    } catch (const net::FrameError&) {}
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::setSilenced(true);
    return 0;
}
