/*
 * Follows register reads from the input fields to the bytes on the wire and from the reply back to
 * the value fields. A single read comes from comDoOnce_Click; cyclic reading is started by
 * cmdOneM_Click, driven by Timer2_Timer and stopped by cmdStopOnce_Click; Command2_Click only
 * listens. The tests share a clock that moves only when told to, and ticks pass through the tool's
 * gate, which decides what happens to events that arrive while a message box is open. CommReady,
 * Timer2 and the two counters are the state that ties the handlers together.
 */
#include "handlers/port_handlers.h"
#include "handlers/reading.h"
#include "protocol/hex_text.h"
#include "tool_fixture.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using Ops = std::vector<std::string>;
using testing::bytesOf;
using testing::plainMessage;

constexpr const char* PortClosedMessage = "打开串口出错，请确定串口是否已被占用";
constexpr const char* CountRangeMessage = "你输入的数据长度格式有误,正确的值应该为1-8!";
constexpr const char* IntervalNotANumberMessage =
    "你输入的定时时长格式有误，应该为数字，值范围为100-60000!";
constexpr const char* IntervalRangeMessage =
    "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";

class Reading : public testing::StartedToolFixture {
protected:
    Reading() {
        // Replaces the tool's clock with the fixture's own time, so that reply times can be tested
        // to the millisecond without waiting.
        tool.clock = [this] { return now; };
    }
    void setFields(const std::string& station, const std::string& function,
                   const std::string& start, const std::string& count) {
        tool.window.txtStationID.text = station;
        tool.window.txtFunID.text = function;
        tool.window.txtStartID.text = start;
        tool.window.txtDataLength.text = count;
    }
    void setCounters(const std::string& polls, const std::string& receptions) {
        tool.window.lblCounter.caption = polls;
        // Despite its name this label counts receptions, not errors. The count kept in
        // state.RecvCount is separate and is not set here.
        tool.window.lblErrCounter.caption = receptions;
    }
    // A tick as the window delivers it, through the gate; by default long after any reply of
    // the read before could still come.
    void tick(std::chrono::milliseconds later = std::chrono::seconds(1)) {
        // Time moves before the handler runs, so the handler sees the full distance from the
        // request before.
        now += later;
        // Calls the handler whatever Timer2.enabled says; tests that depend on a stopped timer
        // have to check the flag themselves.
        tool.gate.run([this] { Timer2_Timer(tool); });
    }
    std::vector<Message> messagesOf(const std::string& text) { return {plainMessage(text)}; }
    void chooseBaud(const std::string& rate) {
        const auto& entries = tool.window.Combo2.entries();
        const auto entry = std::find(entries.begin(), entries.end(), rate);
        ASSERT_NE(entry, entries.end());
        tool.window.Combo2.setSelectedIndex(static_cast<int>(entry - entries.begin()));
    }

    // Only differences between two readings matter, so the starting point can be zero.
    LineTime now{};
};

// --- The single read: field values to the bytes on the wire --------------------------------

struct ReadCase {
    const char* name;
    const char* station;
    const char* function;
    const char* start;
    const char* count;
    // The bytes as sent, each with two digits and with the CRC at the end.
    const char* wire;
    // Length of the expected reply: station, function, byte count and two CRC bytes make 5, plus 2
    // for each register. Seven registers give 19.
    int threshold;
    // The text the window shows. It differs from the wire form for the values 10 to 15, which
    // appear as one letter: 0A is shown as "A", while 07 keeps its zero. A blank follows each
    // byte, the last one included.
    const char* frameText;
};

class SingleRead : public Reading, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SingleRead, SendsTheEightByteFrameAndAwaitsItsReply) {
    const ReadCase& c = GetParam();
    setFields(c.station, c.function, c.start, c.count);
    comDoOnce_Click(tool);

    // Stops the test here if nothing was sent, because the next line reads the first frame.
    ASSERT_EQ(port.written.size(), 1u);
    EXPECT_EQ(port.written[0], bytesOf(c.wire));
    EXPECT_EQ(port.RThreshold(), c.threshold);
    // The reply length kept in the tool and the port's threshold have to agree, or the receive
    // event would come too early or not at all.
    EXPECT_EQ(tool.state.ReplyLength, c.threshold);
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::RegisterRead);
    EXPECT_EQ(tool.state.CmdText, c.frameText);
    EXPECT_EQ(tool.window.txtCommand.text, c.frameText);
    // Yellow stands for a reply that is still awaited.
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::ImgYellow);
    EXPECT_EQ(tool.window.lblCounter.caption, "1");
    EXPECT_TRUE(messages.shown.empty());
}

// Fractions are treated differently by field. Station and count keep their whole part: 2.9 is sent
// as 2, and 8.9 as 8, which is why it still passes the limit of 8. The function code is rounded
// with halves to even: 3.5 gives 4 but 2.5 gives 2. The row with 250.9 and 127.4 is the highest
// accepted pair, FA and 7F. A start of -1 is not refused but sent as 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, SingleRead,
    ::testing::Values(ReadCase{"AfterStartUp", "1", "3", "0", "7", "01 03 00 00 00 07 04 08", 19,
                               "01 03 00 00 00 07 04 08 "},
                      ReadCase{"StationTwoEightRegisters", "2", "3", "0", "8",
                               "02 03 00 00 00 08 44 3F", 21, "02 03 00 00 00 08 44 3F "},
                      ReadCase{"OneRegisterCrcByteInReadForm", "1", "3", "0", "1",
                               "01 03 00 00 00 01 84 0A", 7, "01 03 00 00 00 01 84 A "},
                      ReadCase{"CountWholePartIsSent", "1", "3", "0", "8.9",
                               "01 03 00 00 00 08 44 0C", 21, "01 03 00 00 00 08 44 C "},
                      ReadCase{"FunctionHalfRoundsUpToEven", "1", "3.5", "0", "7",
                               "01 04 00 00 00 07 B1 C8", 19, "01 04 00 00 00 07 B1 C8 "},
                      ReadCase{"FunctionHalfRoundsDownToEven", "1", "2.5", "0", "7",
                               "01 02 00 00 00 07 39 C8", 19, "01 02 00 00 00 07 39 C8 "},
                      ReadCase{"StationRoundsDown", "2.9", "3", "0", "7", "02 03 00 00 00 07 04 3B",
                               19, "02 03 00 00 00 07 04 3B "},
                      ReadCase{"StartBelowZeroSentAsZero", "1", "3", "-1", "7",
                               "01 03 00 00 00 07 04 08", 19, "01 03 00 00 00 07 04 08 "},
                      ReadCase{"LargestStationAndFunction", "250.9", "127.4", "10", "1",
                               "FA 7F 00 0A 00 01 E0 49", 7, "FA 7F 00 A 00 01 E0 49 "},
                      ReadCase{"BlanksAndExponentAreNumbers", " 1 ", "3e0", "255", "7",
                               "01 03 00 FF 00 07 34 38", 19, "01 03 00 FF 00 07 34 38 "}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Reading, PreparesThePortBeforeItSendsAndNoByteFollowsTheCrc) {
    comDoOnce_Click(tool);
    // The buffer is emptied and the events are held off at threshold 0 before the new threshold is
    // set; the output comes last, so that no byte of an older reply is counted as part of this
    // one.
    EXPECT_EQ(port.operations, (Ops{"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0",
                                    "RThreshold=19", "Output=01 03 00 00 00 07 04 08 "}));
    ASSERT_EQ(port.written.size(), 1u);
    EXPECT_EQ(port.written[0].size(), 8u);
}

TEST_F(Reading, EmptiesTheReceiveDumpBeforeSending) {
    // Stands for the bytes of an earlier reply, which would otherwise run together with the next
    // one.
    tool.window.txtState.text = " 01 03";
    comDoOnce_Click(tool);
    EXPECT_EQ(tool.window.txtState.text, "");
}

// --- The single read: its checks, in their order -------------------------------------------

struct CheckCase {
    const char* name;
    const char* station;
    const char* function;
    const char* start;
    const char* count;
    const char* message;
};

// Also used for the station and function ranges below, so that a value out of range must leave the
// tool as untouched as one that is not a number.
class SingleReadCheck : public Reading, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SingleReadCheck, ShowsTheFirstFailingCheckAndChangesNothing) {
    const CheckCase& c = GetParam();
    setFields(c.station, c.function, c.start, c.count);
    // These values differ from those of a fresh tool, so a check that runs after the first change
    // to the window would be caught.
    setCounters("4", "2");
    tool.window.txtState.text = " 01";
    tool.window.txtCommand.text = "earlier request ";
    tool.window.indicator.raise(IndicatorImage::imgConnected);

    comDoOnce_Click(tool);

    EXPECT_EQ(messages.shown, messagesOf(c.message));
    // Not even the preparing calls may happen, or a refused read would throw away bytes that are
    // still waiting.
    EXPECT_TRUE(port.operations.empty());
    EXPECT_EQ(tool.window.lblCounter.caption, "4");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "2");
    EXPECT_EQ(tool.window.txtState.text, " 01");
    EXPECT_EQ(tool.window.txtCommand.text, "earlier request ");
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
    // No request has been recorded, so a byte that arrives later is not taken for the reply to
    // this read.
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::None);
}

// The order is station, function, count, start and last the range of the count. With "z" as start
// and "seven" as count the count is reported; with "x" as start and 9 as count the start is,
// because all formats are checked before the range.
INSTANTIATE_TEST_SUITE_P(
    Fields, SingleReadCheck,
    ::testing::Values(
        CheckCase{"StationFirst", "x", "y", "z", "w", "你输入的设备地址格式有误!"},
        CheckCase{"EmptyStation", "", "3", "0", "7", "你输入的设备地址格式有误!"},
        CheckCase{"FunctionBeforeCountAndStart", "1", "0x03", "z", "w", "你输入的功能码格式有误!"},
        CheckCase{"CountBeforeStart", "1", "3", "z", "seven", "你输入的数据长度格式有误!"},
        CheckCase{"StartLast", "1", "3", "zero", "7", "你输入的起始地址格式有误!"},
        CheckCase{"CountNine", "1", "3", "0", "9", CountRangeMessage},
        CheckCase{"CountZero", "1", "3", "0", "0", CountRangeMessage},
        CheckCase{"CountBelowOne", "1", "3", "0", "0.99", CountRangeMessage},
        CheckCase{"CountNegative", "1", "3", "0", "-1", CountRangeMessage},
        CheckCase{"CountFarAbove", "1", "3", "0", "1e9", CountRangeMessage},
        CheckCase{"FormatsBeforeCountRange", "1", "3", "x", "9", "你输入的起始地址格式有误!"}),
    [](const auto& row) { return std::string(row.param.name); });

// A station outside 1 to 250 or a function code outside 1 to 127 has no place in the request:
// refused with the field's own message rather than sent as 0x00, the broadcast or no function.
INSTANTIATE_TEST_SUITE_P(
    StationAndFunctionRange, SingleReadCheck,
    ::testing::Values(
        CheckCase{"Station256", "256", "3", "0", "7", "你输入的设备地址格式有误!"},
        CheckCase{"Station251", "251", "3", "0", "7", "你输入的设备地址格式有误!"},
        CheckCase{"StationMinusOne", "-1", "3", "0", "7", "你输入的设备地址格式有误!"},
        CheckCase{"StationHuge", "1e308", "3", "0", "7", "你输入的设备地址格式有误!"},
        CheckCase{"StationHalf", "0.5", "3", "0", "7", "你输入的设备地址格式有误!"},
        CheckCase{"StationZero", "0", "3", "0", "7", "你输入的设备地址格式有误!"},
        CheckCase{"Function256", "1", "256", "0", "7", "你输入的功能码格式有误!"},
        CheckCase{"FunctionRoundsTo128", "1", "127.5", "0", "7", "你输入的功能码格式有误!"},
        CheckCase{"FunctionZero", "1", "0", "0", "7", "你输入的功能码格式有误!"},
        CheckCase{"FunctionHalfRoundsToZero", "1", "0.5", "0", "7", "你输入的功能码格式有误!"},
        CheckCase{"StationRangeBeforeFunctionFormat", "300", "x", "0", "7",
                  "你输入的设备地址格式有误!"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Reading, PortClosedShowsItsMessageTurnsRedAndHoldsPolling) {
    Command1_Click(tool);
    // Raised after the closing, so that the red mark seen at the end can only come from the read.
    tool.window.indicator.raise(IndicatorImage::imgConnected);
    tool.window.txtState.text = " 01";
    port.operations.clear();

    comDoOnce_Click(tool);

    EXPECT_EQ(messages.shown, messagesOf(PortClosedMessage));
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgNotConnected);
    // This is what holds the following ticks, so that one closed port does not bring up a message
    // at every tick.
    EXPECT_FALSE(tool.state.CommReady);
    EXPECT_TRUE(port.operations.empty());
    // The poll was counted and the dump emptied before the port was looked at.
    EXPECT_EQ(tool.window.lblCounter.caption, "1");
    EXPECT_EQ(tool.window.txtState.text, "");
}

// A port whose device vanished after it was found open: writing fails.
class VanishingPort : public testing::FakeSerialPort {
public:
    // Records the attempt and reports failure without adding to the written frames. The frame text
    // ends in a blank, hence the two blanks before "failed" in the expected entry.
    bool Output(std::span<const std::uint8_t> bytes) override {
        operations.push_back("Output=" + frameText(bytes) + " failed");
        return false;
    }
};

TEST(ReadingOnAVanishedPort, AFailedWriteIsPassedOverAndTheRequestStillShown) {
    VanishingPort port;
    testing::RecordingOutlet messages;
    // The tool is built by hand because the fixture brings its own port. No start-up runs here, so
    // the handlers have to be connected, the station and count filled in and the port opened
    // before the click.
    Tool tool{port, messages};
    connectHandlers(tool);
    tool.window.txtStationID.text = "1";
    tool.window.txtDataLength.text = "1";
    port.setPortOpen(true);

    comDoOnce_Click(tool);

    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(port.operations.back(), "Output=01 03 00 00 00 01 84 0A  failed");
    // The request stays visible and the tool goes on waiting for seven bytes, just as after a
    // successful write.
    EXPECT_EQ(tool.window.txtCommand.text, "01 03 00 00 00 01 84 A ");
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::RegisterRead);
    EXPECT_EQ(port.RThreshold(), 7);
}

// --- Counters -----------------------------------------------------------------------------

// The counters only count: whatever they show, a read goes out and adds one poll.
struct CounterCase {
    const char* name;
    const char* polls;
    const char* receptions;
    // Chooses the way the read starts: a timer tick or a click on the single read. The wrap of the
    // poll counter is tested by tick.
    bool byTick;
    const char* pollsAfter;
};

class CountersNeverHoldARead : public Reading, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CountersNeverHoldARead, TheReadGoesOutAndOnlyThePollIsCounted) {
    const CounterCase& c = GetParam();
    setCounters(c.polls, c.receptions);
    if (c.byTick) {
        tick();
    } else {
        comDoOnce_Click(tool);
    }
    EXPECT_EQ(port.written.size(), 1u);
    EXPECT_EQ(tool.window.lblCounter.caption, c.pollsAfter);
    // Sending must not touch the receive counter; it changes only when something arrives.
    EXPECT_EQ(tool.window.lblErrCounter.caption, c.receptions);
    EXPECT_TRUE(messages.shown.empty());
}

// In the first row the tick finds 65536, starts again from 0 and counts its own poll, which gives
// 1. "lost" counts as 0 and also becomes 1, while "?" is left as it stands, because a read does
// not rewrite the receive counter.
INSTANTIATE_TEST_SUITE_P(
    Counters, CountersNeverHoldARead,
    ::testing::Values(
        // After 65536 polls the tick starts the poll counter again from 0.
        CounterCase{"PollCounterWrapsBelowTheReceiveCount", "65536", "65000", true, "1"},
        CounterCase{"MoreReceptionsThanPolls", "3", "5", false, "4"},
        CounterCase{"EqualCounts", "3", "4", false, "4"},
        CounterCase{"CaptionsThatAreNoNumbersCountAsZero", "lost", "?", false, "1"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Reading, AfterTwoAddressReadsTheNextReadGoesOut) {
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(click(tool, "cmdReadAdd"));
        // The seven bytes complete the reply, so each round adds one reception. Address reads add
        // no poll, which leaves the receive counter ahead at 2 against 0.
        port.deliver(bytesOf("01 03 02 00 01 79 84"));
    }
    ASSERT_EQ(tool.window.lblErrCounter.caption, "2");
    comDoOnce_Click(tool);
    // Two address reads and this register read make three frames.
    ASSERT_EQ(port.written.size(), 3u);
    EXPECT_EQ(port.written[2], bytesOf("01 03 00 00 00 07 04 08"));
    EXPECT_EQ(tool.window.lblCounter.caption, "1");
}

TEST_F(Reading, AfterListeningTheNextReadGoesOut) {
    // Listening sends nothing, so the two uploads below raise only the receive counter.
    Command2_Click(tool);
    port.deliver(bytesOf("01 03 02 00 0A 38 43"));
    port.deliver(bytesOf("01 03 02 00 0B F9 83"));
    ASSERT_EQ(tool.window.lblErrCounter.caption, "2");
    comDoOnce_Click(tool);
    // The only frame on the wire is that of the click.
    EXPECT_EQ(port.written.size(), 1u);
    EXPECT_EQ(tool.window.lblCounter.caption, "1");
}

// --- Cyclic reading -----------------------------------------------------------------------

struct IntervalCase {
    const char* name;
    const char* text;
    // An accepted text has no message, and the test takes its branch by this.
    const char* message; // empty when accepted
    // The interval after the click. A refused text has to leave the 700 that the test sets
    // beforehand.
    int interval;
};

class CyclicStart : public Reading, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(CyclicStart, ResetsTheCountersThenChecksTheInterval) {
    const IntervalCase& c = GetParam();
    tool.window.txtTimerSet.text = c.text;
    // The timer is already running, so a refused start can be seen to leave the earlier cyclic
    // reading as it was.
    tool.window.Timer2 = TimerModel{700, true};
    tool.state.CommReady = false;
    setCounters("40", "38");
    tool.state.RecvCount = 38;

    cmdOneM_Click(tool);

    // Both counters restart at 1, not 0, and do so even when the interval is then refused.
    EXPECT_EQ(tool.window.lblCounter.caption, "1");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "1");
    EXPECT_EQ(tool.state.RecvCount, 1);
    EXPECT_TRUE(port.operations.empty());
    if (std::string(c.message).empty()) {
        EXPECT_TRUE(messages.shown.empty());
        // Only an accepted start lifts a hold on the polling.
        EXPECT_TRUE(tool.state.CommReady);
    } else {
        EXPECT_EQ(messages.shown, messagesOf(c.message));
        EXPECT_FALSE(tool.state.CommReady);
    }
    EXPECT_EQ(tool.window.Timer2.interval, c.interval);
    EXPECT_TRUE(tool.window.Timer2.enabled);
}

// The range is checked on the whole part, but the timer gets the rounded value. So 60000.7 passes
// as 60000 and is set as 60001, 49.9 fails as 49, and 100.5 goes to the even 100.
INSTANTIATE_TEST_SUITE_P(
    Intervals, CyclicStart,
    ::testing::Values(IntervalCase{"Letters", "fast", IntervalNotANumberMessage, 700},
                      IntervalCase{"Empty", "", IntervalNotANumberMessage, 700},
                      IntervalCase{"JustBelowFifty", "49.9", IntervalRangeMessage, 700},
                      IntervalCase{"AboveSixtyThousand", "60001", IntervalRangeMessage, 700},
                      IntervalCase{"Fifty", "50", "", 50},
                      IntervalCase{"HalfRoundsToEven", "100.5", "", 100},
                      IntervalCase{"WholePartSixtyThousand", "60000.7", "", 60001}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Reading, NothingIsSentUntilTheFirstTick) {
    cmdOneM_Click(tool);
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(tool.window.Timer2.interval, 1000);
    tick();
    // The start has set the counter to 1, and the first tick adds its poll.
    EXPECT_EQ(tool.window.lblCounter.caption, "2");
    EXPECT_EQ(port.written.size(), 1u);
}

TEST_F(Reading, ATickReplacesACountThatIsNoNumberByOne) {
    tool.window.txtDataLength.text = "many";
    tick();
    // The field itself is rewritten, not just the value used. A click on the single read refuses
    // such a text instead.
    EXPECT_EQ(tool.window.txtDataLength.text, "1");
    ASSERT_EQ(port.written.size(), 1u);
    EXPECT_EQ(port.written[0], bytesOf("01 03 00 00 00 01 84 0A"));
}

// A tick whose read an input check refuses stops the cyclic reading before its message, so that
// the box does not come back after each OK and the stop button stays within reach.
struct RefusedTickCase {
    const char* name;
    const char* field;
    const char* text;
    const char* message;
};

class RefusedTick : public Reading, public ::testing::WithParamInterface<RefusedTickCase> {};

TEST_P(RefusedTick, StopsTheCyclicReadingBeforeItsMessage) {
    const RefusedTickCase& c = GetParam();
    tool.window.txtTimerSet.text = "50";
    cmdOneM_Click(tool);
    // One good read goes out first, which shows that the polling worked until the field was
    // changed.
    tick();
    ASSERT_EQ(port.written.size(), 1u);
    findTextField(tool.window, c.field)->text = c.text;
    std::vector<bool> pollingWhileShown;
    // Looks at the timer while the box is open: stopping it only after the message would leave it
    // running behind the box.
    messages.whileShown = [&](const Message&) {
        pollingWhileShown.push_back(tool.window.Timer2.enabled);
    };

    // The timer ticks only while it is enabled, as the window's timer does.
    for (int i = 0; i < 20; ++i) {
        if (tool.window.Timer2.enabled) {
            tick();
        }
    }

    EXPECT_EQ(messages.shown, messagesOf(c.message));
    EXPECT_EQ(pollingWhileShown, std::vector<bool>{false});
    EXPECT_EQ(tool.window.Timer2.interval, 50);
    EXPECT_EQ(port.written.size(), 1u);
    // 1 from the start and 1 from the good tick; the refused tick is not counted.
    EXPECT_EQ(tool.window.lblCounter.caption, "2");
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedTick,
    ::testing::Values(
        // The count was cleared, a tick put "1" into it, and the operator typed 5 after it.
        RefusedTickCase{"CountFifteen", "txtDataLength", "15", CountRangeMessage},
        RefusedTickCase{"StationNotANumber", "txtStationID", "x", "你输入的设备地址格式有误!"},
        RefusedTickCase{"EmptyFunction", "txtFunID", "", "你输入的功能码格式有误!"},
        RefusedTickCase{"StartNotANumber", "txtStartID", "z", "你输入的起始地址格式有误!"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Reading, AClickRefusedWhilePollingLeavesThePollingOn) {
    cmdOneM_Click(tool);
    tool.window.txtDataLength.text = "9";
    // The same refusal that stops the polling when a tick meets it must not do so for a click.
    comDoOnce_Click(tool);
    EXPECT_EQ(messages.shown, messagesOf(CountRangeMessage));
    EXPECT_TRUE(tool.window.Timer2.enabled);
}

TEST_F(Reading, PollCounterWrapsAboveSixtyFiveThousandFiveHundredThirtyFive) {
    cmdOneM_Click(tool);
    // Set after the start, which would have reset both counters to 1.
    setCounters("65535", "65000");
    tick();
    // The counter does reach 65536; only the tick that finds it above 65535 starts again from 0.
    EXPECT_EQ(tool.window.lblCounter.caption, "65536");
    tick();
    EXPECT_EQ(tool.window.lblCounter.caption, "1");
    tick();
    EXPECT_EQ(tool.window.lblCounter.caption, "2");
    // The wrap leaves the receive counter, and every tick reads.
    EXPECT_EQ(tool.window.lblErrCounter.caption, "65000");
    EXPECT_EQ(port.written.size(), 3u);
}

TEST_F(Reading, ATickWithThePortClosedWarnsOnceThenHoldsUntilThePortIsOpenedAgain) {
    cmdOneM_Click(tool);
    tick();
    ASSERT_EQ(port.written.size(), 1u);
    // Closes the port but leaves the timer on, so the next tick still tries to read.
    Command1_Click(tool);

    tick();
    EXPECT_EQ(messages.shown, messagesOf(PortClosedMessage));
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgNotConnected);
    EXPECT_FALSE(tool.state.CommReady);
    // Taken after the tick that found the port closed, because that tick still counted its poll.
    // The held ticks below must add nothing.
    const std::string heldCount = tool.window.lblCounter.caption;

    tick();
    tick();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(tool.window.lblCounter.caption, heldCount);

    // A successful opening sets CommReady, and the same timer goes on without a new start.
    cmdCom_Click(tool);
    tick();
    EXPECT_EQ(port.written.size(), 2u);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// Opening the port with the open button resumes the cyclic reading that the closed port held.
struct ReopenCase {
    const char* name;
    bool portAvailable;
    bool resumes;
};

class ReopenWhileHeld : public Reading, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenWhileHeld, ResumesWhenTheOpeningSucceeds) {
    const ReopenCase& c = GetParam();
    cmdOneM_Click(tool);
    tick();
    // The device vanishes: the port closes and the next tick holds the polling.
    port.setPortOpen(false);
    tick();
    ASSERT_FALSE(tool.state.CommReady);
    if (!c.portAvailable) {
        port.unavailablePorts = {1};
    }

    cmdCom_Click(tool);
    tick();

    EXPECT_EQ(tool.state.CommReady, c.resumes);
    // One frame went out before the port vanished; a second one is possible only if the polling
    // resumed.
    EXPECT_EQ(port.written.size(), c.resumes ? 2u : 1u);
    // The timer stays on in both cases; the hold rests on CommReady alone.
    EXPECT_TRUE(tool.window.Timer2.enabled);
}

INSTANTIATE_TEST_SUITE_P(Opening, ReopenWhileHeld,
                         ::testing::Values(ReopenCase{"DeviceBack", true, true},
                                           ReopenCase{"DeviceStillGone", false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Reading, ChoosingAPortResumesHeldPolling) {
    cmdOneM_Click(tool);
    Command1_Click(tool);
    tick();
    ASSERT_FALSE(tool.state.CommReady);
    // Choosing entry 0 opens port 1 and sets CommReady, which is enough for the next tick to read.
    tool.window.Combo1.setSelectedIndex(0);
    tick();
    // The first tick met a closed port and sent nothing, so this frame comes from the tick after
    // the choice.
    EXPECT_EQ(port.written.size(), 1u);
}

TEST_F(Reading, CyclicStartOnAClosedPortIsAcceptedAndTheFirstTickHolds) {
    Command1_Click(tool);
    cmdOneM_Click(tool);
    // The start does not look at the port; the first tick does and reports it.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(tool.window.Timer2.enabled);
    tick();
    EXPECT_EQ(messages.shown, messagesOf(PortClosedMessage));
    EXPECT_FALSE(tool.state.CommReady);
}

// A tick while the reply to the read before is still coming in (fewer bytes than its threshold
// arrived and its reply time at the line's baud rate has not passed) leaves it alone: it sends
// nothing, counts no poll and keeps the bytes; the next tick goes on.
TEST_F(Reading, AtTwentyFourHundredBaudAndFiftyMillisecondsEveryReplyStillArrives) {
    chooseBaud("2400");
    tool.window.txtTimerSet.text = "50";
    cmdOneM_Click(tool);
    const auto reply = bytesOf("01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91");
    for (int poll = 0; poll < 3; ++poll) {
        // Overwritten before each poll, so that the check below proves that this reply was decoded
        // and not an earlier one.
        tool.window.txtValue[0].text = "-";
        tick(std::chrono::milliseconds(50));
        ASSERT_EQ(port.written.size(), static_cast<std::size_t>(poll + 1));
        // The 19 bytes take 79 ms: 12 of them have come by the next tick, 50 ms later.
        port.deliver({reply.begin(), reply.begin() + 12});
        // Only 12 of 19 bytes have come, so this tick has to step back. A read here would empty
        // the buffer and lose the first part of the reply.
        tick(std::chrono::milliseconds(50));
        EXPECT_EQ(port.written.size(), static_cast<std::size_t>(poll + 1));
        port.deliver({reply.begin() + 12, reply.end()});
        EXPECT_EQ(tool.window.txtValue[0].text, "12.34");
    }
    // The start sets both counters to 1 and three polls with three replies bring them to 4; the
    // three held ticks are not counted.
    EXPECT_EQ(tool.window.lblCounter.caption, "4");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "4");
}

struct DueReplyCase {
    const char* name;
    const char* rate;
    const char* arrived; // bytes of the reply that came before the tick
    // Time from the request to the tick. A byte takes 10 bits on the line, so 27 bytes at 2400
    // baud take 112.5 ms; with the 200 ms added, 312 is still held and 313 is not.
    int tickAfterMs;
    bool held;
};

class TickWhileAReplyIsDue : public Reading, public ::testing::WithParamInterface<DueReplyCase> {};

TEST_P(TickWhileAReplyIsDue, LeavesItAloneUntilItsReplyTimePassed) {
    const DueReplyCase& c = GetParam();
    chooseBaud(c.rate);
    comDoOnce_Click(tool);
    const auto arrived = bytesOf(c.arrived);
    // Fewer bytes than the threshold raise no event, so they are still in the buffer when the tick
    // comes.
    port.deliver(arrived);

    tick(std::chrono::milliseconds(c.tickAfterMs));

    EXPECT_EQ(port.written.size(), c.held ? 1u : 2u);
    EXPECT_EQ(tool.window.lblCounter.caption, c.held ? "1" : "2");
    // A held tick leaves the partial reply in place; a tick that goes on discards it before
    // sending its own request.
    EXPECT_EQ(port.receiveBuffer(), c.held ? arrived : std::vector<std::uint8_t>{});
}

// A read of seven registers: its reply time is the 8-byte request and the 19-byte reply on the
// wire plus 200 ms, 312.5 ms at 2400 baud and 228.1 ms at 9600 baud.
INSTANTIATE_TEST_SUITE_P(
    Ticks, TickWhileAReplyIsDue,
    ::testing::Values(
        DueReplyCase{"HalfAReplyAt2400BaudAfter50Ms", "2400", "01 03 0E 04 D2 0C E4 27 10 01 F4",
                     50, true},
        DueReplyCase{"NothingYetAt2400BaudJustBeforeTheReplyTime", "2400", "", 312, true},
        DueReplyCase{"NothingAt2400BaudAfterTheReplyTime", "2400", "", 313, false},
        DueReplyCase{"HalfAReplyAt9600BaudAfterTheReplyTime", "9600", "01 03 0E 04", 229, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Reading, ATickAfterTheReplyCameOrAnotherRequestGoesOn) {
    tool.window.txtDataLength.text = "1";
    comDoOnce_Click(tool);
    // All seven bytes are there, so nothing is due any more and a tick only 10 ms later may read.
    port.deliver(bytesOf("01 03 02 04 D2 3A D9"));
    tick(std::chrono::milliseconds(10));
    EXPECT_EQ(port.written.size(), 2u);

    // The read sent by the last tick is still unanswered here. The address read takes its place,
    // so the next tick no longer waits for that reply.
    ASSERT_TRUE(click(tool, "cmdReadAdd"));
    tick(std::chrono::milliseconds(10));
    EXPECT_EQ(port.written.size(), 4u);

    // Listening also ends the wait for the last read, and the tick adds the fifth frame.
    Command2_Click(tool);
    tick(std::chrono::milliseconds(10));
    EXPECT_EQ(port.written.size(), 5u);
}

TEST_F(Reading, StopOnlyDisablesTheTimer) {
    cmdOneM_Click(tool);
    tick();
    // Whatever the start and the tick did is dropped, so an empty list at the end shows that
    // stopping never touches the port.
    port.operations.clear();
    cmdStopOnce_Click(tool);
    EXPECT_FALSE(tool.window.Timer2.enabled);
    EXPECT_EQ(tool.window.Timer2.interval, 1000);
    EXPECT_EQ(tool.window.lblCounter.caption, "2");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "1");
    EXPECT_TRUE(tool.state.CommReady);
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::ImgYellow);
    // The threshold has to stay at 19, because the reply to the last read may still be on its way.
    EXPECT_EQ(port.RThreshold(), 19);
    EXPECT_TRUE(port.operations.empty());
}

TEST_F(Reading, AReplyAfterStopIsStillShown) {
    tool.window.txtDataLength.text = "1";
    comDoOnce_Click(tool);
    cmdStopOnce_Click(tool);
    // The seven-byte reply arrives after the stop and is decoded as usual: 04 D2 is 1234, shown as
    // 12.34.
    port.deliver(bytesOf("01 03 02 04 D2 3A D9"));
    EXPECT_EQ(tool.window.txtValue[0].text, "12.34");
}

// --- Listen mode --------------------------------------------------------------------------

TEST_F(Reading, ListenModeSendsNothingAndAwaitsUploadsOfSevenBytes) {
    tool.window.txtCommand.text = "01 03 00 00 00 07 04 08 ";
    cmdOneM_Click(tool);
    // Counts other than zero, so that the reset by the listen button can be seen.
    tool.state.RecvCount = 9;
    setCounters("12", "9");

    Command2_Click(tool);

    // The buffer is emptied twice and the threshold ends at 7, the length of a read reply with one
    // register. There is no output entry.
    EXPECT_EQ(port.operations, (Ops{"InBufferCount=0", "InputLen=0", "InputMode=1",
                                    "InBufferCount=0", "InputLen=0", "RThreshold=7"}));
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(tool.window.txtCommand.text, "01 03 00 00 00 07 04 08 ");
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::ImgYellow);
    // Set as for a read, so that uploaded frames take the same path as replies.
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::RegisterRead);
    // Listening restarts the counters at 0, whereas the cyclic start sets them to 1.
    EXPECT_EQ(tool.window.lblCounter.caption, "0");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "0");
    EXPECT_EQ(tool.state.RecvCount, 0);
    // Cyclic reading is left as it was.
    EXPECT_TRUE(tool.window.Timer2.enabled);
    EXPECT_TRUE(tool.state.CommReady);
}

TEST_F(Reading, ListenModeOnAClosedPortBehavesTheSame) {
    Command1_Click(tool);
    port.operations.clear();
    Command2_Click(tool);
    // The threshold is set on a closed port too, and no message appears, unlike with a read.
    EXPECT_EQ(port.RThreshold(), 7);
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::ImgYellow);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::RegisterRead);
}

TEST_F(Reading, AnUploadedFrameIsDecodedLikeAReadReply) {
    Command2_Click(tool);
    // Five bytes stay below the threshold of 7, so nothing is decoded yet.
    port.deliver(bytesOf("01 03 04 04 D2"));
    EXPECT_EQ(tool.window.lblErrCounter.caption, "0");
    // With these four bytes the frame has nine, more than the threshold, and is still taken as a
    // whole. 0C E4 is 3300, shown as 3.30 in the second field.
    port.deliver(bytesOf("0C E4 5E 71"));
    EXPECT_EQ(tool.window.lblErrCounter.caption, "1");
    EXPECT_EQ(tool.window.txtValue[0].text, "12.34");
    EXPECT_EQ(tool.window.txtValue[1].text, "3.30");
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
}

// --- From the button to the values shown --------------------------------------------------

TEST_F(Reading, AReadReplyLandsInTheFieldsOfTheStartThatWasSent) {
    // A start of 2 with two registers has to fill txtValue[2] and txtValue[3].
    tool.window.txtStartID.text = "2";
    tool.window.txtDataLength.text = "2";
    comDoOnce_Click(tool);
    ASSERT_EQ(port.RThreshold(), 9);
    // An edit of the start field between the request and its reply moves nothing.
    tool.window.txtStartID.text = "0";
    // Seven of the nine bytes, so the receive counter must not move yet.
    port.deliver(bytesOf("01 03 04 27 10 80 00"));
    EXPECT_EQ(tool.window.lblErrCounter.caption, "0");
    port.deliver(bytesOf("90 82"));
    EXPECT_EQ(tool.window.txtState.text, " 01 03 04 27 10 80 00 90 82");
    // Untouched: the reply is placed by the start that was sent, not by the 0 typed afterwards.
    EXPECT_EQ(tool.window.txtValue[0].text, "0");
    EXPECT_EQ(tool.window.txtValue[2].text, "1.0000");
    // 80 00 is read as the unsigned 32768 and not as a negative number.
    EXPECT_EQ(tool.window.txtValue[3].text, "327.68");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "1");
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
}

// --- Re-entrancy --------------------------------------------------------------------------

TEST_F(Reading, ATickDuringAMessageBoxStartsNoSecondRead) {
    // Makes each tick fail its first check, which opens the message box the test needs.
    tool.window.txtStationID.text = "one";
    cmdOneM_Click(tool);
    int ticksWhileShown = 0;
    messages.whileShown = [&](const Message&) {
        ++ticksWhileShown;
        // Both ticks arrive while the outer one still runs. The gate drops them instead of keeping
        // them for later, so they bring up no further message.
        tick();
        tick();
    };

    tick();

    EXPECT_EQ(ticksWhileShown, 1);
    EXPECT_EQ(messages.shown, messagesOf("你输入的设备地址格式有误!"));
    // The refusal has stopped the timer, but the helper calls the handler all the same. A second
    // message shows that the gate is free again.
    tick();
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(Reading, APortEventDuringAMessageBoxIsHandledAfterTheRead) {
    // A count of 0 is a number, so the tick does not replace it by 1 but refuses it with a
    // message.
    tool.window.txtDataLength.text = "0";
    std::string receivedWhileShown;
    messages.whileShown = [&](const Message&) {
        // One byte is enough for an event here, as no request has raised the threshold.
        port.deliver(bytesOf("01"));
        receivedWhileShown = tool.window.lblErrCounter.caption;
    };

    tick();

    EXPECT_EQ(receivedWhileShown, "0");
    // Unlike a tick, a port event is not dropped: it runs once the tick that opened the box has
    // ended.
    EXPECT_EQ(tool.window.lblErrCounter.caption, "1");
    EXPECT_EQ(tool.window.txtState.text, " 01");
}

TEST_F(Reading, AHundredThousandEventsBehindAnOpenBoxWaitAsOneAndAreAllCounted) {
    // A compile-time constant, so that the braced conversions to std::size_t below are not
    // narrowing.
    constexpr int Events = 100000;
    tool.window.txtDataLength.text = "0";
    std::size_t heldWhole = 0;
    std::size_t heldCounts = 0;
    messages.whileShown = [&](const Message&) {
        for (int i = 0; i < Events; ++i) {
            port.deliver(bytesOf("01"));
        }
        // Read while the box is open, since the deferred events are worked off as soon as the tick
        // ends.
        heldWhole = tool.gate.deferredWhole();
        heldCounts = tool.gate.deferredCounts();
    };

    tick();

    EXPECT_EQ(heldWhole, 1U);
    // One event is kept whole and the other 99999 only as a number, so the waiting events do not
    // pile up in memory.
    EXPECT_EQ(heldCounts, std::size_t{Events - 1});
    EXPECT_EQ(tool.state.RecvCount, Events);
    EXPECT_EQ(tool.window.lblErrCounter.caption, std::to_string(Events));
    // The one receive event that ran took every byte at once.
    EXPECT_EQ(tool.window.txtState.text.size(), std::size_t{3 * Events});
    EXPECT_TRUE(port.receiveBuffer().empty());
}

} // namespace
} // namespace kv7000
