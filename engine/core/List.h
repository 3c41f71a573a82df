#pragma once
// A checked list: like std::vector, but an index outside the list throws IndexOutOfRangeError (one
// log line through the dispatcher) instead of reaching undefined behaviour. As a scene-file field it
// reads and dumps like a vector (engine/reflect/FieldTraits.h).

#include "engine/core/Errors.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tumblet {

template <typename T>
class List {
public:
    using value_type = T;

    List() = default;
    List(std::initializer_list<T> items) : m_items(items) {}
    explicit List(std::vector<T> items) : m_items(std::move(items)) {}

    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    T& operator[](int i) {
        check(i);
        return m_items[static_cast<std::size_t>(i)];
    }
    const T& operator[](int i) const {
        check(i);
        return m_items[static_cast<std::size_t>(i)];
    }
    void add(T item) { m_items.push_back(std::move(item)); }
    /// Removes the first item equal to `item`; false when there is none.
    template <typename U>
    bool remove(const U& item) {
        auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end()) return false;
        m_items.erase(it);
        return true;
    }
    void removeAt(int i) {
        check(i);
        m_items.erase(m_items.begin() + i);
    }
    template <typename U>
    bool contains(const U& item) const {
        return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
    }
    void clear() { m_items.clear(); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    std::vector<T>& items() { return m_items; }
    const std::vector<T>& items() const { return m_items; }

private:
    void check(int i) const {
        if (i < 0 || i >= count())
            throw IndexOutOfRangeError("index " + std::to_string(i) + " outside a list of " + std::to_string(count()));
    }
    std::vector<T> m_items;
};

}  // namespace tumblet
