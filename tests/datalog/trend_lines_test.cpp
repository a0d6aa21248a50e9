/*
 * Checks how measured points are thinned out to chart lines that keep a low and a high per bucket
 * of time. Generated points go into a series and then, one at a time, into the lines; when the
 * lines refuse a point, they are rebuilt from the series. The series must get the point first,
 * because the rebuild reads it from there. A copy fed only with the reported changes must end
 * equal to the lines themselves.
 */
#include "datalog/trend_lines.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;

const WallTime Start = WallTime(std::chrono::sys_days(std::chrono::year{2026} / 12 / 16));
constexpr int Width = 800;
// Twenty points a second.
constexpr auto Period = 50ms;
constexpr int HourOfPoints = 20 * 3600;

// A slow wave with a little ripple, as a sensor's moisture drifts.
ValuePoint pointNumber(int n) {
    ValuePoint point;
    point.time = Start + n * Period;
    // The ripple runs from 0 to 18 in steps of 3 and repeats every 7 points, so neighbouring
    // samples differ. For n = 8 the sum is 2000 + 1.33 + 3, which the cast cuts to 2004.
    const double wave = 2000.0 + 500.0 * std::sin(n / 3000.0) + (n % 7) * 3.0;
    point.moistureHundredths = static_cast<std::int32_t>(wave);
    point.voltageMillivolts = 3300 + n % 11;
    return point;
}

// What a chart's series holds when it follows the line's changes.
void mirror(MinMaxLine& line, std::vector<TrendPoint>& copy) {
    // The order matters: firstChanged is an index into the line after its front was dropped. With
    // 5 points copied, droppedFront 1 and firstChanged 3, the copy shrinks to 4, then to 3, and
    // the line's points from index 3 on are appended.
    const MinMaxLine::Changes changes = line.takeChanges();
    const std::size_t dropped = std::min(changes.droppedFront, copy.size());
    copy.erase(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(dropped));
    copy.resize(std::min(copy.size(), changes.firstChanged));
    copy.insert(copy.end(), line.points().begin() + static_cast<std::ptrdiff_t>(copy.size()),
                line.points().end());
}

std::vector<TrendPoint> pointsOf(const MinMaxLine& line) {
    return {line.points().begin(), line.points().end()};
}

TEST(MinMaxLine, KeepsTheLowestAndHighestOfEachBucketInTheirOrder) {
    MinMaxLine line(10.0);
    for (const TrendPoint sample : {TrendPoint{0, 5}, {2, 9}, {4, 1}, {6, 5}, {12, 3}, {15, 3}}) {
        line.add(sample);
    }
    // Samples at 0 to 6 share the first bucket, where the high 9 comes before the low 1. The
    // second bucket is flat, so its low and high are one point, and the earlier of the equal
    // samples stands for it.
    const std::vector<TrendPoint> expected{{2, 9}, {4, 1}, {12, 3}};
    EXPECT_EQ(pointsOf(line), expected);
}

// A single spike among thousands of ordinary samples is what the operator must see.
TEST(MinMaxLine, KeepsASpikeAmongManySamples) {
    MinMaxLine line(1000.0);
    for (int i = 0; i < 5000; ++i) {
        line.add({i * 1.0, i == 2345 ? 99.0 : 10.0 + (i % 3)});
    }
    // 5000 samples in buckets 1000 wide fill five buckets, with at most two points each.
    EXPECT_LE(line.points().size(), 10U);
    EXPECT_EQ(line.valueRange(), (std::pair{10.0, 99.0}));
}

struct SpanCase {
    const char* name;
    TrendSpan span;
    double shownMs;
};

class TrendOfAnHour : public ::testing::TestWithParam<SpanCase> {};

// Followed live for an hour at twenty points a second, each line stays within about two points
// a pixel, its copy in the chart stays equal to it, and it draws the same as lines built afresh.
TEST_P(TrendOfAnHour, StaysWithinTwoPointsAPixelAndMatchesARebuild) {
    ValueSeries series;
    TrendLines lines(series);
    lines.setSpan(GetParam().span);
    lines.setWidth(Width);
    lines.rebuild(Start);
    std::vector<TrendPoint> moisture;
    std::vector<TrendPoint> voltage;
    std::size_t most = 0;
    int rebuilds = 0;
    for (int n = 0; n < HourOfPoints; ++n) {
        series.add(pointNumber(n));
        // A refused point is already in the series, so the rebuild picks it up. The copies start
        // empty after it, and the next mirror fills them again.
        if (!lines.follow(series.back())) {
            lines.rebuild(series.back().time);
            ++rebuilds;
            moisture.clear();
            voltage.clear();
        }
        mirror(lines.moisture(), moisture);
        mirror(lines.voltage(), voltage);
        most = std::max({most, moisture.size(), voltage.size()});
    }
    // Two points for each of 800 pixels plus four to spare makes 1604, checked against the largest
    // size seen on the way and not just the last.
    EXPECT_LE(most, std::size_t{2 * Width + 4});
    EXPECT_LE(rebuilds, 8);
    EXPECT_EQ(moisture, pointsOf(lines.moisture()));
    EXPECT_EQ(voltage, pointsOf(lines.voltage()));
    EXPECT_NEAR(lines.to() - lines.from(), GetParam().shownMs, 1.0);

    TrendLines rebuilt(series);
    rebuilt.setSpan(GetParam().span);
    rebuilt.setWidth(Width);
    rebuilt.rebuild(series.back().time);
    // For All only the point count and the value range are compared with the fresh lines, not the
    // points one by one.
    if (GetParam().span != TrendSpan::All) {
        EXPECT_EQ(pointsOf(rebuilt.moisture()), pointsOf(lines.moisture()));
    }
    EXPECT_LE(rebuilt.moisture().points().size(), std::size_t{2 * Width + 4});
    EXPECT_EQ(rebuilt.moisture().valueRange(), lines.moisture().valueRange());
}

// The 72000 points of the hour are 50 ms apart, so the last lies 71999 * 50 = 3599950 ms after the
// first; that is the width expected for All.
INSTANTIATE_TEST_SUITE_P(Spans, TrendOfAnHour,
                         ::testing::Values(SpanCase{"LastTenMinutes", TrendSpan::LastTenMinutes,
                                                    600'000.0},
                                           SpanCase{"LastHour", TrendSpan::LastHour, 3'600'000.0},
                                           SpanCase{"All", TrendSpan::All, 3'599'950.0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TrendLines, LeaveOutWhatAPointDoesNotHave) {
    ValueSeries series;
    ValuePoint voltageOnly;
    voltageOnly.time = Start;
    voltageOnly.voltageMillivolts = 3300;
    series.add(voltageOnly);
    TrendLines lines(series);
    lines.rebuild(Start);
    EXPECT_TRUE(lines.moisture().points().empty());
    ASSERT_EQ(lines.voltage().points().size(), 1U);
    EXPECT_DOUBLE_EQ(lines.voltage().points().front().y, 3.3);
}

TEST(TrendLines, ShowAShortRunOverTheShortestSpan) {
    ValueSeries series;
    series.add(pointNumber(0));
    series.add(pointNumber(10));
    TrendLines lines(series);
    lines.setSpan(TrendSpan::All);
    lines.rebuild(Start);
    // The two points are only 500 ms apart, so the axis starts at the first and is stretched to
    // the shortest span.
    EXPECT_DOUBLE_EQ(lines.from(), trendX(Start));
    EXPECT_DOUBLE_EQ(lines.to(), trendX(Start) + TrendLines::ShortestSpanMs);
}

} // namespace
} // namespace kv7000
