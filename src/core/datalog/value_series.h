#pragma once

#include "datalog/value_point.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kv7000 {

// The points of a run, in time order: a bounded list, oldest dropped first, with a count of how
// many were dropped so the operator knows the list is not the whole story.
class ValueSeries {
public:
    // An hour at 20 points a second fits with room to spare.
    static constexpr std::size_t DefaultCapacity = 100000;

    explicit ValueSeries(std::size_t capacity = DefaultCapacity)
        : m_capacity(capacity == 0 ? 1 : capacity) {}

    // Adds one after the others; returns how many of the oldest were dropped to make room (0 or 1).
    std::size_t add(ValuePoint point);

    bool empty() const { return m_points.empty(); }
    std::size_t size() const { return m_points.size(); }
    const ValuePoint& at(std::size_t index) const { return m_points.at(index); }
    const ValuePoint& front() const { return m_points.front(); }
    const ValuePoint& back() const { return m_points.back(); }
    std::uint64_t dropped() const { return m_dropped; }
    std::size_t capacity() const { return m_capacity; }

    // Index of the first point at or after `time`; size() when there is none.
    std::size_t firstFrom(WallTime time) const;
    // The point nearest to `time`; null when there is none.
    const ValuePoint* nearest(WallTime time) const;

private:
    std::size_t m_capacity;
    std::deque<ValuePoint> m_points;
    std::uint64_t m_dropped = 0;
};

} // namespace kv7000
