#pragma once
// RoomDirectory: where rooms live when several room servers share the work. A room lives on one
// server: a server that is asked for a room it does not hold claims it in the directory, and
// either gets it (and makes the room) or learns which server holds it (and sends the client
// there). The holder renews its claims by heartbeat; a claim not renewed within the directory's
// time to live expires, so the rooms of a server that died can be made afresh elsewhere.
//
// The directory's calls may block on the network, so a directory does its work off the server's
// thread: every call returns at once, and its completion runs on a thread of the directory's. The
// room server hands completions back to its own io_context.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tumblet::room {

/// Where a room server can be reached, as the directory advertises it.
struct ServerAddress {
    std::string host;
    std::uint16_t port = 0;    ///< the TCP port
    std::uint16_t wsPort = 0;  ///< the WebSocket port (0: none)
    bool operator==(const ServerAddress&) const = default;
};

class RoomDirectory {
public:
    /// The outcome of a claim: the room is ours, another server holds it, or the directory failed.
    struct Claim {
        bool ours = false;
        std::optional<ServerAddress> holder;  ///< set when another server holds the room
        std::string error;                    ///< set when the directory could not be asked
    };

    virtual ~RoomDirectory() = default;
    /// This server's address, which the directory records for the rooms it holds.
    virtual const ServerAddress& self() const = 0;
    /// How long a claim lasts without renewal; the server renews a few times within it.
    virtual std::chrono::milliseconds timeToLive() const = 0;
    /// Claims room `name` for this server unless another server holds it (a claim of ours is
    /// renewed). `done` runs on the directory's thread.
    virtual void claim(const std::string& name, std::function<void(Claim)> done) = 0;
    /// Renews this server's claims on `names` (the heartbeat). `done` gets, for each room now held
    /// by another server, its name and holder (and an error when the directory could not be asked).
    virtual void renew(std::vector<std::string> names,
                       std::function<void(std::vector<std::pair<std::string, ServerAddress>> lost, std::string error)> done) = 0;
    /// Gives up this server's claim on `name` (its last player went), when it is still ours.
    virtual void release(const std::string& name) = 0;
    /// Sends the releases queued (within a bounded time) and stops; requests not done by then are
    /// dropped unanswered, and no completion runs after this returns. Later calls do nothing.
    virtual void shutdown() = 0;
};

}  // namespace tumblet::room
