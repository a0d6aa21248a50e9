/*
 * Types a value into a parameter field, presses its set button through cmdSet_Click and checks
 * what follows on a fake port and a recorded list of messages. An accepted value must leave as one
 * exact eight-byte frame that the window shows too; a refused one must give one message and change
 * nothing else. Both tables start from a tool that holds an earlier read, so that leftovers cannot
 * pass for results. The remaining tests fix the order of the port calls, the six-byte reply and
 * the case of a closed port.
 */
#include "handlers/parameter_write.h"
#include "handlers/port_handlers.h"
#include "sent_request.h"
#include "tool_fixture.h"
#include "tool_snapshot.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace kv7000 {
namespace {

using Ops = std::vector<std::string>;
using testing::bytesOf;
using testing::plainMessage;

constexpr char NotANumber[] = "你输入的值有误，请输入0-9的数据，不能含字母！";
constexpr char NoRegisterForm[] = "你输入的值有误，换算后超出0到65535的范围!";
constexpr char RangeCoefficient[] = "你输入的值有误，正确的值范围为0到6!";
// Below 0.2 the field's hint says why.
constexpr char RangeCoefficientHint[] = "值范围为：0.2到6.0，默认值1.0";
constexpr char MoistureOffset[] = "你输入的值有误，正确的值范围为0到10!";
constexpr char SleepTime[] = "你输入的值有误，正确的值范围为0到65000!";
constexpr char WakeTime[] = "你输入的值有误，正确的值范围为1到65000!";

class ParameterWrite : public testing::StartedToolFixture {
protected:
    // The set buttons count from 0 but their fields start at txtValue[2], so index 0 takes its
    // text from txtValue[2] and index 5 from txtValue[7]. The text must be in place before the
    // click.
    void press(std::int16_t index, const std::string& text) {
        tool.window.txtValue[static_cast<std::size_t>(index) + 2].text = text;
        cmdSet_Click(tool, index);
    }
};

// Expected frames, CRC included, come from an independent CRC-16/MODBUS routine.
struct SentCase {
    const char* name;
    std::int16_t index;
    std::string text;
    // Station FA, function 06, register, value and CRC, low CRC byte first. The register is 0x0A01
    // plus the index, so index 4 writes 0A 05.
    std::string frame;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const SentCase& c, std::ostream* os) {
    *os << c.name;
}

class ParameterWriteSends : public ParameterWrite,
                            public ::testing::WithParamInterface<SentCase> {};

TEST_P(ParameterWriteSends, TheFrameOnTheWireAndInTheWindow) {
    const SentCase& c = GetParam();
    testing::leaveEarlierRead(tool);
    press(c.index, c.text);
    testing::expectSent(tool, port, messages, c.frame, {cmd_kind::AddressReadOrWrite, 6, 6});
}

// Index 0 is scaled by 10000 and index 1 by 100; the others are sent unscaled. Halves then go to
// the even neighbour: 0.125 becomes 12.5 and is sent as 12 (00 0C), while 3.5 is sent as 4. A
// negative offset wraps by 65536: -5 becomes -500, then 65036, which is FE 0C.
const SentCase sentCases[] = {
    {"RangeOne", 0, "1.0", "FA 06 0A 01 27 10 D4 65"},
    {"RangeSixIsInclusive", 0, "6", "FA 06 0A 01 EA 60 81 11"},
    {"RangeTwoTenths", 0, "0.2", "FA 06 0A 01 07 D0 CD F5"},
    {"RangeTwoTenthsWithBlanks", 0, " 2e-1", "FA 06 0A 01 07 D0 CD F5"},
    {"OffsetMinusFiveWraps", 1, "-5", "FA 06 0A 02 FE 0C 7E 3C"},
    {"OffsetZero", 1, "0", "FA 06 0A 02 00 00 3E 59"},
    {"OffsetTenIsInclusive", 1, "10", "FA 06 0A 02 03 E8 3E E7"},
    {"OffsetHalfwayGoesToEven", 1, "0.125", "FA 06 0A 02 00 0C 3E 5C"},
    // As 32-bit floats 9.995 x 100 is exactly 999.5 and 0.015 x 100 exactly 1.5.
    {"OffsetScaledAsFloat", 1, "9.995", "FA 06 0A 02 03 E8 3E E7"},
    {"OffsetSmallScaledAsFloat", 1, "0.015", "FA 06 0A 02 00 02 BF 98"},
    {"Sleep65000IsInclusive", 2, "65000", "FA 06 0A 03 FD E8 2F 47"},
    {"SleepZeroIsInclusive", 2, "0", "FA 06 0A 03 00 00 6F 99"},
    {"SleepMinusZeroIsZero", 2, "-0", "FA 06 0A 03 00 00 6F 99"},
    {"SleepTwoAndAHalfGoesDown", 2, "2.5", "FA 06 0A 03 00 02 EE 58"},
    {"SleepThreeAndAHalfGoesUp", 2, "3.5", "FA 06 0A 03 00 04 6E 5A"},
    {"WakeTen", 3, "10", "FA 06 0A 04 00 0A 5E 5F"},
    {"WakeOneIsInclusive", 3, "1", "FA 06 0A 04 00 01 1F 98"},
    {"ModeOne", 4, "1", "FA 06 0A 05 00 01 4E 58"},
    {"ModeTwoUnchecked", 4, "2", "FA 06 0A 05 00 02 0E 59"},
    {"Mode65535", 4, "65535", "FA 06 0A 05 FF FF 8E 28"},
    {"ModeHalfGoesToZero", 4, "0.5", "FA 06 0A 05 00 00 8F 98"},
    {"ModeHighestHalfGoesDown", 4, "65534.5", "FA 06 0A 05 FF FE 4F E8"},
    {"ModeWithBlanksAndExponent", 4, " 1e0 ", "FA 06 0A 05 00 01 4E 58"},
    {"DaMinimum750", 5, "750", "FA 06 0A 06 02 EE FE B4"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParameterWriteSends, ::testing::ValuesIn(sentCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct WriteRefusedCase {
    const char* name;
    std::int16_t index;
    std::string text;
    std::string message;
};

void PrintTo(const WriteRefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ParameterWriteRefuses : public ParameterWrite,
                              public ::testing::WithParamInterface<WriteRefusedCase> {};

TEST_P(ParameterWriteRefuses, WithItsMessageAndNothingElseChanged) {
    const WriteRefusedCase& c = GetParam();
    // The text is set by hand instead of with press, because the snapshot has to lie between the
    // edit and the click to show the click's effect alone.
    tool.window.txtValue[static_cast<std::size_t>(c.index) + 2].text = c.text;
    testing::leaveEarlierRead(tool);
    const auto before = testing::snapshotOf(tool);
    cmdSet_Click(tool, c.index);
    EXPECT_EQ(messages.shown, std::vector{plainMessage(c.message)});
    EXPECT_EQ(testing::snapshotOf(tool), before);
    EXPECT_TRUE(port.operations.empty());
}

// The bounds are tested from just outside. A range of -6.5536 scales to -65536, which a wrap by
// 65536 would turn into a plausible 0, so the sign has to be caught before the conversion. A mode
// of 65535.5 rounds to the even 65536 and no longer fits, whereas 65534.5 goes down to 65534.
const WriteRefusedCase writeRefusedCases[] = {
    {"EmptyText", 0, "", NotANumber},
    {"Letters", 1, "abc", NotANumber},
    {"DigitsThenLetters", 2, "12a", NotANumber},
    {"DecimalComma", 3, "1,5", NotANumber},
    // A coefficient of 0 makes every reading of the sensor 0.
    {"RangeZero", 0, "0", RangeCoefficientHint},
    {"RangeJustBelowTwoTenths", 0, "0.1999", RangeCoefficientHint},
    {"RangeMinusZero", 0, "-0", RangeCoefficientHint},
    {"RangeNegative", 0, "-6.5536", RangeCoefficientHint},
    {"RangeFifteenMillionths", 0, "0.00015", RangeCoefficientHint},
    {"RangeAboveSix", 0, "6.1", RangeCoefficient},
    {"OffsetAboveTen", 1, "10.5", MoistureOffset},
    {"SleepAbove65000", 2, "65001", SleepTime},
    {"WakeZero", 3, "0", WakeTime},
    {"WakeBelowOne", 3, "0.99", WakeTime},
    {"WakeAbove65000", 3, "65001", WakeTime},
    {"ModeAbove65535", 4, "65536", NoRegisterForm},
    {"ModeHalfAbove65535", 4, "65535.5", NoRegisterForm},
    {"DaMinimumFarAbove", 5, "1e30", NoRegisterForm},
    // Just below zero after scaling: the wrap gives 65535.5 or more, which rounds to 65536.
    {"OffsetJustBelowZero", 1, "-0.004", NoRegisterForm},
    // Too large for a 32-bit float, typed or after scaling.
    {"ModeBeyondFloat", 4, "1e39", NoRegisterForm},
    {"OffsetBeyondFloat", 1, "-1e39", NoRegisterForm},
    {"RangeBeyondFloatNegative", 0, "-3e38", RangeCoefficientHint},
    {"RangeBeyondFloatTyped", 0, "1e39", NoRegisterForm},
    // The range check comes first: 70000 has no register form either.
    {"RangeCheckBeforeRegisterForm", 3, "70000", WakeTime},
};

// A sleep time below 0 is refused like one above 65000, instead of wrapping to 65535 and more.
const WriteRefusedCase sleepBelowZeroCases[] = {
    {"SleepMinusOne", 2, "-1", SleepTime},
    {"SleepMinusHalf", 2, "-0.5", SleepTime},
    {"SleepTinyNegative", 2, "-1e-9", SleepTime},
    {"SleepLowestThatWrapped", 2, "-65536.5", SleepTime},
    {"SleepBelowLowestThatWrapped", 2, "-65537", SleepTime},
};

// The lowest values matter because of the rounding: with a wrap by 65536, -65536.5 would become
// -0.5 and round to 0, a valid register value, while -65537 would become -1 and not fit.
INSTANTIATE_TEST_SUITE_P(SleepBelowZero, ParameterWriteRefuses,
                         ::testing::ValuesIn(sleepBelowZeroCases),
                         [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(Cases, ParameterWriteRefuses, ::testing::ValuesIn(writeRefusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ParameterWrite, PreparesThePortBeforeWritingTheFrame) {
    press(0, "1.0");
    // The receive buffer is emptied and the threshold passes through 0, where no receive event is
    // raised, before it is set to 6. All of this has to precede the output, or old bytes could
    // count towards the new reply.
    EXPECT_EQ(port.operations, (Ops{"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0",
                                    "RThreshold=6", "Output=FA 06 0A 01 27 10 D4 65 "}));
}

TEST_F(ParameterWrite, DiscardsLateBytesAndTakesTheReplyOnceSixBytesWait) {
    // With a threshold of 0 the four bytes raise no event and stay in the buffer, so only the
    // write itself can remove them.
    port.setRThreshold(0);
    port.deliver(bytesOf("01 03 0E 27"));
    press(4, "1");
    EXPECT_TRUE(port.receiveBuffer().empty());
    port.deliver(bytesOf("01 06 0A 05 00"));
    EXPECT_EQ(tool.window.txtState.text, "");
    // The sixth byte reaches the threshold, and the whole reply is taken at once.
    port.deliver(bytesOf("01"));
    EXPECT_EQ(tool.window.txtState.text, " 01 06 0A 05 00 01");
}

TEST_F(ParameterWrite, ClosedPortShowsTheFrameRaisesTheRedMarkAndSendsNothing) {
    Command1_Click(tool);
    testing::leaveEarlierRead(tool);
    // Drops the entries of the closing, so that the list below holds only what the press did.
    port.operations.clear();
    press(2, "65000");
    EXPECT_EQ(tool.window.txtCommand.text, "FA 06 0A 03 FD E8 2F 47 ");
    EXPECT_EQ(tool.window.txtState.text, "");
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::AddressReadOrWrite);
    // The request is recorded in full although it is never sent.
    EXPECT_EQ(tool.state.ReplyLength, 6);
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgNotConnected);
    EXPECT_EQ(port.operations, (Ops{"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0",
                                    "RThreshold=6"}));
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace kv7000
