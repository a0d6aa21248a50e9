/*
 * Chooses the visible span and feeds the series' points into two thinned lines. setSpan and
 * setWidth only store their value, so rebuild has to follow them before the lines match; after
 * that, follow adds one point at a time.
 */
#include "datalog/trend_lines.h"

#include <algorithm>

namespace kv7000 {
namespace {

constexpr double TenMinutesMs = 10 * 60 * 1000.0;
constexpr double HourMs = 60 * 60 * 1000.0;

WallTime wallTimeOf(double x) {
    return WallTime(std::chrono::duration_cast<WallClock::duration>(
        std::chrono::duration<double, std::milli>(x)));
}

} // namespace

double trendX(WallTime time) {
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

TrendLines::TrendLines(const ValueSeries& series)
    : m_series(series) {}

void TrendLines::setWidth(int pixels) {
    m_width = std::max(pixels, 1);
}

double TrendLines::spanMs() const {
    switch (m_span) {
    case TrendSpan::LastTenMinutes:
        return TenMinutesMs;
    case TrendSpan::LastHour:
        return HourMs;
    case TrendSpan::All:
        break;
    }
    return std::max(m_to - m_from, ShortestSpanMs);
}

void TrendLines::setEnd(double to) {
    if (m_span == TrendSpan::All) {
        m_from = m_series.empty() ? to : trendX(m_series.front().time);
        m_to = std::max(to, m_from + ShortestSpanMs);
    } else {
        m_to = to;
        m_from = to - spanMs();
    }
}

void TrendLines::rebuild(WallTime now) {
    const double newest = m_series.empty() ? trendX(now) : trendX(m_series.back().time);
    // Must precede spanMs(), which for a whole run is computed from m_from and m_to.
    setEnd(std::max(trendX(now), newest));
    // Two points a pixel over a fixed span; a run shown whole gets buckets for twice its span, so
    // that it can grow that far before it needs new ones.
    double bucket = spanMs() / m_width;
    // With 800 pixels, ten minutes give buckets of 750 ms; a whole run of 40 s gets 100 ms instead
    // of 50.
    if (m_span == TrendSpan::All) {
        m_builtSpan = spanMs();
        bucket *= 2.0;
    }
    m_moisture = MinMaxLine(bucket);
    m_voltage = MinMaxLine(bucket);
    // The bucket that holds the span's start is kept whole, as following keeps it.
    const double firstBucket = m_moisture.bucketStart(m_from) - bucket;
    // Starts one bucket early and lets before() skip the surplus, so rounding in the conversion
    // loses no point.
    for (std::size_t i = m_series.firstFrom(wallTimeOf(firstBucket)); i < m_series.size(); ++i) {
        const ValuePoint& point = m_series.at(i);
        if (!m_moisture.before(trendX(point.time), m_from)) {
            addSample(point);
        }
    }
}

bool TrendLines::follow(const ValuePoint& point) {
    // The end never moves back, even for a point older than m_to.
    setEnd(std::max(m_to, trendX(point.time)));
    // Lines built for 40 s last until 80 s. The point is not added here, as rebuild reads it from
    // the series.
    if (m_span == TrendSpan::All && spanMs() > 2.0 * m_builtSpan) {
        return false;
    }
    addSample(point);
    m_moisture.dropBefore(m_from);
    m_voltage.dropBefore(m_from);
    return true;
}

void TrendLines::addSample(const ValuePoint& point) {
    const double x = trendX(point.time);
    if (const auto moisture = moisturePercent(point)) {
        m_moisture.add({x, *moisture});
    }
    if (const auto voltage = voltageVolts(point)) {
        m_voltage.add({x, *voltage});
    }
}

} // namespace kv7000
