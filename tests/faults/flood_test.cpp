// A megabyte of random bytes at the full speed of the pty, in answer to a read: the tool keeps
// serving its event loop, counts every receive event, takes no byte twice, and does not grow with
// what it is sent. The receive handler empties the port's buffer after each take, so bytes that
// arrive in between are dropped, as the serial control drops them; the flood is not taken whole.

#include "handlers/receive_handler.h"
#include "live_tool.h"
#include "resident_memory.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

constexpr std::size_t FloodBytes = std::size_t{1} << 20;
// Each byte taken is shown as a blank and two hex digits.
constexpr std::size_t DumpCharsPerByte = 3;
// The flood is over once no byte has come for this long.
constexpr int FloodOverMs = 500;
constexpr int LongestFloodMs = 60000;

class Flood : public LiveToolFixture {};

TEST_F(Flood, AMegabyteOfNoiseIsCountedEventByEventWhileTheEventLoopRunsOn) {
    startTool(sensorSettings());
    // The tool's own handler, and a tally of what each receive event took.
    int events = 0;
    std::size_t taken = 0;
    port->setOnComm([&](int commEvent) {
        tool->gate.portEvent(
            commEvent,
            [&, commEvent] {
                MSComm1_OnComm(*tool, commEvent);
                ++events;
                taken += tool->window.txtState.text.size() / DumpCharsPerByte;
            },
            [&] {
                countPortEvent(*tool);
                ++events;
            });
    });
    // An unrelated timer: how many events had come at each of its ticks.
    std::vector<int> eventsAtTicks;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { eventsAtTicks.push_back(events); });
    ticker.start(1);

    const long residentBefore = residentKb();
    sensor->setFaults({.floodBytes = FloodBytes});
    click("comDoOnce");
    ASSERT_TRUE(waitFor([&] { return events > 0; }));
    for (int waited = 0; waited < LongestFloodMs; waited += FloodOverMs) {
        const std::size_t before = taken;
        runEventLoop(FloodOverMs);
        if (taken == before) {
            break;
        }
    }
    ticker.stop();
    const long grownKb = residentKb() - residentBefore;

    EXPECT_GT(taken, 0U);
    EXPECT_LE(taken, FloodBytes);
    EXPECT_EQ(tool->state.RecvCount, events);
    EXPECT_EQ(tool->window.lblErrCounter.caption, std::to_string(events));
    // The timer went on ticking between the first and the last receive event.
    const auto duringFlood = std::count_if(eventsAtTicks.begin(), eventsAtTicks.end(),
                                           [&](int seen) { return seen > 0 && seen < events; });
    EXPECT_GT(duringFlood, 0) << events << " events";
    EXPECT_TRUE(messages.shown.empty());
#if defined(__SANITIZE_ADDRESS__)
    (void)grownKb; // freed memory is held back on purpose there, so only a plain build can tell
#else
    // A tool that kept the flood or its text would have grown by 4 MB.
    EXPECT_LT(grownKb, 3 * 1024);
#endif

    // The line is quiet again: once the listen mode has reset the counters, the next read gets its
    // reply.
    sensor->setFaults({});
    click("Command2");
    click("comDoOnce");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
}

} // namespace
} // namespace kv7000::testing
