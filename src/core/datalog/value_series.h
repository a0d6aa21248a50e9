#pragma once

#include "datalog/value_point.h"
#include "monitor/bounded_list.h"

#include <cstddef>

namespace kv7000 {

// The points of a run, in time order: the newest ones, an hour at 20 points a second by default
// with room to spare.
class ValueSeries : public BoundedList<ValuePoint> {
public:
    using BoundedList::BoundedList;

    // Index of the first point at or after `time`; size() when there is none.
    std::size_t firstFrom(WallTime time) const;
    // The point nearest to `time`; null when there is none.
    const ValuePoint* nearest(WallTime time) const;
};

} // namespace kv7000
