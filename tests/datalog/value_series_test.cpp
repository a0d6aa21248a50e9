/*
 * Checks a time-ordered store of points with a fixed capacity: what it drops when full, how it
 * finds the point nearest to a moment, and what it answers when empty. Each point carries a number
 * in its first register, by which the tests tell which point they got back.
 */
#include "datalog/value_series.h"

#include <gtest/gtest.h>
#include <string>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;

const WallTime SeriesStart = WallTime(std::chrono::sys_days(std::chrono::year{2026} / 12 / 16));

ValuePoint pointAt(WallTime time, std::uint16_t raw = 0) {
    ValuePoint point;
    point.time = time;
    point.registers = {raw};
    return point;
}

// Full, the series drops its oldest point for each new one and counts what it dropped.
TEST(ValueSeries, KeepsTheNewestPointsAndCountsTheDropped) {
    ValueSeries series(3);
    for (std::uint16_t i = 0; i < 5; ++i) {
        // With room for three, points 0, 1 and 2 drop nothing, and points 3 and 4 push out one
        // each, which makes the total of 2 below.
        EXPECT_EQ(series.add(pointAt(SeriesStart + i * 1s, i)), i < 3 ? 0U : 1U);
    }
    ASSERT_EQ(series.size(), 3U);
    EXPECT_EQ(series.dropped(), 2U);
    for (std::size_t i = 0; i < 3; ++i) {
        // Index 0 is the oldest point left. Points 0 and 1 are gone, so indexes 0 to 2 hold points
        // 2 to 4.
        EXPECT_EQ(series.at(i).registers.front(), static_cast<std::uint16_t>(i + 2));
    }
}

TEST(ValueSeries, HoldsAnHourAtTwentyPointsASecondByDefault) {
    EXPECT_GE(ValueSeries().capacity(), std::size_t{20 * 3600});
}

struct NearestCase {
    const char* name;
    WallClock::duration at; // after SeriesStart
    // Registers of the point found; -1 for none.
    int found;
};

class NearestPoint : public ::testing::TestWithParam<NearestCase> {};

// Points at 0 s, 10 s and 12 s.
TEST_P(NearestPoint, FindsThePointClosestInTime) {
    ValueSeries series;
    series.add(pointAt(SeriesStart, 0));
    series.add(pointAt(SeriesStart + 10s, 10));
    series.add(pointAt(SeriesStart + 12s, 12));
    const ValuePoint* point = series.nearest(SeriesStart + GetParam().at);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->registers.front(), GetParam().found);
}

// At 6 s the point at 10 s is 4 s away and the one at 0 s is 6 s away, so the later wins. At 11 s
// both neighbours are 1 s away and the earlier is taken. Moments outside the series get its first
// or last point.
INSTANTIATE_TEST_SUITE_P(Moments, NearestPoint,
                         ::testing::Values(NearestCase{"BeforeTheFirst", -5s, 0},
                                           NearestCase{"OnAPoint", 10s, 10},
                                           NearestCase{"CloserToTheEarlier", 4s, 0},
                                           NearestCase{"CloserToTheLater", 6s, 10},
                                           NearestCase{"HalfwayTakesTheEarlier", 11s, 10},
                                           NearestCase{"AfterTheLast", 1h, 12}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ValueSeries, HasNoNearestPointWhenEmpty) {
    EXPECT_EQ(ValueSeries().nearest(SeriesStart), nullptr);
    // With no points, firstFrom gives 0, which equals the size and so is no index to read from.
    EXPECT_EQ(ValueSeries().firstFrom(SeriesStart), 0U);
}

} // namespace
} // namespace kv7000
