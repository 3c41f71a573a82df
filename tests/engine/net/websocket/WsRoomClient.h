#pragma once
// A blocking room client over WebSocket for tests (Boost.Beast in WsRoomClient.cpp, kept out of
// this header because Boost.Asio and the standalone asio cannot share a source file). Frames go out
// as binary messages; sendMessage() sends any bytes as one message, text() one text message.

#include "tests/engine/net/room/BlockingRoomClient.h"

#include <cstdint>
#include <memory>

namespace tumblet::test {

class WsRoomClient : public BlockingRoomClient {
public:
    /// Connects to 127.0.0.1:port and does the WebSocket handshake (path "/"); `welcomed` false
    /// skips waiting for the server's welcome (a server that does not speak the room protocol).
    explicit WsRoomClient(std::uint16_t port, bool welcomed = true);
    ~WsRoomClient() override;

    /// Sends `bytes` as one binary message.
    void sendBytes(const std::vector<std::uint8_t>& bytes) override;
    /// Sends one text message.
    void text(const std::string& message);
    void close() override;
    /// The next frame's body as raw bytes (for a server that is not a room server), or nullopt.
    std::optional<std::vector<std::uint8_t>> nextBody(std::chrono::milliseconds timeout = 3000ms);

protected:
    bool readMore(std::chrono::milliseconds timeout) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    net::ByteList m_raw;  // nextBody()'s own cache
};

}  // namespace tumblet::test
