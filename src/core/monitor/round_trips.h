#pragma once

#include "monitor/line_time.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kv7000 {

struct RoundTripSummary {
    LineDuration min{};
    LineDuration median{};
    LineDuration max{};
};

// Round trips of answered exchanges: min and max of all, median of the latest ones, so that its
// memory stays flat however long the tool polls.
class RoundTrips {
public:
    static constexpr std::size_t MedianWindow = 1000;

    void add(LineDuration roundTrip);
    std::optional<RoundTripSummary> summary() const;

private:
    std::vector<LineDuration> m_latest;
    // The summary since the last add, and the room its median is found in: the status shows it
    // after every exchange and every handler.
    mutable std::optional<RoundTripSummary> m_summary;
    mutable std::vector<LineDuration> m_sorted;
    std::size_t m_oldest = 0;
    LineDuration m_min{};
    LineDuration m_max{};
};

} // namespace kv7000
