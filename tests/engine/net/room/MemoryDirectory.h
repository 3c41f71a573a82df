#pragma once
// Test helper: a room directory kept in memory and shared by the servers of one test (each server
// has its own MemoryDirectory on the same Shared table). Claims are answered at once, on the
// caller's thread; entries do not expire. `failing` makes every claim fail, as with no Redis.

#include "engine/net/room/RoomDirectory.h"

#include <map>
#include <memory>
#include <mutex>

namespace tumblet::test {

class MemoryDirectory final : public room::RoomDirectory {
public:
    struct Shared {
        std::mutex mutex;
        std::map<std::string, room::ServerAddress> rooms;
        bool failing = false;
        room::ServerAddress holder(const std::string& name) {
            std::lock_guard lock(mutex);
            return rooms.count(name) ? rooms[name] : room::ServerAddress{};
        }
    };

    MemoryDirectory(std::shared_ptr<Shared> shared, room::ServerAddress self)
        : m_shared(std::move(shared)), m_self(std::move(self)) {}

    const room::ServerAddress& self() const override { return m_self; }
    std::chrono::milliseconds timeToLive() const override { return std::chrono::milliseconds(300); }
    void claim(const std::string& name, std::function<void(Claim)> done) override {
        Claim c;
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->failing) {
                c.error = "no directory";
            } else {
                auto [it, added] = m_shared->rooms.try_emplace(name, m_self);
                c.ours = it->second == m_self;
                if (!c.ours) c.holder = it->second;
            }
        }
        done(std::move(c));
    }
    void renew(std::vector<std::string> names,
               std::function<void(std::vector<std::pair<std::string, room::ServerAddress>>, std::string)> done) override {
        std::vector<std::pair<std::string, room::ServerAddress>> lost;
        {
            std::lock_guard lock(m_shared->mutex);
            for (const auto& name : names) {
                auto [it, added] = m_shared->rooms.try_emplace(name, m_self);
                if (!(it->second == m_self)) lost.emplace_back(name, it->second);
            }
        }
        done(std::move(lost), {});
    }
    void release(const std::string& name) override {
        std::lock_guard lock(m_shared->mutex);
        if (auto it = m_shared->rooms.find(name); it != m_shared->rooms.end() && it->second == m_self) m_shared->rooms.erase(it);
    }
    void shutdown() override {}

private:
    std::shared_ptr<Shared> m_shared;
    room::ServerAddress m_self;
};

}  // namespace tumblet::test
