/*
 * Runs the arrival watch against a simulated line in port time, so seconds pass without real
 * waiting. pass() steps the line and, within each step, advances the monitor first and the watch
 * second, both at the same moment. The cases then compare the count of arrivals and of writes to
 * the port.
 */
#include "bench_line.h"
#include "provision/sensor_arrival.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

class SensorArrivalTest : public StartedToolFixture {
protected:
    void SetUp() override {
        StartedToolFixture::SetUp();
        arrival.setOnArrived([this] { ++arrived; });
    }
    // Loops until port.now has moved on by the span, so line.step has to move it.
    void pass(LineDuration span) {
        const LineTime until = port.now + span;
        while (port.now < until) {
            line.step([this] {
                tool.monitor.advance(port.now);
                arrival.advance(port.now);
            });
        }
    }

    BenchLine line{port};
    SensorArrival arrival{tool, [this] { return port.now; }};
    int arrived = 0;
};

TEST_F(SensorArrivalTest, TheSensorStillConnectedCountsOnlyOnceItWasTakenAway) {
    line.add(sensor::SlaveSettings{});
    arrival.start();
    pass(2s);
    EXPECT_EQ(arrived, 0);
    EXPECT_GE(port.written.size(), 3U); // a probe every half second
    line.setConnected(false);
    pass(2s);
    EXPECT_EQ(arrived, 0);
    EXPECT_TRUE(arrival.nobodyAnswers());
    line.setConnected(true);
    pass(2s);
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(arrival.watching());
    // The arrival has ended the watch, so two more seconds must add no write.
    const auto probes = port.written.size();
    pass(2s);
    EXPECT_EQ(port.written.size(), probes);
}

TEST_F(SensorArrivalTest, ProbesNeverWaitForAWake) {
    int requests = 0;
    tool.addRequestListener([&requests](const SentRequest&) { ++requests; });
    arrival.start();
    pass(2s);
    EXPECT_GE(port.written.size(), 3U);
    EXPECT_EQ(requests, 0);
}

} // namespace
} // namespace kv7000::testing
