/*
 * Keeps running extremes over every sample and a bounded window of the latest for the median,
 * which is worked out on request and cached until the next add.
 */
#include "monitor/round_trips.h"

#include <algorithm>

namespace kv7000 {

void RoundTrips::add(LineDuration roundTrip) {
    m_summary.reset();
    if (m_latest.empty()) {
        m_min = roundTrip;
        m_max = roundTrip;
    }
    m_min = std::min(m_min, roundTrip);
    m_max = std::max(m_max, roundTrip);
    if (m_latest.size() < MedianWindow) {
        m_latest.push_back(roundTrip);
        return;
    }
    // The window is full: overwrite its oldest slot, the index going from 999 back to 0.
    m_latest[m_oldest] = roundTrip;
    m_oldest = (m_oldest + 1) % MedianWindow;
}

std::optional<RoundTripSummary> RoundTrips::summary() const {
    if (m_latest.empty() || m_summary) {
        return m_summary;
    }
    auto& sorted = m_sorted;
    sorted.assign(m_latest.begin(), m_latest.end());
    const auto upper = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), upper, sorted.end());
    LineDuration median = *upper;
    if (sorted.size() % 2 == 0) {
        // nth_element leaves the lower half before upper, so its largest is the other middle
        // value: 1, 2, 4, 9 give 3.
        median = (*std::max_element(sorted.begin(), upper) + median) / 2;
    }
    m_summary = RoundTripSummary{m_min, median, m_max};
    return m_summary;
}

} // namespace kv7000
