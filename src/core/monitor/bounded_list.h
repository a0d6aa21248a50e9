#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace kv7000 {

// A bounded list, oldest dropped first, with a count of how many were dropped so the operator
// knows the list is not the whole story.
template <typename Item> class BoundedList {
public:
    static constexpr std::size_t DefaultCapacity = 100000;

    explicit BoundedList(std::size_t capacity = DefaultCapacity)
        : m_capacity(capacity == 0 ? 1 : capacity) {}

    // Adds one after the others; returns how many of the oldest were dropped to make room (0 or 1).
    std::size_t add(Item item) {
        std::size_t dropped = 0;
        if (m_items.size() == m_capacity) {
            dropOldest();
            dropped = 1;
        }
        m_items.push_back(std::move(item));
        return dropped;
    }
    // Drops the oldest, counting it as dropped; nothing when empty.
    void dropOldest() {
        if (!m_items.empty()) {
            m_items.pop_front();
            ++m_dropped;
        }
    }
    void clear() {
        m_items.clear();
        m_dropped = 0;
    }

    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }
    const Item& at(std::size_t index) const { return m_items.at(index); }
    const Item& front() const { return m_items.front(); }
    const Item& back() const { return m_items.back(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    std::uint64_t dropped() const { return m_dropped; }
    std::size_t capacity() const { return m_capacity; }

private:
    std::size_t m_capacity;
    std::deque<Item> m_items;
    std::uint64_t m_dropped = 0;
};

} // namespace kv7000
