#pragma once
// RoomServer: the online room server. Players connect over TCP and speak the room protocol
// (RoomProtocol.h): each connection gets a player number, joins or creates rooms by name up to the
// room's player limit, spawns networked copies of allowed templates, and sends transform updates of
// its own copies, which the server relays to the other players of its room. Later joiners are sent
// every copy already in the room; a player who leaves or drops has its copies removed for the
// others.
//
// Everything runs on the asio io_context given on construction (one thread), so the server keeps
// no locks: the executable runs it on its main thread, the game's embedded server on the client's
// I/O thread. Connections come from its own TCP listener, or are handed over by another listener
// (adopt(): the WebSocket port) as ByteLinks; either kind is served alike.
//
// With a room directory (useDirectory()), the server shares the rooms with other servers: a
// join of a room it does not hold claims the room, and a client asking for a room that another
// server holds is sent there (a Redirect message); the claims of its rooms are renewed by a
// heartbeat, and given up when a room empties or the server stops.
//
// Bad input costs only its sender: a malformed frame, an unknown kind, a number outside the type
// the client stores it in, a budget of messages and bytes per second overrun, bytes piling up for
// a peer that does not read or going out to none at all drop the sender; a refused request (a
// full room, a template not allowed, an update of a copy the sender does not own, a room name too
// long, more copies than the player's share of the room) is answered with a refusal; connections
// past the caps are closed at once. A drop never changes a list being walked: the connection is
// closed at once and leaves its room at the end of the turn. Each event is one line through
// Options::log (the engine's log by default), with the control characters of what peers sent
// escaped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace asio {
class io_context;
}

namespace tumblet::room {

class ByteLink;
class RoomDirectory;

class RoomServer {
public:
    /// The largest player number whose view ids (number × 1000 + 999) fit in 32 bits.
    static constexpr std::int32_t kMaxPlayerNumber = 2147483647 / 1000 - 1;

    struct Options {
        std::string host = "127.0.0.1";  ///< address to listen on (loopback by default)
        std::uint16_t port = 0;          ///< 0: the system picks one (see port())
        /// Templates a client may spawn.
        std::vector<std::string> allowedTemplates{"PlayerSp"};
        /// Largest player limit a room may ask for.
        int maxPlayersCap = 16;
        /// Per-connection budgets, token buckets that refill at these rates and hold one second's
        /// allowance (a burst within it passes); overrunning one drops the connection.
        int messagesPerSecond = 200;
        std::size_t bytesPerSecond = 64 * 1024;
        /// Bytes each read costs at least against the byte budget, so that a trickle of tiny reads
        /// (each a system call and a handler) is bounded like a flood of bytes.
        std::size_t minBytesPerRead = 256;
        /// Bytes waiting to be sent to one connection beyond which it is dropped as too slow.
        std::size_t maxPendingBytes = 1024 * 1024;
        /// A connection with bytes waiting for it and none gone out for this long is dropped as not
        /// reading (a peer whose network vanished, or a frozen game).
        std::chrono::milliseconds sendStallTimeout{15000};
        /// What one room keeps for later joiners (every copy's spawn and largest update) is bounded
        /// by this, shared equally by the room's player limit; a spawn beyond a player's share is
        /// refused. It bounds a joiner's first burst well below maxPendingBytes.
        std::size_t maxRoomStateBytes = 256 * 1024;
        /// Connections served at once, in all and from one address (0: no limit); more are closed
        /// at once.
        std::size_t maxConnections = 1000;
        std::size_t maxConnectionsPerAddress = 32;
        /// Largest player number handed out; numbers of players gone are used again after it.
        std::int32_t maxPlayerNumber = kMaxPlayerNumber;
        /// Where the one line per event goes (standard error, flushed, when empty).
        std::function<void(std::string_view)> log;
    };

    RoomServer(asio::io_context& io, Options options);
    /// Stops the server (see stop()).
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    /// Binds and starts accepting; an error (the port is taken, a bad address) leaves the server
    /// stopped. Call from the io_context's thread, or before it runs.
    std::error_code listen();
    /// The port listened on (after a successful listen()).
    std::uint16_t port() const;
    /// Closes the listener and every connection, gives up the directory's claims on this server's
    /// rooms and shuts the directory down. From the io_context's thread, or when it is not running.
    void stop();
    /// Shares rooms with other servers through `directory` from now on (without one, the default,
    /// every room is made here). Call it after listen(), since the directory advertises the ports
    /// bound, and before clients join; from the io_context's thread, or before it runs.
    void useDirectory(std::shared_ptr<RoomDirectory> directory);
    /// Serves a connection that another listener accepted (the WebSocket port) like one of its own:
    /// the same rooms, budgets and log. From the io_context's thread.
    void adopt(std::shared_ptr<ByteLink> link);

    /// Number of connected players and of rooms (tests and logs; io_context thread).
    std::size_t playerCount() const;
    std::size_t roomCount() const;

    /// The server's state (opaque; public so that its connections can name it).
    struct Impl;

private:
    std::shared_ptr<Impl> m;
};

}  // namespace tumblet::room
