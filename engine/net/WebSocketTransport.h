#pragma once
// The browser's transport (web builds only, WebSocketTransportWeb.cpp): the page's WebSocket
// (emscripten's <emscripten/websocket.h>), whose binary messages carry the same byte stream of
// frames that a TCP client sends; the servers' WebSocket ports (--ws-port) take it. There are no
// threads: every completion runs on the game's thread from the page's event loop, between two
// frames, never inside a call of the game's.
//
// The socket opens only once the frame has returned to the page, so connect() cannot wait and
// refuses (operation_would_block); startConnect() completes once the socket opened, failed
// ("Connection refused": the browser tells no more), or the timeout passed. Bytes sent while it
// opens go out when it has opened. Received messages queue until a receive takes them, cut to the
// receive's buffer (at most 4 MiB wait: more ends the stream with "No buffer space available",
// since the page's socket cannot be held back); after the server's close the queued bytes come first, then one receive of 0
// bytes, as a TCP stream ends.

#include "engine/net/Transport.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tumblet {

class WebSocketTransport final : public Transport {
public:
    WebSocketTransport();
    ~WebSocketTransport() override;
    WebSocketTransport(const WebSocketTransport&) = delete;
    WebSocketTransport& operator=(const WebSocketTransport&) = delete;

    std::error_code connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) override;
    void startConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                      ConnectHandler done) override;
    void receive(std::span<std::uint8_t> buffer, ReceiveHandler done) override;
    std::error_code send(std::span<const std::uint8_t> bytes) override;
    void close() override;
    void shutdown() override;

    struct Impl;  // public for the page's callbacks

private:
    std::unique_ptr<Impl> m;
};

}  // namespace tumblet
