/*
 * Exercises the gate that keeps handlers from running inside one another. Work passed to run()
 * while a handler is active is dropped, whereas a port event is held back and delivered when that
 * handler ends; a callback set beforehand runs after both. Of the events held back, at most one
 * receive event keeps its full handler. The others fall to their second, counting function, so a
 * long handler does not pile up stored work.
 */
#include "form/event_gate.h"
#include "form/serial_port.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000 {
namespace {

TEST(EventGate, ATickDuringAHandlerIsDropped) {
    EventGate gate;
    std::vector<std::string> ran;
    gate.run([&] {
        ran.push_back("click");
        // Dropped, not postponed: the gate is busy with the click, and this tick stays absent even
        // after the later run().
        gate.run([&] { ran.push_back("tick"); });
    });
    gate.run([&] { ran.push_back("later tick"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"click", "later tick"}));
}

TEST(EventGate, APortEventDuringAHandlerRunsAfterIt) {
    EventGate gate;
    std::vector<std::string> ran;
    gate.run([&] {
        gate.portEvent(
            comm_event::Receive,
            [&] {
                ran.push_back("event");
                // A deferred event holds the gate too, so a tick from inside it is dropped like
                // one from inside run().
                gate.run([&] { ran.push_back("tick inside event"); });
            },
            [&] { ran.push_back("counted"); });
        ran.push_back("tick");
    });
    // The lone receive event runs whole, so its counting function is not called and "counted" is
    // missing.
    EXPECT_EQ(ran, (std::vector<std::string>{"tick", "event"}));
    EXPECT_FALSE(gate.busy());
}

TEST(EventGate, APortEventWhenIdleRunsAtOnce) {
    EventGate gate;
    bool ran = false;
    gate.portEvent(
        comm_event::DeviceLost,
        [&] {
            EXPECT_TRUE(gate.busy());
            ran = true;
        },
        [] {});
    EXPECT_TRUE(ran);
    EXPECT_FALSE(gate.busy());
}

TEST(EventGate, TheAfterHandlersCallbackRunsOnceTheDeferredEventsAreDone) {
    EventGate gate;
    std::vector<std::string> ran;
    gate.setAfterHandlers([&] {
        EXPECT_FALSE(gate.busy());
        ran.push_back("refresh");
    });
    gate.run([&] {
        gate.portEvent(
            comm_event::Receive, [&] { ran.push_back("event"); }, [] {});
        ran.push_back("click");
    });
    gate.run([&] { ran.push_back("tick"); });
    // One refresh follows the click and its deferred event together; the second belongs to the
    // separate tick.
    EXPECT_EQ(ran, (std::vector<std::string>{"click", "event", "refresh", "tick", "refresh"}));
}

// Events arriving behind a handler, as a pattern: 'r' a receive event, 'o' any other event.
struct DeferredCase {
    const char* name;
    std::string events;
    int whole;   // events that run whole once the handler is done
    int counted; // events that are only counted then
};

class DeferredEvents : public ::testing::TestWithParam<DeferredCase> {};

TEST_P(DeferredEvents, WaitCoalescedSoTheStoreStaysFlat) {
    const DeferredCase& c = GetParam();
    EventGate gate;
    int whole = 0;
    int counted = 0;
    gate.run([&] {
        for (const char event : c.events) {
            gate.portEvent(
                event == 'r' ? comm_event::Receive : comm_event::DeviceLost, [&] { ++whole; },
                [&] { ++counted; });
        }
        // For "oor" the receive event is stored whole and the two others as counts, 1 + 2 = 3; for
        // 100000 receive events it is 1 + 99999. Nothing has run yet at this point.
        EXPECT_LE(gate.deferredWhole(), 1U);
        EXPECT_EQ(gate.deferredWhole() + gate.deferredCounts(), c.events.size());
        EXPECT_EQ(whole + counted, 0);
    });
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(counted, c.counted);
    EXPECT_EQ(gate.deferredWhole() + gate.deferredCounts(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Behind, DeferredEvents,
                         ::testing::Values(DeferredCase{"HundredThousandReceiveEvents",
                                                        std::string(100000, 'r'), 1, 99999},
                                           DeferredCase{"OtherEventsBeforeAReceive", "oor", 1, 2},
                                           DeferredCase{"OtherEventsOnly", "ooo", 0, 3},
                                           DeferredCase{"None", "", 0, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000
