#pragma once

#include "datalog/value_series.h"
#include "monitor/exchange.h"

namespace kv7000 {

// The values the sensor sent, as the line carried them: every decoded register read becomes a
// point of a bounded series, stamped with the wall-clock time at which the sensor gave it.
class DataLog {
public:
    // `wall` and `line` are one moment on the wall clock and on the line's clock. Points are timed
    // on the line's clock from there, so they keep their order whatever the wall clock does.
    DataLog(WallTime wall, LineTime line, std::size_t capacity = ValueSeries::DefaultCapacity);

    // Adds the point the exchange carries and returns it; null when it carries none.
    const ValuePoint* take(const Exchange& exchange);

    const ValueSeries& series() const { return m_series; }

private:
    WallTime wallTime(LineTime time) const;

    WallTime m_wall;
    LineTime m_line;
    ValueSeries m_series;
};

} // namespace kv7000
