/*
 * Exercises the handlers that choose, open and close the serial port, and checks the exact port
 * calls, the indicator and the stored settings after each. A port choice or a baud choice is made
 * by moving the selection of a combo box, which runs its handler; the open and close buttons are
 * called directly. CommReady links these handlers to cyclic reading: while it is false, timer
 * ticks are held, so the tests also check which actions set it again.
 */
#include "handlers/port_handlers.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using Ops = std::vector<std::string>;
using testing::plainMessage;

class PortHandlers : public testing::StartedToolFixture {
protected:
    // The entries count from 0 and the ports from 1, so index 2 chooses port 3; -1 means that
    // nothing is selected.
    void choosePort(int index) { tool.window.Combo1.setSelectedIndex(index); }
    void chooseBaud(const std::string& rate) {
        const auto& entries = tool.window.Combo2.entries();
        const auto it = std::find(entries.begin(), entries.end(), rate);
        // A failed ASSERT leaves only this helper, not the test that called it; it keeps the end
        // iterator from being turned into an index.
        ASSERT_NE(it, entries.end());
        tool.window.Combo2.setSelectedIndex(static_cast<int>(it - entries.begin()));
    }
};

TEST_F(PortHandlers, ChoosingAnotherPortReopensThere) {
    tool.state.CommReady = false;
    choosePort(2);
    // The old port is closed before its number changes, and the settings are in place before the
    // new one opens. The threshold of 1 makes every single byte raise a receive event until a
    // command sets its own.
    EXPECT_EQ(port.operations, (Ops{"PortOpen=false", "CommPort=3", "Settings=9600,N,8,1",
                                    "PortOpen=true", "RThreshold=1", "InputMode=1"}));
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(tool.state.CommNum, 3);
    EXPECT_TRUE(tool.state.CommReady);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortHandlers, ChoosingAMissingPortIsSilentAndStillAllowsPolling) {
    port.unavailablePorts = {7};
    tool.state.CommReady = false;
    choosePort(6);
    EXPECT_FALSE(port.PortOpen());
    // The failed opening does not cut the sequence short: threshold and input mode are still set.
    // CommReady becomes true as well, so it is the next read that reports the closed port.
    EXPECT_EQ(port.operations, (Ops{"PortOpen=false", "CommPort=7", "Settings=9600,N,8,1",
                                    "PortOpen=true failed", "RThreshold=1", "InputMode=1"}));
    EXPECT_EQ(tool.state.CommNum, 7);
    EXPECT_TRUE(tool.state.CommReady);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortHandlers, NoEntrySelectedClosesThePortAndAsksForOne) {
    choosePort(-1);
    EXPECT_EQ(port.operations, Ops{"PortOpen=false"});
    EXPECT_EQ(messages.shown, std::vector{plainMessage("请选择端口")});
    // The stored port number survives an empty choice; only the port itself is closed.
    EXPECT_EQ(tool.state.CommNum, 1);
}

// After a port choice the indicator tells whether the port is open, whatever it showed before.
struct ChoiceCase {
    const char* name;
    int index;
    bool available;
    IndicatorImage before;
    IndicatorImage after;
};

class PortChoiceIndicator : public PortHandlers,
                            public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PortChoiceIndicator, ShowsWhetherThePortIsOpen) {
    const ChoiceCase& c = GetParam();
    if (!c.available) {
        port.unavailablePorts = {c.index + 1};
    }
    // Each row starts from an image other than the expected one, so an indicator that is never
    // updated fails.
    tool.window.indicator.raise(c.before);
    std::vector<IndicatorImage> topWhileShown;
    // Samples the indicator while the message box is open, since a check after the choice could
    // not tell whether it was updated before or after the message.
    messages.whileShown = [&](const Message&) {
        topWhileShown.push_back(tool.window.indicator.top());
    };
    choosePort(c.index);
    EXPECT_EQ(tool.window.indicator.top(), c.after);
    EXPECT_EQ(port.PortOpen(), c.after == IndicatorImage::imgConnected);
    // Only a missing choice has a message, and the indicator is right while it shows.
    if (c.index < 0) {
        EXPECT_EQ(topWhileShown, std::vector{c.after});
    } else {
        EXPECT_TRUE(messages.shown.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PortChoiceIndicator,
    ::testing::Values(ChoiceCase{"NoDeviceBehindThePort", 6, false, IndicatorImage::imgConnected,
                                 IndicatorImage::imgNotConnected},
                      ChoiceCase{"PortOpened", 2, true, IndicatorImage::imgNotConnected,
                                 IndicatorImage::imgConnected},
                      ChoiceCase{"PortOpenedWhileWaiting", 2, true, IndicatorImage::ImgYellow,
                                 IndicatorImage::imgConnected},
                      ChoiceCase{"NoEntrySelected", -1, true, IndicatorImage::imgConnected,
                                 IndicatorImage::imgNotConnected}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PortHandlers, BaudChoiceReopensAnOpenPortAndKeepsItsThreshold) {
    // A threshold of 6 differs from the 1 that a port choice sets, so resetting it here would be
    // noticed.
    port.setRThreshold(6);
    port.operations.clear();
    chooseBaud("19200");
    EXPECT_EQ(port.operations, (Ops{"PortOpen=false", "Settings=19200,N,8,1", "PortOpen=true"}));
    EXPECT_EQ(tool.state.CommRate, 19200);
    EXPECT_EQ(port.RThreshold(), 6);
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
}

TEST_F(PortHandlers, BaudChoiceOnAClosedPortOnlyStoresTheRate) {
    Command1_Click(tool);
    port.operations.clear();
    chooseBaud("2400");
    // The new rate reaches the port at once but does not open it.
    EXPECT_EQ(port.operations, Ops{"Settings=2400,N,8,1"});
    EXPECT_EQ(tool.state.CommRate, 2400);
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(PortHandlers, OpenButtonOnAClosedFreePortOpensItAndShowsGreen) {
    Command1_Click(tool);
    port.operations.clear();
    cmdCom_Click(tool);
    EXPECT_EQ(port.operations, (Ops{"Settings=9600,N,8,1", "PortOpen=true"}));
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortHandlers, OpenButtonOnAnOpenPortClosesAndReopensTheSamePort) {
    // The red mark contradicts the open port on purpose: the handler has to go by the port's
    // state, not by the indicator.
    tool.window.indicator.raise(IndicatorImage::imgNotConnected);
    cmdCom_Click(tool);
    EXPECT_EQ(port.operations, (Ops{"PortOpen=false", "PortOpen=true"}));
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
    EXPECT_EQ(port.CommPort(), 1);
}

TEST_F(PortHandlers, OpenButtonOnABusyPortShowsTheRedMarkAndAWarning) {
    Command1_Click(tool);
    port.unavailablePorts = {1};
    // Held polling must stay held when the opening fails, unlike after a port choice, which sets
    // CommReady even then.
    tool.state.CommReady = false;
    std::vector<IndicatorImage> topWhileShown;
    messages.whileShown = [&](const Message&) {
        topWhileShown.push_back(tool.window.indicator.top());
    };
    cmdCom_Click(tool);
    const Message warning{"串口已打开或被占用！", MessageIcon::Warning, "出错提示"};
    EXPECT_EQ(messages.shown, std::vector{warning});
    EXPECT_EQ(topWhileShown, std::vector{IndicatorImage::imgNotConnected});
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(tool.state.CommReady);
}

TEST_F(PortHandlers, OpenButtonLeavesTheThresholdTheLastCommandSet) {
    port.setRThreshold(6);
    cmdCom_Click(tool);
    EXPECT_EQ(port.RThreshold(), 6);
}

TEST_F(PortHandlers, CloseButtonRaisesTheRedMarkEvenWhenAlreadyClosed) {
    Command1_Click(tool);
    EXPECT_FALSE(port.PortOpen());
    tool.window.indicator.raise(IndicatorImage::ImgYellow);
    port.operations.clear();
    Command1_Click(tool);
    EXPECT_TRUE(port.operations.empty());
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgNotConnected);
    // Closing does not hold the polling by itself; that happens when a read finds the port closed.
    EXPECT_TRUE(tool.state.CommReady);
}

} // namespace
} // namespace kv7000
