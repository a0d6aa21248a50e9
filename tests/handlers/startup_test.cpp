/*
 * Runs Form_Load on a tool with a recording port and compares the form's fields, the shared state
 * and the list of port operations with fixed expectations. ToolFixture supplies the tool, its port
 * and its messages in the state before start-up, so a test that needs a loaded form calls
 * Form_Load itself. The cases cover a COM1 that opens, one that is absent and a byte that arrives
 * before a request was sent.
 */
#include "handlers/startup.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using testing::ToolFixture;

class StartUp : public ToolFixture {};

// Fixes the starting point, so that the values checked after Form_Load are known to come from it:
// station 2 becomes 1 and data length 8 becomes 7. Combo1 shows COM4 with index -1, a text without
// a list choice behind it.
TEST_F(StartUp, StateBeforeStartUpIsEmpty) {
    EXPECT_EQ(tool.state.CommNum, 0);
    EXPECT_EQ(tool.state.CommRate, 0);
    EXPECT_FALSE(tool.state.CommReady);
    EXPECT_EQ(tool.window.Combo1.text(), "COM4");
    EXPECT_EQ(tool.window.Combo1.selectedIndex(), -1);
    EXPECT_EQ(tool.window.Combo2.entries(), (std::vector<std::string>{"9600", "19200"}));
    EXPECT_EQ(tool.window.txtStationID.text, "2");
    EXPECT_EQ(tool.window.txtDataLength.text, "8");
    EXPECT_FALSE(tool.window.Timer2.ticks());
}

TEST_F(StartUp, OpensCom1At9600WithTheFieldsItSets) {
    Form_Load(tool);

    const auto& s = tool.state;
    EXPECT_EQ(s.CommNum, 1);
    EXPECT_EQ(s.CommRate, 9600);
    EXPECT_TRUE(s.CommReady);
    EXPECT_EQ(s.HiByte, 0);
    EXPECT_EQ(s.LoByte, 0);
    EXPECT_EQ(s.CmdKind, 0);
    EXPECT_EQ(s.ReplyLength, 0);
    EXPECT_EQ(s.RecvCount, 0);
    EXPECT_EQ(s.CmdText, "");

    const auto& w = tool.window;
    EXPECT_EQ(w.Combo1.selectedIndex(), 0);
    EXPECT_EQ(w.Combo1.text(), "COM1");
    EXPECT_EQ(w.Combo1.entries().size(), 25U);
    EXPECT_EQ(w.Combo1.entries().back(), "COM25");
    EXPECT_EQ(w.Combo2.entries(), (std::vector<std::string>{"2400", "4800", "9600", "19200"}));
    EXPECT_EQ(w.Combo2.selectedIndex(), 2);
    EXPECT_EQ(w.Combo2.text(), "9600");
    EXPECT_EQ(w.txtStationID.text, "1");
    // Has no part in the line settings, which still name 8 data bits below.
    EXPECT_EQ(w.txtDataLength.text, "7");
    EXPECT_EQ(w.txtFunID.text, "3");
    EXPECT_EQ(w.txtStartID.text, "0");
    EXPECT_EQ(w.txtTimerSet.text, "1000");
    EXPECT_FALSE(w.txtValue[7].visible);
    EXPECT_FALSE(w.Timer2.ticks());
    EXPECT_EQ(w.indicator.top(), IndicatorImage::imgConnected);

    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.settings(), "9600,N,8,1");
    EXPECT_EQ(port.RThreshold(), 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StartUp, PreparesThePortWhileClosedThenOpensItThroughThePortChoice) {
    Form_Load(tool);
    // The lists are compared whole, so order, repeats and extra calls count. CommPort is set
    // twice, both times ahead of PortOpen=true.
    const std::vector<std::string> expected = {
        // the baud choice, nested, with the port still closed
        "Settings=9600,N,8,1",
        // port preparation
        "CommPort=1",
        "InputMode=1",
        "InputLen=0",
        "InBufferCount=0",
        "OutBufferCount=0",
        "SThreshold=0",
        "RThreshold=1",
        "Settings=9600,N,8,1",
        // the port choice, nested
        "CommPort=1",
        "Settings=9600,N,8,1",
        "PortOpen=true",
        "RThreshold=1",
        "InputMode=1",
    };
    EXPECT_EQ(port.operations, expected);
}

TEST_F(StartUp, WithCom1AbsentCompletesSilentlyWithThePortClosed) {
    port.unavailablePorts = {1};
    Form_Load(tool);
    EXPECT_FALSE(port.PortOpen());
    // True although the port stayed closed, so CommReady cannot be read as "port open".
    EXPECT_TRUE(tool.state.CommReady);
    EXPECT_EQ(tool.state.CommNum, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgNotConnected);
    // The last operation is the same as after a successful open: a port that fails to open does
    // not cut the sequence short.
    EXPECT_EQ(port.operations.back(), "InputMode=1");
}

TEST_F(StartUp, AByteArrivingBeforeAnyRequestIsShownAndNotDecoded) {
    Form_Load(tool);
    // Start-up left imgConnected on top. With another image raised first, a handler that raised
    // imgConnected or ImgYellow for this byte would show.
    tool.window.indicator.raise(IndicatorImage::imgNotConnected);
    port.deliver({0x41});
    EXPECT_EQ(tool.window.txtState.text, " 41");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "1");
    EXPECT_EQ(tool.window.txtValue[0].text, "0");
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgNotConnected);
}

TEST(Indicator, OnlyTheImageRaisedLastIsOnTop) {
    Indicator indicator;
    for (const auto image : {IndicatorImage::ImgYellow, IndicatorImage::imgConnected,
                             IndicatorImage::imgNotConnected, IndicatorImage::imgNotConnected}) {
        indicator.raise(image);
        EXPECT_EQ(indicator.top(), image);
        // Raising moves an image to the top instead of adding a second copy; the repeated
        // imgNotConnected in the list exercises this.
        EXPECT_EQ(std::count(indicator.stack().begin(), indicator.stack().end(), image), 1);
    }
}

} // namespace
} // namespace kv7000
