#pragma once
// RedisRoomDirectory: the room directory of several room servers kept in one Redis. Each room a
// server holds is a key "tumblet:room:<name>" whose value is the holder's address (a JSON object
// {"host", "port", "wsPort"}) and whose time to live the holder's heartbeat renews; a claim, a
// renewal and a release are each one small script, so two servers claiming the same room at once
// cannot both get it.
//
// The directory has a thread of its own with a blocking Redis connection (hiredis) and a queue of
// requests, so that a slow or absent Redis never stalls the server's game loop: each call queues
// its request and returns at once, and its completion runs on the directory's thread. A request
// that fails (no Redis, a time-out) reports the error; the next request connects again.

#include "engine/net/room/RoomDirectory.h"

#include <chrono>
#include <memory>
#include <string>

namespace tumblet::redis {

class RedisRoomDirectory final : public room::RoomDirectory {
public:
    struct Options {
        std::string host = "127.0.0.1";  ///< the Redis server
        std::uint16_t port = 6379;
        room::ServerAddress self;        ///< what this server advertises for its rooms
        std::chrono::milliseconds timeToLive{10000};
        /// Longest a connect or a command may take before it counts as failed.
        std::chrono::milliseconds timeout{1000};
    };

    explicit RedisRoomDirectory(Options options);
    /// Shuts down (see shutdown()).
    ~RedisRoomDirectory() override;

    const room::ServerAddress& self() const override;
    std::chrono::milliseconds timeToLive() const override;
    void claim(const std::string& name, std::function<void(Claim)> done) override;
    void renew(std::vector<std::string> names,
               std::function<void(std::vector<std::pair<std::string, room::ServerAddress>> lost, std::string error)> done) override;
    void release(const std::string& name) override;
    void shutdown() override;

    /// The key of room `name`.
    static std::string keyOf(const std::string& name);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace tumblet::redis
