/*
 * Keeps track of which server holds each room, as expiring Redis keys whose value is the holder's
 * address in JSON. Public calls only queue a job; one thread owns the connection, runs the jobs in
 * order and calls the callbacks itself. Claiming and renewing use the same script, whose reply
 * names the holder, and holderOf() turns that reply into us, another server or an error. The mutex
 * covers the queue and the stop flag, while connection state needs no lock because only that
 * thread touches it. Shutdown lets queued jobs finish before the thread ends.
 */
#include "engine/net/redis/RedisRoomDirectory.h"

#include <fmt/format.h>
#include <hiredis.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tumblet::redis {
namespace {

using Clock = std::chrono::steady_clock;

// Gets the room for ARGV[1] when nobody holds it, renews it when ARGV[1] does; returns the holder.
constexpr const char* kClaimScript =
    "local v = redis.call('GET', KEYS[1]) "
    "if not v then redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return ARGV[1] end "
    "if v == ARGV[1] then redis.call('PEXPIRE', KEYS[1], ARGV[2]) end "
    "return v";
// Deletes the key when ARGV[1] still holds it.
constexpr const char* kReleaseScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

/// After a failed connect, requests fail at once for this long instead of each waiting to connect.
constexpr auto kRetryPause = std::chrono::milliseconds(500);

struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Splits into whole seconds and leftover microseconds: 1500 ms becomes 1 s and 500000 µs.
timeval timevalOf(std::chrono::milliseconds ms) {
    return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

} // namespace

struct RedisRoomDirectory::Impl {
    explicit Impl(Options o) : options(std::move(o)) {
        // The text is the server's identity, so servers sharing a Redis need different addresses:
        // two with equal text would each take the other's rooms for their own.
        selfValue = nlohmann::json{{"host", options.self.host}, {"port", options.self.port}, {"wsPort", options.self.wsPort}}.dump();
        ttlText = std::to_string(options.timeToLive.count());
        // Started in the constructor body, when every member is already initialized, including
        // those declared after the thread that run() uses.
        thread = std::thread([this] { run(); });
    }

    Options options;
    std::string selfValue;  // this server's entry, compared byte for byte by the scripts
    std::string ttlText;

    // Shared with the callers' threads, under `mutex`.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::thread thread;

    // The directory's thread only.
    redisContext* context = nullptr;
    std::string lastError;
    // Connection attempts before this moment are refused at once; it is moved forward after a
    // failed connect.
    Clock::time_point retryAt{};

    // Once stopping is set the job is dropped and its callback is never called, so callers must
    // not wait for an answer after shutdown.
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            queue.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                // The wait ends with an empty queue only when stopping, so jobs queued before
                // shutdown still run and report.
                if (queue.empty()) break;  // stopping, and everything done
                job = std::move(queue.front());
                queue.pop_front();
            }
            // Runs without the mutex, so other threads can queue work during a slow Redis call and
            // a callback may post again. A callback must not throw: an exception leaving the
            // thread function ends the process.
            job();
        }
        disconnect();
    }

    void disconnect() {
        if (context) redisFree(context);
        context = nullptr;
    }

    /// A live connection, or null with `lastError` saying why.
    redisContext* connection() {
        // A kept connection is not probed here; if it has died, commands() finds out while reading
        // and drops it.
        if (context) return context;
        if (Clock::now() < retryAt) return nullptr;
        const timeval tv = timevalOf(options.timeout);
        context = redisConnectWithTimeout(options.host.c_str(), options.port, tv);
        // A failed connect can still return a context, which carries the error text and has to be
        // freed, so the message is built before disconnect().
        if (!context || context->err) {
            lastError = fmt::format("Redis {}:{}: {}", options.host, options.port, context ? context->errstr : "out of memory");
            disconnect();
            retryAt = Clock::now() + kRetryPause;
            return nullptr;
        }
        // The same limit then holds for each later read and write, so a silent server cannot block
        // the thread for good.
        redisSetTimeout(context, tv);
        return context;
    }

    /// Sends every command in one round trip; their replies, or an error for the whole batch.
    std::vector<Reply> commands(const std::vector<std::vector<std::string>>& batch, std::string& error) {
        std::vector<Reply> replies;
        redisContext* c = connection();
        if (!c) {
            error = lastError;
            return replies;
        }
        // Arguments go with explicit lengths, so names may hold spaces or zero bytes without
        // changing the command.
        for (const auto& args : batch) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lengths;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            // Only fills the output buffer; the first redisGetReply below sends the whole batch.
            redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data());
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            void* raw = nullptr;
            // Replies arrive in command order. One failed read discards them all, so a caller gets
            // either one reply per command or none and an error. Keeping the connection would let
            // late replies be taken for answers to the next batch.
            if (redisGetReply(c, &raw) != REDIS_OK) {
                error = fmt::format("Redis {}:{}: {}", options.host, options.port, c->errstr[0] ? c->errstr : "the connection failed");
                disconnect();  // a broken or timed-out connection is not reused
                replies.clear();
                return replies;
            }
            replies.emplace_back(static_cast<redisReply*>(raw));
        }
        return replies;
    }

    // The "1" is the number of keys: the room's key becomes KEYS[1], this server's entry ARGV[1]
    // and the lifetime in milliseconds ARGV[2].
    std::vector<std::string> claimCommand(const std::string& name) const {
        return {"EVAL", kClaimScript, "1", keyOf(name), selfValue, ttlText};
    }

    /// The holder named by a claim's reply: nullopt when it is us; an error for a reply that does
    /// not name a server.
    std::optional<room::ServerAddress> holderOf(const redisReply& r, std::string& error) const {
        // A script failure arrives as a normal reply, not as a connection error. It also returns
        // nullopt, so callers must look at the error before reading nullopt as ours.
        if (r.type == REDIS_REPLY_ERROR) {
            error = fmt::format("Redis {}:{}: {}", options.host, options.port, std::string(r.str, r.len));
            return std::nullopt;
        }
        if (r.type != REDIS_REPLY_STRING) {
            error = "Redis: an unexpected reply to a claim";
            return std::nullopt;
        }
        const std::string value(r.str, r.len);
        if (value == selfValue) return std::nullopt;
        // With exceptions off, bad JSON yields a discarded value that is not an object and fails
        // the check below.
        const nlohmann::json j = nlohmann::json::parse(value, nullptr, false);
        if (!j.is_object() || !j.contains("host") || !j["host"].is_string() || !j.contains("port") || !j["port"].is_number_unsigned() ||
            j["port"].get<unsigned>() > 65535) {
            error = fmt::format("Redis: the entry of a room names no server: {}", value.substr(0, 200));
            return std::nullopt;
        }
        room::ServerAddress a;
        a.host = j["host"].get<std::string>();
        a.port = static_cast<std::uint16_t>(j["port"].get<unsigned>());
        // The WebSocket port is optional: when it is missing or out of range, the field keeps its
        // default and the address still counts.
        if (j.contains("wsPort") && j["wsPort"].is_number_unsigned() && j["wsPort"].get<unsigned>() <= 65535)
            a.wsPort = static_cast<std::uint16_t>(j["wsPort"].get<unsigned>());
        return a;
    }
};

RedisRoomDirectory::RedisRoomDirectory(Options options) : m(std::make_unique<Impl>(std::move(options))) {}

// Queued jobs hold a bare pointer to Impl, so the thread must be joined before Impl is destroyed.
RedisRoomDirectory::~RedisRoomDirectory() { shutdown(); }

std::string RedisRoomDirectory::keyOf(const std::string& name) { return "tumblet:room:" + name; }

const room::ServerAddress& RedisRoomDirectory::self() const { return m->options.self; }

std::chrono::milliseconds RedisRoomDirectory::timeToLive() const { return m->options.timeToLive; }

// Ends in one of three ways: an error, another server as holder, or ours. The callback runs on the
// directory's thread and holds up later jobs until it returns.
void RedisRoomDirectory::claim(const std::string& name, std::function<void(Claim)> done) {
    m->post([impl = m.get(), name, done = std::move(done)] {
        Claim result;
        auto replies = impl->commands({impl->claimCommand(name)}, result.error);
        if (result.error.empty()) {
            result.holder = impl->holderOf(*replies.front(), result.error);
            result.ours = result.error.empty() && !result.holder;
        }
        if (!result.error.empty()) result.holder.reset();
        done(std::move(result));
    });
}

// Reuses the claim script, so an entry that has expired meanwhile is taken again rather than
// reported lost; only names now held by another server come back.
void RedisRoomDirectory::renew(std::vector<std::string> names,
                               std::function<void(std::vector<std::pair<std::string, room::ServerAddress>>, std::string)> done) {
    m->post([impl = m.get(), names = std::move(names), done = std::move(done)] {
        std::vector<std::vector<std::string>> batch;
        for (const std::string& name : names) batch.push_back(impl->claimCommand(name));
        std::string error;
        auto replies = impl->commands(batch, error);
        std::vector<std::pair<std::string, room::ServerAddress>> lost;
        // Replies match names by index. After a connection failure there are none, so an empty
        // lost list proves nothing unless the error is empty too. One bad reply does not stop the
        // rest, and the first error is the one reported.
        for (std::size_t i = 0; i < replies.size(); ++i) {
            std::string itsError;
            if (auto holder = impl->holderOf(*replies[i], itsError)) lost.emplace_back(names[i], *holder);
            if (!itsError.empty() && error.empty()) error = itsError;
        }
        done(std::move(lost), std::move(error));
    });
}

// Deletes the entry only while it still holds our value, so a late release cannot remove a room
// another server has since claimed.
void RedisRoomDirectory::release(const std::string& name) {
    m->post([impl = m.get(), name] {
        std::string ignored;  // an entry not deleted expires with its time to live
        impl->commands({{"EVAL", kReleaseScript, "1", keyOf(name), impl->selfValue}}, ignored);
    });
}

// Must not be called from a callback: those run on the thread being joined, which cannot wait for
// itself. A later call, such as the destructor's, returns at once.
void RedisRoomDirectory::shutdown() {
    {
        std::lock_guard lock(m->mutex);
        if (m->stopping) return;
        m->stopping = true;
    }
    m->wake.notify_one();
    m->thread.join();
}

} // namespace tumblet::redis
