#include "datalog/value_series.h"

#include <algorithm>
#include <utility>

namespace kv7000 {

std::size_t ValueSeries::add(ValuePoint point) {
    std::size_t dropped = 0;
    if (m_points.size() == m_capacity) {
        m_points.pop_front();
        ++m_dropped;
        dropped = 1;
    }
    m_points.push_back(std::move(point));
    return dropped;
}

std::size_t ValueSeries::firstFrom(WallTime time) const {
    const auto found = std::lower_bound(
        m_points.begin(), m_points.end(), time,
        [](const ValuePoint& point, WallTime wanted) { return point.time < wanted; });
    return static_cast<std::size_t>(found - m_points.begin());
}

const ValuePoint* ValueSeries::nearest(WallTime time) const {
    if (m_points.empty()) {
        return nullptr;
    }
    const std::size_t after = firstFrom(time);
    if (after == 0) {
        return &m_points.front();
    }
    if (after == m_points.size()) {
        return &m_points.back();
    }
    const ValuePoint& before = m_points[after - 1];
    const ValuePoint& next = m_points[after];
    return time - before.time <= next.time - time ? &before : &next;
}

} // namespace kv7000
