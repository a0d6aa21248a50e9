/*
 * Turns exchanges that carry a value into timed points of one series and hands back the stored
 * point.
 */
#include "datalog/data_log.h"

namespace kv7000 {

DataLog::DataLog(WallTime wall, LineTime line, std::size_t capacity)
    : m_wall(wall)
    , m_line(line)
    , m_series(capacity) {}

const ValuePoint* DataLog::take(const Exchange& exchange) {
    auto point = valuePoint(exchange, wallTime(measuredAt(exchange)));
    if (!point) {
        return nullptr;
    }
    m_series.add(std::move(*point));
    return &m_series.back();
}

WallTime DataLog::wallTime(LineTime time) const {
    // Also works backwards: 200 ms before m_line gives m_wall minus 200 ms.
    return m_wall + std::chrono::duration_cast<WallClock::duration>(time - m_line);
}

} // namespace kv7000
