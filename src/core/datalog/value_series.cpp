/*
 * Finds points by time with a binary search, which is right only while the points are held in
 * ascending time order; nothing here sorts or checks them.
 */
#include "datalog/value_series.h"

#include <algorithm>

namespace kv7000 {

std::size_t ValueSeries::firstFrom(WallTime time) const {
    const auto found =
        std::lower_bound(begin(), end(), time, [](const ValuePoint& point, WallTime wanted) {
            return point.time < wanted;
        });
    return static_cast<std::size_t>(found - begin());
}

const ValuePoint* ValueSeries::nearest(WallTime time) const {
    if (empty()) {
        return nullptr;
    }
    const std::size_t after = firstFrom(time);
    if (after == 0) {
        return &front();
    }
    if (after == size()) {
        return &back();
    }
    const ValuePoint& before = at(after - 1);
    const ValuePoint& next = at(after);
    // A tie goes to the earlier point: between points at 10 s and 20 s, 15 s gives the one at 10
    // s.
    return time - before.time <= next.time - time ? &before : &next;
}

} // namespace kv7000
