#pragma once

#include "datalog/min_max_line.h"
#include "datalog/value_series.h"

namespace kv7000 {

enum class TrendSpan { LastTenMinutes, LastHour, All };

// What the trend window draws of a series: the moisture and the voltage line over the chosen
// span, from `from()` to `to()` (milliseconds since the epoch), each reduced to about two points
// per pixel of the plot's width. Live, each new point is followed: it joins the lines' ends and,
// for the last ten minutes or hour, the oldest buckets leave as the span moves on. A change of
// span or width, or the end of a pause, rebuilds both lines from the series.
class TrendLines {
public:
    // All of a short run is shown over at least this span.
    static constexpr double ShortestSpanMs = 10'000.0;

    explicit TrendLines(const ValueSeries& series);

    void setSpan(TrendSpan span) { m_span = span; }
    // Widths below one pixel count as one.
    void setWidth(int pixels);
    int width() const { return m_width; }

    // Builds both lines afresh from the series, for a view that ends at `now` or at the newest
    // point, whichever is later.
    void rebuild(WallTime now);
    // Takes the newest point of the series. False when it asks for a rebuild instead: all of a
    // long run has outgrown its buckets and would draw more than two points a pixel.
    bool follow(const ValuePoint& point);

    double from() const { return m_from; }
    double to() const { return m_to; }
    MinMaxLine& moisture() { return m_moisture; }
    MinMaxLine& voltage() { return m_voltage; }
    const MinMaxLine& moisture() const { return m_moisture; }
    const MinMaxLine& voltage() const { return m_voltage; }

private:
    double spanMs() const;
    void setEnd(double to);
    void addSample(const ValuePoint& point);

    const ValueSeries& m_series;
    TrendSpan m_span = TrendSpan::LastTenMinutes;
    int m_width = 800;
    double m_from = 0.0;
    double m_to = 0.0;
    // For all of a run: the span the buckets were made for.
    double m_builtSpan = ShortestSpanMs;
    MinMaxLine m_moisture{1.0};
    MinMaxLine m_voltage{1.0};
};

// Milliseconds since the epoch, the trend's x.
double trendX(WallTime time);

} // namespace kv7000
