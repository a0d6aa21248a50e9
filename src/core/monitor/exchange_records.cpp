/*
 * Appends exchanges up to a capacity, dropping the oldest to make room when full, and counts the
 * drops until clear() empties the list and resets the count.
 */
#include "monitor/exchange_records.h"

#include <utility>

namespace kv7000 {

std::size_t ExchangeRecords::add(Exchange exchange) {
    std::size_t dropped = 0;
    if (m_records.size() == m_capacity) {
        dropOldest();
        dropped = 1;
    }
    m_records.push_back(std::move(exchange));
    return dropped;
}

void ExchangeRecords::dropOldest() {
    if (!m_records.empty()) {
        m_records.pop_front();
        ++m_dropped;
    }
}

void ExchangeRecords::clear() {
    m_records.clear();
    m_dropped = 0;
}

} // namespace kv7000
