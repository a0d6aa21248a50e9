// What the tool does when the sensor misbehaves on the line: the sensor's fault switches and
// bytes pushed into the pty by hand, through the real adapter and the receive handler. The tool
// keeps no time-out, so a reply that never completes leaves the yellow dot, and it decodes only a
// valid reply, so a reply with a wrong CRC shows in the dump alone.

#include "live_tool.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000::testing {
namespace {

// The sensor's reply to the read after start-up (station 1, 7 registers from 0), CRC 31 91.
const std::vector<std::uint8_t> fullReply{0x01, 0x03, 0x0E, 0x04, 0xD2, 0x0C, 0xE4,
                                          0x27, 0x10, 0x01, 0xF4, 0x00, 0x0A, 0x00,
                                          0x0A, 0x00, 0x00, 0x31, 0x91};
const std::string fullReplyDump = " 01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91";

// Long enough for a sensor on a pty to have answered several times over.
constexpr int QuietMs = 300;

class LineFaults : public LiveToolFixture {
protected:
    void startWith(const sensor::Faults& faults) {
        auto settings = sensorSettings();
        settings.slave.faults = faults;
        startTool(settings);
        for (auto& field : tool->window.txtValue) {
            field.text = "-";
        }
    }

    // Nothing came in: no event, the yellow dot of the read stays, no field changed.
    void expectNothingReceived() {
        EXPECT_EQ(tool->state.RecvCount, 0);
        EXPECT_EQ(tool->window.indicator.top(), IndicatorImage::ImgYellow);
        EXPECT_EQ(tool->window.txtState.text, "");
        EXPECT_EQ(tool->window.txtValue[0].text, "-");
        EXPECT_TRUE(messages.shown.empty());
    }

    // The sensor's values from one whole reply, and nothing else in the dump.
    void expectTheReplyDecoded() {
        EXPECT_EQ(tool->window.txtState.text, fullReplyDump);
        EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
        EXPECT_EQ(tool->window.txtValue[1].text, "3.30");
        EXPECT_EQ(tool->window.txtValue[4].text, "10");
        EXPECT_EQ(tool->window.indicator.top(), IndicatorImage::imgConnected);
        EXPECT_TRUE(messages.shown.empty());
    }
};

TEST_F(LineFaults, NoReplyLeavesTheYellowDotAndDecodesNothing) {
    startWith({.noReply = true});
    click("comDoOnce");
    runEventLoop(QuietMs);
    expectNothingReceived();
    EXPECT_EQ(tool->window.lblCounter.caption, "1");
}

TEST_F(LineFaults, AReplyWithABadCrcIsShownButNotDecoded) {
    startWith({.badCrc = true});
    click("comDoOnce");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));

    const std::string dump = tool->window.txtState.text;
    ASSERT_EQ(dump.size(), fullReplyDump.size());
    EXPECT_EQ(dump.substr(0, dump.size() - 6), fullReplyDump.substr(0, dump.size() - 6));
    EXPECT_NE(dump.substr(dump.size() - 6), " 31 91");
    EXPECT_EQ(tool->window.txtValue[0].text, "-");
    EXPECT_EQ(tool->window.txtValue[1].text, "-");
    EXPECT_EQ(tool->window.indicator.top(), IndicatorImage::ImgYellow);
}

TEST_F(LineFaults, AnExceptionReplyIsShorterThanAnyThresholdAndIsClearedByTheNextRequest) {
    startWith({.exceptionCode = 0x02});
    click("comDoOnce");
    runEventLoop(QuietMs);
    expectNothingReceived();

    // The write's threshold of 6 is not met by the five bytes of its exception either.
    tool->window.txtValue[4].text = "300";
    click("cmdSet(2)");
    runEventLoop(QuietMs);
    EXPECT_EQ(tool->state.RecvCount, 0);
    EXPECT_EQ(tool->window.txtState.text, "");

    // The five bytes still waiting are cleared by the next read, not taken as its reply's start.
    sensor->setFaults({});
    click("comDoOnce");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    expectTheReplyDecoded();
}

TEST_F(LineFaults, AReplyCutInHalfWaitsForTheRestAndNothingIsDecodedFromTheHalf) {
    startWith({.noReply = true});
    const std::vector<std::uint8_t> firstHalf(fullReply.begin(), fullReply.begin() + 9);
    const std::vector<std::uint8_t> secondHalf(fullReply.begin() + 9, fullReply.end());

    click("comDoOnce");
    sensor->inject(firstHalf);
    runEventLoop(QuietMs);
    expectNothingReceived();

    sensor->inject(secondHalf);
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    runEventLoop(QuietMs);
    EXPECT_EQ(tool->state.RecvCount, 1);
    expectTheReplyDecoded();
}

TEST_F(LineFaults, AHalfReplyThatNeverEndsIsClearedByTheNextRead) {
    startWith({.noReply = true});
    click("comDoOnce");
    sensor->inject(std::vector<std::uint8_t>(fullReply.begin(), fullReply.begin() + 9));
    runEventLoop(QuietMs);
    expectNothingReceived();

    sensor->setFaults({});
    click("comDoOnce");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    expectTheReplyDecoded();
}

TEST_F(LineFaults, BytesWithLongGapsRaiseOneEventOnceTheLastHasCome) {
    // 19 bytes 40 ms apart: the reply takes about three quarters of a second.
    startWith({.byteGap = std::chrono::milliseconds(40)});
    click("comDoOnce");
    runEventLoop(QuietMs);
    expectNothingReceived();

    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }, 10000));
    runEventLoop(QuietMs);
    EXPECT_EQ(tool->state.RecvCount, 1);
    expectTheReplyDecoded();
}

} // namespace
} // namespace kv7000::testing
