#include "monitor/exchange_text.h"
#include "protocol/hex_text.h"
#include "tool_fixture.h"
#include "wake/wake_queue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

// Requests of the catalogue, as the set buttons and the read button send them.
const std::string RangeWrite = "FA 06 0A 01 2E E0 D2 71"; // range coefficient 1.2000
const std::string SleepWrite = "FA 06 0A 03 00 0A EF 9E"; // sleep time 10
const std::string ReadSeven = "01 03 00 00 00 07 04 08";
const std::string Upload = "01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91";

class WakeQueueTest : public StartedToolFixture {
protected:
    void SetUp() override {
        StartedToolFixture::SetUp();
        queue.setOnEnded([this](const EndedRequest& ended) {
            ended_.push_back(wakeOutcomeText(ended) + " | " +
                             requestMeaning(ended.request.request.bytes));
            details.push_back(ended.detail);
        });
        queue.setEnabled(true);
    }

    // Lets `span` pass in steps of 5 ms, as the program's timers would.
    void pass(std::chrono::milliseconds span) {
        for (auto step = 0ms; step < span; step += 5ms) {
            port.now += 5ms;
            tool.monitor.advance(port.now);
            queue.advance(port.now);
        }
    }
    void write(int setting, const char* value) {
        tool.window.txtValue[static_cast<std::size_t>(setting + 2)].text = value;
        ASSERT_TRUE(click(tool, "cmdSet(" + std::to_string(setting) + ")"));
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> frames;
        for (const auto& bytes : port.written) {
            std::string text = frameText(bytes);
            text.pop_back();
            frames.push_back(text);
        }
        return frames;
    }
    // The sensor answers the request last written with its echo.
    void echo() { port.deliver(port.written.back()); }

    void chooseBaud(const std::string& rate) {
        const auto& entries = tool.window.Combo2.entries();
        const auto it = std::find(entries.begin(), entries.end(), rate);
        ASSERT_NE(it, entries.end());
        tool.gate.run(
            [&] { tool.window.Combo2.setSelectedIndex(static_cast<int>(it - entries.begin())); });
    }

    WakeQueue queue{tool, [this] { return port.now; }};
    std::vector<std::string> ended_;
    std::vector<std::string> details;
};

TEST_F(WakeQueueTest, OffItSendsOnceAndKeepsNothing) {
    queue.setEnabled(false);
    write(0, "1.2");
    pass(3s);
    EXPECT_EQ(sent(), (std::vector<std::string>{RangeWrite}));
    EXPECT_TRUE(queue.waiting().empty());
}

TEST_F(WakeQueueTest, AnUnansweredWriteIsProbedUntilTheSensorConfirmsIt) {
    write(0, "1.2");
    pass(1200ms);
    // The operator's send, then the head again every probe interval.
    EXPECT_EQ(sent(), (std::vector<std::string>{RangeWrite, RangeWrite, RangeWrite}));
    ASSERT_EQ(queue.waiting().size(), 1U);
    EXPECT_EQ(queue.waiting()[0].tries, 3);
    echo();
    EXPECT_EQ(ended_,
              (std::vector<std::string>{"confirmed | 写 站250 量程系数 (寄存器0x0A01) = 12000 "
                                        "(1.2000)"}));
    EXPECT_TRUE(queue.waiting().empty());
    pass(2s);
    EXPECT_EQ(port.written.size(), 3U);
}

TEST_F(WakeQueueTest, EachSendRestoresTheStateItsReplyNeeds) {
    write(2, "10");
    pass(300ms);
    click(tool, "comDoOnce"); // a read replaces nothing of the write's, and waits too
    tool.state.CmdKind = 0;
    tool.window.txtCommand.text = "typed over";
    port.operations.clear();
    port.fill({0x55});
    pass(600ms);
    // The head, the write, goes out as it first did: buffer emptied, its code and threshold back.
    EXPECT_EQ(sent().back(), SleepWrite);
    EXPECT_TRUE(port.receiveBuffer().empty());
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::AddressReadOrWrite);
    EXPECT_EQ(tool.state.ReplyLength, 6);
    EXPECT_EQ(port.RThreshold(), 6);
    EXPECT_EQ(tool.window.txtCommand.text, "FA 06 0A 03 00 0A EF 9E ");
    EXPECT_EQ(port.operations.front(), "InBufferCount=0");
}

TEST_F(WakeQueueTest, AnUploadSendsTheWholeQueueInOrderWithoutAProbe) {
    write(0, "1.2");
    write(2, "10"); // held until the first has had its time
    pass(550ms);
    const std::size_t before = port.written.size();
    port.deliver(bytesOf(Upload));
    pass(15ms);
    ASSERT_EQ(port.written.size(), before + 1);
    EXPECT_EQ(sent().back(), RangeWrite);
    echo();
    pass(15ms);
    ASSERT_EQ(port.written.size(), before + 2);
    EXPECT_EQ(sent().back(), SleepWrite);
    echo();
    EXPECT_EQ(ended_.size(), 2U);
    EXPECT_EQ(ended_[0].rfind("confirmed | 写 站250 量程系数", 0), 0U);
    EXPECT_EQ(ended_[1].rfind("confirmed | 写 站250 休眠时间", 0), 0U);
}

TEST_F(WakeQueueTest, ANewerRequestReplacesTheOneThatWouldDoTheSame) {
    write(0, "1.2");
    write(0, "1.3");
    click(tool, "comDoOnce");
    click(tool, "comDoOnce");
    ASSERT_EQ(ended_.size(), 2U);
    EXPECT_EQ(ended_[0], "cancelled | 写 站250 量程系数 (寄存器0x0A01) = 12000 (1.2000)");
    EXPECT_EQ(ended_[1], "cancelled | 读 站1 寄存器0 起 7 个");
    ASSERT_EQ(queue.waiting().size(), 2U);
    EXPECT_EQ(requestMeaning(queue.waiting()[0].request.bytes),
              "写 站250 量程系数 (寄存器0x0A01) = 13000 (1.3000)");
}

struct ReplyCase {
    const char* name;
    const char* reply; // to the range write
    const char* outcome;
};

const ReplyCase replyCases[] = {
    {"EchoConfirms", "FA 06 0A 01 2E E0 D2 71", "confirmed"},
    {"ExceptionEndsIt", "01 86 02 C3 A1", "exception 02"},
    {"DifferentEchoIsAMismatch", "FA 06 0A 01 2E E1 13 B1", "mismatch"},
};

class WakeReplies : public WakeQueueTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(WakeReplies, EndTheRequestWithTheirOutcome) {
    write(0, "1.2");
    pass(550ms); // the first probe is on the wire
    port.deliver(bytesOf(GetParam().reply));
    ASSERT_EQ(ended_.size(), 1U);
    EXPECT_EQ(ended_[0].substr(0, ended_[0].find(" |")), GetParam().outcome);
    EXPECT_TRUE(queue.waiting().empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, WakeReplies, ::testing::ValuesIn(replyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(WakeQueueTest, ExpiryCancelAndAClosedPortEndEveryWait) {
    ASSERT_TRUE(queue.setExpiry(2s));
    write(0, "1.2");
    pass(2100ms);
    EXPECT_EQ(ended_.back().rfind("expired | ", 0), 0U);

    write(2, "10");
    write(3, "5");
    queue.cancel(queue.waiting()[1].id, "operator");
    EXPECT_EQ(ended_.back().rfind("cancelled | 写 站250 醒来时间", 0), 0U);
    click(tool, "Command1"); // the port closes
    pass(600ms);
    EXPECT_EQ(ended_.back().rfind("cancelled | 写 站250 休眠时间", 0), 0U);
    EXPECT_TRUE(queue.waiting().empty());
    const std::size_t written = port.written.size();
    pass(2s);
    EXPECT_EQ(port.written.size(), written);
}

TEST_F(WakeQueueTest, CyclicReadingAndTheListenModeNeverQueue) {
    tool.window.txtTimerSet.text = "100";
    click(tool, "cmdOneM");
    tick(tool);
    click(tool, "Command2");
    EXPECT_TRUE(queue.waiting().empty());
}

TEST_F(WakeQueueTest, SettingsOutsideTheirRangesAreRefused) {
    EXPECT_FALSE(queue.setProbeInterval(49ms));
    EXPECT_FALSE(queue.setProbeInterval(60001ms));
    EXPECT_TRUE(queue.setProbeInterval(50ms));
    EXPECT_FALSE(queue.setExpiry(0s));
    EXPECT_FALSE(queue.setExpiry(std::chrono::seconds(24 * 3600 + 1)));
    EXPECT_EQ(queue.expiry(), WakeQueue::DefaultExpiry);
}

// A write answered after its reply timeout, before anything else went out, is confirmed by that
// late echo: it is not sent again.
TEST_F(WakeQueueTest, ALateEchoConfirmsTheWriteWithoutSendingItAgain) {
    write(0, "1.2");
    pass(250ms);
    echo();
    ASSERT_EQ(ended_.size(), 1U);
    EXPECT_EQ(ended_[0].rfind("confirmed | ", 0), 0U);
    pass(2s);
    EXPECT_EQ(port.written.size(), 1U);
}

// A sensor that uploads as it wakes, just before it answers, gets its write confirmed.
TEST_F(WakeQueueTest, AnUploadJustBeforeTheEchoLeavesTheWriteConfirmed) {
    write(0, "1.2");
    pass(20ms);
    std::vector<std::uint8_t> burst = bytesOf(Upload);
    const auto& request = port.written.back();
    burst.insert(burst.end(), request.begin(), request.end());
    port.deliver(burst);
    ASSERT_EQ(ended_.size(), 1U);
    EXPECT_EQ(ended_[0].rfind("confirmed | ", 0), 0U);
    EXPECT_EQ(tool.monitor.counters().uploads, 1U);
}

// Four set buttons clicked with no pause: one request on the wire at a time, each after the
// previous reply and the line's silence, each confirmed by its own echo.
TEST_F(WakeQueueTest, QuickClicksLeaveOneAfterAnother) {
    write(0, "1.2");
    write(1, "5");
    write(2, "10");
    write(3, "10");
    ASSERT_EQ(port.written.size(), 1U);
    for (std::size_t answered = 1; answered <= 4; ++answered) {
        ASSERT_EQ(port.written.size(), answered);
        port.now += 20ms;
        echo();
        pass(15ms);
    }
    EXPECT_EQ(port.written.size(), 4U);
    ASSERT_EQ(ended_.size(), 4U);
    for (const auto& ended : ended_) {
        EXPECT_EQ(ended.rfind("confirmed | ", 0), 0U) << ended;
    }
    const auto& counters = tool.monitor.counters();
    EXPECT_EQ(counters.answered, 4U);
    EXPECT_EQ(counters.noReply, 0U);
}

// A held request goes out once the timer's read on the wire has its reply.
TEST_F(WakeQueueTest, AClickWaitsForTheCyclicReadOnTheWire) {
    tool.window.txtTimerSet.text = "1000";
    click(tool, "cmdOneM");
    tick(tool);
    ASSERT_EQ(port.written.size(), 1U);
    write(0, "1.2");
    EXPECT_EQ(port.written.size(), 1U);
    port.now += 30ms;
    port.deliver(bytesOf(Upload)); // the read's reply
    pass(15ms);
    ASSERT_EQ(port.written.size(), 2U);
    EXPECT_EQ(sent().back(), RangeWrite);
}

struct LineChangeCase {
    const char* name;
    bool port; // else the baud rate
    const char* reason;
};

class WakeLineChanges : public WakeQueueTest,
                        public ::testing::WithParamInterface<LineChangeCase> {};

// The switch closes and reopens the port inside one handler: the sensor on the line may be
// another one, so nothing that waited for the first is sent to it.
TEST_P(WakeLineChanges, EndEveryWaitAsCancelledWithTheReason) {
    write(0, "1.2");
    write(2, "10");
    if (GetParam().port) {
        tool.gate.run([&] { tool.window.Combo1.setSelectedIndex(1); });
    } else {
        chooseBaud("19200");
    }
    ASSERT_EQ(ended_.size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ended_[i].rfind("cancelled | ", 0), 0U);
        EXPECT_EQ(details[i], GetParam().reason);
    }
    const std::size_t written = port.written.size();
    pass(2s);
    EXPECT_EQ(port.written.size(), written);
}

INSTANTIATE_TEST_SUITE_P(Changes, WakeLineChanges,
                         ::testing::Values(LineChangeCase{"Port", true, "已换端口"},
                                           LineChangeCase{"Baud", false, "已换波特率"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(WakeQueueTest, ChoosingTheSamePortAndBaudKeepsTheWait) {
    write(0, "1.2");
    tool.gate.run([&] { tool.window.Combo1.setSelectedIndex(0); });
    chooseBaud("9600");
    EXPECT_TRUE(ended_.empty());
    EXPECT_EQ(queue.waiting().size(), 1U);
}

// Cancelling goes by the request, not its place in the list: a request that has ended meanwhile
// cancels nothing else.
TEST_F(WakeQueueTest, CancelByIdentityLeavesTheOthers) {
    ASSERT_TRUE(queue.setExpiry(2s));
    write(0, "1.2");
    pass(1s);
    write(2, "10");
    const std::uint64_t first = queue.waiting()[0].id;
    pass(1100ms); // the first expires
    ASSERT_EQ(queue.waiting().size(), 1U);
    EXPECT_FALSE(queue.cancel(first, "operator"));
    EXPECT_EQ(queue.waiting().size(), 1U);
    EXPECT_TRUE(queue.cancel(queue.waiting()[0].id, "operator"));
    EXPECT_TRUE(queue.waiting().empty());
}

// A box the operator has not acknowledged does not stop the queue: its probes and sends go on.
TEST_F(WakeQueueTest, ProbesGoOnBehindAMessageBox) {
    write(0, "1.2");
    const std::size_t before = port.written.size();
    tool.gate.run([&] {
        // As a modal box's nested event loop lets the timers run.
        pass(1200ms);
    });
    EXPECT_EQ(port.written.size(), before + 2);
    tool.gate.run([&] { echo(); });
    EXPECT_EQ(ended_.size(), 1U);
}

} // namespace
} // namespace kv7000::testing
