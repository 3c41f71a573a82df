#pragma once
// ByteLink: one client connection of a server as the server's io_context thread sees it, whatever
// carries it (a TCP socket, a WebSocket whose binary messages carry the bytes). A link delivers
// the bytes it receives in order, one batch at a time, sends byte blocks in order, and tells its
// receiver once when it ends. Every member is called on the server's io_context thread and every
// receiver hook runs there, so a server keeps no locks whatever thread its links' I/O runs on.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tumblet::room {

class ByteLink {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    /// What a link reports to. Hooks run on the server's io_context thread; none runs after
    /// close().
    class Receiver {
    public:
        virtual ~Receiver() = default;
        /// Bytes arrived. The link receives no more until this returns; `bytes` is valid during the
        /// call only.
        virtual void linkReceived(std::span<const std::uint8_t> bytes) = 0;
        /// `n` bytes handed to send() have gone out.
        virtual void linkSent(std::size_t n) = 0;
        /// The link ended: the peer closed it or it failed (`reason` for the log).
        virtual void linkEnded(std::string_view reason) = 0;
    };

    virtual ~ByteLink() = default;
    /// The peer, "ADDRESS:PORT" (or "?" when unknown).
    virtual std::string peerName() const = 0;
    /// What carries the link, for the log: "TCP" or "WebSocket".
    virtual std::string_view carrier() const = 0;
    /// Starts receiving; `receiver` must outlive the link or close() it first.
    virtual void start(Receiver& receiver) = 0;
    /// Queues `bytes` to go out after every block queued before.
    virtual void send(Bytes bytes) = 0;
    /// Queues a copy of `bytes`, like send(); `bytes` need live only during the call. A link that
    /// keeps an output buffer of its own appends them there, with no allocation per block (the
    /// relay path); by default a shared block is made of them.
    virtual void sendCopy(std::span<const std::uint8_t> bytes) {
        send(std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
    }
    /// Ends the link: the connection is closed and no receiver hook runs after this.
    virtual void close() = 0;
};

}  // namespace tumblet::room
