#pragma once
// RedisRoomDirectory: the room directory of several room servers kept in one Redis. Each room a
// server holds is a key "tumblet:room:<name>" whose value is the holder's address (a JSON object
// {"host", "port", "wsPort"}) and whose time to live the holder's heartbeat renews; a claim, a
// renewal and a release are each one small script, so two servers claiming the same room at once
// cannot both get it.
//
// The directory has a thread of its own with a blocking Redis connection (hiredis) and a queue of
// requests, so that a slow or absent Redis never stalls the server's game loop: each call queues
// its request and returns at once, and its completion runs on the directory's thread. Every
// request has a deadline, `timeout` after it was made, which bounds its connect and its command
// together; one still waiting at its deadline (behind a stalled Redis) is answered as failed
// without being sent, and one made while 64 wait is answered as failed at once (on the caller's
// thread). A request that fails (no Redis, a time-out) reports the error, and for half a second
// the next ones fail at once rather than wait for a Redis that does not answer; then they connect
// again. A connection that turns out dead when used (Redis restarted) is replaced at once, so the
// first request after a restart is served.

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
        room::ServerAddress self;  ///< what this server advertises for its rooms
        std::chrono::milliseconds timeToLive{10000};
        /// Longest a request (its connect and its command, and its wait in the queue) may take
        /// before it counts as failed.
        std::chrono::milliseconds timeout{1000};
    };

    explicit RedisRoomDirectory(Options options);
    /// Shuts down (see shutdown()).
    ~RedisRoomDirectory() override;

    const room::ServerAddress& self() const override;
    std::chrono::milliseconds timeToLive() const override;
    void claim(const std::string& name, std::function<void(Claim)> done) override;
    void renew(
        std::vector<std::string> names,
        std::function<void(std::vector<std::pair<std::string, room::ServerAddress>> lost, std::string error)> done) override;
    void release(const std::string& name) override;
    /// Waits for the request under way (bounded by its deadline), sends the releases still queued
    /// within half a second and drops the other requests unanswered: at most 1.5 s with the
    /// default timeout.
    void shutdown() override;

    /// The key of room `name`.
    static std::string keyOf(const std::string& name);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace tumblet::redis
