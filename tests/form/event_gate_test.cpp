#include "form/event_gate.h"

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
        gate.run([&] { ran.push_back("tick"); });
    });
    gate.run([&] { ran.push_back("later tick"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"click", "later tick"}));
}

TEST(EventGate, APortEventDuringAHandlerRunsAfterItInOrder) {
    EventGate gate;
    std::vector<std::string> ran;
    gate.run([&] {
        gate.portEvent([&] { ran.push_back("event 1"); });
        gate.portEvent([&] {
            ran.push_back("event 2");
            gate.run([&] { ran.push_back("tick inside event"); });
        });
        ran.push_back("tick");
    });
    EXPECT_EQ(ran, (std::vector<std::string>{"tick", "event 1", "event 2"}));
    EXPECT_FALSE(gate.busy());
}

TEST(EventGate, APortEventWhenIdleRunsAtOnce) {
    EventGate gate;
    bool ran = false;
    gate.portEvent([&] {
        EXPECT_TRUE(gate.busy());
        ran = true;
    });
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
        gate.portEvent([&] { ran.push_back("event"); });
        ran.push_back("click");
    });
    gate.run([&] { ran.push_back("tick"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"click", "event", "refresh", "tick", "refresh"}));
}

} // namespace
} // namespace kv7000
