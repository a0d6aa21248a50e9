#pragma once

#include "monitor/exchange.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kv7000 {

// The last exchanges, for the traffic window: a bounded list, oldest dropped first, with a count
// of how many were dropped so the operator knows the list is not the whole story.
class ExchangeRecords {
public:
    static constexpr std::size_t DefaultCapacity = 100000;

    explicit ExchangeRecords(std::size_t capacity = DefaultCapacity)
        : m_capacity(capacity == 0 ? 1 : capacity) {}

    // Adds one; returns how many of the oldest were dropped to make room (0 or 1).
    std::size_t add(Exchange exchange);
    // Drops the oldest, counting it as dropped; nothing when empty.
    void dropOldest();
    void clear();

    std::size_t size() const { return m_records.size(); }
    const Exchange& at(std::size_t index) const { return m_records.at(index); }
    std::uint64_t dropped() const { return m_dropped; }
    std::size_t capacity() const { return m_capacity; }

private:
    std::size_t m_capacity;
    std::deque<Exchange> m_records;
    std::uint64_t m_dropped = 0;
};

} // namespace kv7000
