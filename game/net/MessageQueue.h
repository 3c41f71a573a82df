#pragma once
// Records received and waiting for dispatch, oldest first, behind one lock: the receive side
// appends, the game loop takes. Every access holds the lock, so no record is lost or taken twice.
//
// The queue is bounded: when an append leaves `capacity()` records or more, the receive side is
// told to stop reading (pushAll returns false and the queue is marked paused), and the game loop's
// take that brings it down to half the capacity calls the resume handler (outside the lock), which
// starts reading again. Records are never dropped; a sender the game does not keep up with is held
// back by the connection itself.

#include "engine/net/codec/SocketModle.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tumblet::net {

class MessageQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;

    explicit MessageQueue(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

    /// Runs on the taking thread when a paused queue has room again. Set before records arrive.
    void setResume(std::function<void()> resume) {
        std::lock_guard lock(m_mutex);
        m_resume = std::move(resume);
    }

    /// Appends one record; false when the queue is now full (the receive side should pause).
    bool push(SocketModle record) {
        std::lock_guard lock(m_mutex);
        m_records.push_back(std::move(record));
        return stillOpen();
    }
    /// Appends every record of `records` in order under one lock, and empties it; false when the
    /// queue is now full (it is then marked paused, and the resume handler runs once it has room).
    bool pushAll(std::vector<SocketModle>& records) {
        std::lock_guard lock(m_mutex);
        for (SocketModle& r : records) m_records.push_back(std::move(r));
        records.clear();
        return stillOpen();
    }
    /// Removes and returns the oldest record; nullopt when there is none.
    std::optional<SocketModle> takeFirst() {
        std::function<void()> resume;
        std::optional<SocketModle> r;
        {
            std::lock_guard lock(m_mutex);
            if (m_records.empty()) return std::nullopt;
            r.emplace(std::move(m_records.front()));
            m_records.pop_front();
            if (m_paused && m_records.size() <= m_capacity / 2) {
                m_paused = false;
                resume = m_resume;
            }
        }
        if (resume) resume();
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
    std::size_t capacity() const { return m_capacity; }
    /// Whether the receive side has been told to wait for room.
    bool paused() const {
        std::lock_guard lock(m_mutex);
        return m_paused;
    }
    void clear() {
        std::function<void()> resume;
        {
            std::lock_guard lock(m_mutex);
            m_records.clear();
            if (m_paused) resume = m_resume;
            m_paused = false;
        }
        if (resume) resume();
    }

private:
    // Under the lock: marks the queue paused when it is full.
    bool stillOpen() {
        if (m_records.size() < m_capacity) return true;
        m_paused = true;
        return false;
    }

    mutable std::mutex m_mutex;
    std::deque<SocketModle> m_records;
    std::size_t m_capacity;
    bool m_paused = false;
    std::function<void()> m_resume;
};

}  // namespace tumblet::net
