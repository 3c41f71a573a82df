#pragma once
// Records received and waiting for dispatch, oldest first, behind one lock: the receive side
// appends, the game loop takes. Every access holds the lock, so no record is lost or taken twice.

#include "engine/net/codec/SocketModle.h"

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace tumblet::net {

class MessageQueue {
public:
    void push(SocketModle record) {
        std::lock_guard lock(m_mutex);
        m_records.push_back(std::move(record));
    }
    /// Appends every record of `records` in order under one lock, and empties it.
    void pushAll(std::vector<SocketModle>& records) {
        if (records.empty()) return;
        std::lock_guard lock(m_mutex);
        for (SocketModle& r : records) m_records.push_back(std::move(r));
        records.clear();
    }
    /// Removes and returns the oldest record; nullopt when there is none.
    std::optional<SocketModle> takeFirst() {
        std::lock_guard lock(m_mutex);
        if (m_records.empty()) return std::nullopt;
        std::optional<SocketModle> r(std::move(m_records.front()));
        m_records.pop_front();
        return r;
    }
    /// Takes records oldest first and hands each to `handle` (outside the lock) until none is
    /// left, including records appended meanwhile. Returns how many were handled.
    template <typename Handle>
    std::size_t drain(Handle&& handle) {
        std::size_t n = 0;
        while (std::optional<SocketModle> r = takeFirst()) {
            handle(std::move(*r));
            ++n;
        }
        return n;
    }
    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_records.size();
    }
    bool empty() const { return size() == 0; }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_records.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<SocketModle> m_records;
};

} // namespace tumblet::net
