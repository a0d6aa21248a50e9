/*
 * Drives the two address commands by filling the window's fields and calling the click handlers,
 * then checks the frame on a fake port, the window's texts and the tool's state. Changing an
 * address goes through a chain of checks and either sends one frame or shows one message and
 * leaves everything as it was. Reading the address takes no input and sends a fixed frame. Replies
 * are delivered in pieces, to show at which byte count the tool takes them and which fields they
 * fill.
 */
#include "handlers/address_commands.h"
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
using Frames = std::vector<std::vector<std::uint8_t>>;
using testing::bytesOf;
using testing::plainMessage;

constexpr char BadPresent[] = "你输入的原设备地址格式有误!";
constexpr char BadNew[] = "你输入的目标设备地址格式有误!";
constexpr char ZeroAddress[] = "请指定正确的设备地址，正确值范围为1-250";
// Differs from ZeroAddress in the final exclamation mark alone. That mark is how the tests tell
// which of the two checks refused, so the texts must not be unified.
constexpr char OutOfRange[] = "请指定正确的设备地址，正确值范围为1-250!";

// Station FA is 250, function 03 reads registers, 00 00 is the first register and 00 01 the count;
// the CRC follows, low byte first.
constexpr char AddressRead[] = "FA 03 00 00 00 01 91 81";

class AddressCommands : public testing::StartedToolFixture {
protected:
    // Field 0 holds the address the sensor has now, field 1 the one it should get.
    void changeAddress(const std::string& present, const std::string& target) {
        tool.window.txtSetID[0].text = present;
        tool.window.txtSetID[1].text = target;
        cmdChangeID_Click(tool);
    }
};

// Expected frames, CRC included, come from an independent CRC-16/MODBUS routine.
struct ChangeCase {
    const char* name;
    std::string present;
    std::string target;
    std::string frame;
};

// GoogleTest finds this by the type's namespace and prints the case's name in failures instead of
// its contents.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressChangeSends : public AddressCommands,
                           public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(AddressChangeSends, TheFrameOnTheWireAndInTheWindow) {
    const ChangeCase& c = GetParam();
    // Leaves the state of another command behind, so the test shows that the click sets everything
    // it needs itself.
    testing::leaveEarlierRead(tool);
    changeAddress(c.present, c.target);
    testing::expectSent(tool, port, messages, c.frame, {cmd_kind::AddressChange, 6, 6});
}

// Fields are read as numbers and rounded down: 250.9 becomes 250, or FA, and 1e2 becomes 100, or
// 64 in hex. The frame is the present address, function 06, register 0B 00, the new address and
// the CRC. The new address ends at 250, while the present one may be anything up to 255 that fits
// the frame's first byte.
const ChangeCase changeCases[] = {
    {"StartUpFields", "1", "1", "01 06 0B 00 00 01 4A 2E"},
    {"OneToTwo", "1", "2", "01 06 0B 00 00 02 0A 2F"},
    {"NewAddress250IsInclusive", "1", "250", "01 06 0B 00 00 FA 0B AD"},
    {"NewAddressRoundedDown", "1", "250.9", "01 06 0B 00 00 FA 0B AD"},
    {"PresentAddressRoundedDown", "2.99", "250", "02 06 0B 00 00 FA 0B 9E"},
    {"PresentAddress251", "251", "1", "FB 06 0B 00 00 01 5E 74"},
    {"PresentAddress255", "255", "1", "FF 06 0B 00 00 01 5F F0"},
    {"BlanksAndExponent", " 1 ", "1e2", "01 06 0B 00 00 64 8A 05"},
};

// The names become part of the test names, so they have to be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, AddressChangeSends, ::testing::ValuesIn(changeCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct RefusedCase {
    const char* name;
    std::string present;
    std::string target;
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressChangeRefuses : public AddressCommands,
                             public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AddressChangeRefuses, WithTheFirstFailedCheckAndNothingElseChanged) {
    const RefusedCase& c = GetParam();
    tool.window.txtSetID[0].text = c.present;
    tool.window.txtSetID[1].text = c.target;
    testing::leaveEarlierRead(tool);
    // Taken after the fields and the earlier state are set, so any difference later comes from the
    // click.
    const auto before = testing::snapshotOf(tool);
    cmdChangeID_Click(tool);
    EXPECT_EQ(messages.shown, std::vector{plainMessage(c.message)});
    EXPECT_EQ(testing::snapshotOf(tool), before);
    // Refusal comes before the port is prepared, so not even its buffer is cleared.
    EXPECT_TRUE(port.operations.empty());
}

// The rows fix the order of the checks: format of the present address, format of the new one, zero
// in either, then the range. So 0 with 300 reports the zero. Rounding goes down and not towards
// zero: 0.7 becomes 0 and is reported as zero, while -0.5 becomes -1 and is out of range.
const RefusedCase refusedCases[] = {
    {"PresentLettersWhateverTheNew", "abc", "xyz", BadPresent},
    {"PresentEmpty", "", "0", BadPresent},
    {"NewLetters", "1", "abc", BadNew},
    {"NewEmpty", "0", "", BadNew},
    {"NewZero", "1", "0", ZeroAddress},
    {"NewZeroWithFraction", "1", "0.0", ZeroAddress},
    {"NewRoundsDownToZero", "1", "0.7", ZeroAddress},
    {"PresentZero", "0", "1", ZeroAddress},
    {"PresentMinusZero", "-0", "1", ZeroAddress},
    {"ZeroBeforeNewAbove250", "0", "300", ZeroAddress},
    {"NewAbove250", "1", "251", OutOfRange},
    // No one-byte form, refused after the checks above.
    {"PresentNegative", "-1", "1", OutOfRange},
    {"PresentRoundsDownToNegative", "-0.5", "1", OutOfRange},
    {"PresentAbove255", "256", "1", OutOfRange},
    {"PresentHuge", "1e300", "1", OutOfRange},
    {"NewNegative", "1", "-3", OutOfRange},
    {"NewRoundsDownToNegative", "1", "-0.5", OutOfRange},
};

INSTANTIATE_TEST_SUITE_P(Cases, AddressChangeRefuses, ::testing::ValuesIn(refusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AddressCommands, ChangePreparesThePortBeforeWritingTheFrame) {
    changeAddress("1", "2");
    // The whole list is compared in order, so a preparation step moved behind the output fails.
    EXPECT_EQ(port.operations, (Ops{"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0",
                                    "RThreshold=6", "Output=01 06 0B 00 00 02 0A 2F "}));
}

TEST_F(AddressCommands, ReadAsksStation250ForOneRegisterAndAwaitsSixBytes) {
    testing::leaveEarlierRead(tool);
    cmdReadAdd_Click(tool);
    // A reply with one register has 3 + 2 + 2 = 7 bytes, yet the threshold is 6, so the tool may
    // take it one byte short. The last two tests cover both outcomes.
    EXPECT_EQ(port.operations, (Ops{"InBufferCount=0", "InputLen=0", "InputMode=1", "RThreshold=0",
                                    "RThreshold=6", std::string("Output=") + AddressRead + " "}));
    testing::expectSent(tool, port, messages, AddressRead, {cmd_kind::AddressReadOrWrite, 7, 6});
}

TEST_F(AddressCommands, ReadIgnoresTheAddressFields) {
    // These two texts would make the address change refuse, and station 7 would start the frame
    // with 07 if it were used.
    tool.window.txtSetID[0].text = "abc";
    tool.window.txtSetID[1].text = "0";
    tool.window.txtStationID.text = "7";
    cmdReadAdd_Click(tool);
    EXPECT_EQ(port.written, Frames{bytesOf(AddressRead)});
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AddressCommands, ClosedPortShowsTheFrameRaisesTheRedMarkAndSendsNothing) {
    struct Case {
        const char* name;
        void (*click)(Tool&);
        std::int16_t cmdKind;
        std::string text;
    };
    const Case cases[] = {
        {"change", cmdChangeID_Click, cmd_kind::AddressChange, "01 06 0B 00 00 01 4A 2E "},
        {"read", cmdReadAdd_Click, cmd_kind::AddressReadOrWrite, std::string(AddressRead) + " "},
    };
    // The fixture starts with the port open, so this click closes it.
    Command1_Click(tool);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::leaveEarlierRead(tool);
        // Drops what closing the port and the case before recorded.
        port.operations.clear();
        c.click(tool);
        EXPECT_EQ(tool.window.txtCommand.text, c.text);
        EXPECT_EQ(tool.window.txtState.text, "");
        // The command kind is set although nothing goes out.
        EXPECT_EQ(tool.state.CmdKind, c.cmdKind);
        EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgNotConnected);
        EXPECT_EQ(port.operations, (Ops{"InBufferCount=0", "InputLen=0", "InputMode=1",
                                        "RThreshold=0", "RThreshold=6"}));
        EXPECT_TRUE(port.written.empty());
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(AddressCommands, ChangeReplyShowsTheNewAddressFromItsFourthByte) {
    changeAddress("1", "17");
    // Five bytes stay below the threshold of 6, so nothing is taken yet. The sixth completes the
    // reply, whose fourth byte, hex 11, is 16 + 1 = 17.
    port.deliver(bytesOf("11 06 01 11 24"));
    EXPECT_EQ(tool.window.txtSetID[0].text, "1");
    port.deliver(bytesOf("85"));
    EXPECT_EQ(tool.window.txtState.text, " 11 06 01 11 24 85");
    EXPECT_EQ(tool.window.txtSetID[0].text, "17");
    EXPECT_EQ(tool.window.txtStationID.text, "17");
    EXPECT_EQ(tool.window.txtSetID[1].text, "17");
}

TEST_F(AddressCommands, ReadReplyIsTakenOnceSixBytesWaitAndShowsTheSensorsAddress) {
    cmdReadAdd_Click(tool);
    port.deliver(bytesOf("05 03 02 00 05"));
    EXPECT_EQ(tool.window.txtState.text, "");
    // Two bytes arrive together, taking the count from 5 to 7, so the whole reply is read at once.
    port.deliver(bytesOf("89 87"));
    EXPECT_EQ(tool.window.txtState.text, " 05 03 02 00 05 89 87");
    EXPECT_EQ(tool.window.txtSetID[0].text, "5");
    EXPECT_EQ(tool.window.txtStationID.text, "5");
}

TEST_F(AddressCommands, ReadReplyTakenBeforeItsLastByteShowsNoAddress) {
    cmdReadAdd_Click(tool);
    // Exactly six bytes reach the threshold. They are shown as received, but the reply is
    // incomplete and both address fields keep their start-up value.
    port.deliver(bytesOf("05 03 02 00 05 89"));
    EXPECT_EQ(tool.window.txtState.text, " 05 03 02 00 05 89");
    EXPECT_EQ(tool.window.txtSetID[0].text, "1");
    EXPECT_EQ(tool.window.txtStationID.text, "1");
}

} // namespace
} // namespace kv7000
