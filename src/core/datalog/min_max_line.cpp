/*
 * Thins a stream of samples while it arrives: add opens a bucket at the end or rewrites the open
 * one, and dropBefore trims whole buckets from the front. Both note what they touched in
 * m_changes, which takeChanges hands out and resets.
 */
#include "datalog/min_max_line.h"

#include <algorithm>
#include <cmath>

namespace kv7000 {
namespace {

// Keeps the width above zero, since bucketOf divides by it.
constexpr double NarrowestBucket = 0.001;

} // namespace

MinMaxLine::MinMaxLine(double bucketWidth)
    : m_width(std::max(bucketWidth, NarrowestBucket)) {}

long long MinMaxLine::bucketOf(double x) const {
    // Rounds down, not towards zero: with a width of 10, x = -5 lies in bucket -1.
    return static_cast<long long>(std::floor(x / m_width));
}

double MinMaxLine::bucketStart(double x) const {
    return static_cast<double>(bucketOf(x)) * m_width;
}

void MinMaxLine::add(TrendPoint sample) {
    const long long bucket = bucketOf(sample.x);
    if (!m_open || bucket > m_bucket) {
        m_open = true;
        m_bucket = bucket;
        m_low = sample;
        m_high = sample;
        m_bucketStart = m_points.size();
        m_points.push_back(sample);
        m_changes.firstChanged = std::min(m_changes.firstChanged, m_bucketStart);
        return;
    }
    if (sample.y < m_low.y) {
        m_low = sample;
    } else if (sample.y > m_high.y) {
        m_high = sample;
    } else {
        return;
    }
    rewriteOpenBucket();
}

// Samples with y = 5, 9, 2 in one bucket leave 5, then 5 and 9, then 9 and 2.
void MinMaxLine::rewriteOpenBucket() {
    m_points.resize(m_bucketStart);
    if (m_low == m_high) {
        m_points.push_back(m_low);
    } else if (m_low.x <= m_high.x) {
        m_points.push_back(m_low);
        m_points.push_back(m_high);
    } else {
        m_points.push_back(m_high);
        m_points.push_back(m_low);
    }
    m_changes.firstChanged = std::min(m_changes.firstChanged, m_bucketStart);
}

void MinMaxLine::dropBefore(double x) {
    const long long first = bucketOf(x);
    std::size_t dropped = 0;
    while (!m_points.empty() && bucketOf(m_points.front().x) < first) {
        m_points.pop_front();
        ++dropped;
    }
    if (dropped == 0) {
        return;
    }
    if (m_open && m_bucket < first) {
        m_open = false;
    }
    m_bucketStart = m_bucketStart > dropped ? m_bucketStart - dropped : 0;
    m_changes.droppedFront += dropped;
    // Indexes count after the drop: 7 with 3 points dropped becomes 4.
    m_changes.firstChanged =
        m_changes.firstChanged > dropped ? m_changes.firstChanged - dropped : 0;
}

std::optional<std::pair<double, double>> MinMaxLine::valueRange() const {
    if (m_points.empty()) {
        return std::nullopt;
    }
    const auto [low, high] =
        std::minmax_element(m_points.begin(), m_points.end(),
                            [](const TrendPoint& a, const TrendPoint& b) { return a.y < b.y; });
    return std::pair{low->y, high->y};
}

MinMaxLine::Changes MinMaxLine::takeChanges() {
    const Changes changes = m_changes;
    // An index equal to the size means nothing to rewrite; later changes lower it.
    m_changes = Changes{0, m_points.size()};
    return changes;
}

} // namespace kv7000
