#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace kv7000 {

// A point of a trend line: x in milliseconds since the epoch, y the value.
struct TrendPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const TrendPoint&, const TrendPoint&) = default;
};

// A line reduced for drawing. Its samples fall into buckets `bucketWidth` wide along x (about a
// pixel each, counted from x = 0); each bucket keeps only its lowest and its highest sample, in
// the order they came, so the line through the kept points covers the same pixels as the line
// through every sample, with at most two points a bucket however many samples come. Samples come
// in x order (one that comes early joins the open bucket). The kept points change only at their
// end, in the open bucket, and old buckets leave from the front.
class MinMaxLine {
public:
    // What changed since the last takeChanges(), for a copy kept elsewhere (a chart's series):
    // drop `droppedFront` points from its front, then write the points from `firstChanged` on.
    struct Changes {
        std::size_t droppedFront = 0;
        std::size_t firstChanged = 0;
    };

    // Widths below a microsecond count as a microsecond.
    explicit MinMaxLine(double bucketWidth);

    void add(TrendPoint sample);
    // Drops the buckets that end before `x`.
    void dropBefore(double x);

    const std::deque<TrendPoint>& points() const { return m_points; }
    // The lowest and the highest y kept; nothing while the line is empty.
    std::optional<std::pair<double, double>> valueRange() const;
    // The start of the bucket that holds `x`.
    double bucketStart(double x) const;
    // Whether `x` lies in a bucket before the one that holds `boundary`: dropBefore(boundary)
    // drops it.
    bool before(double x, double boundary) const { return bucketOf(x) < bucketOf(boundary); }

    Changes takeChanges();

private:
    long long bucketOf(double x) const;
    void rewriteOpenBucket();

    double m_width;
    std::deque<TrendPoint> m_points;
    // The open bucket: its number, its lowest and highest sample, where its points start.
    bool m_open = false;
    long long m_bucket = 0;
    TrendPoint m_low;
    TrendPoint m_high;
    std::size_t m_bucketStart = 0;
    Changes m_changes;
};

} // namespace kv7000
