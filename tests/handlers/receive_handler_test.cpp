#include "handlers/receive_handler.h"
#include "tool_fixture.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>

namespace kv7000 {
namespace {

using Ops = std::vector<std::string>;
using testing::bytesOf;

constexpr Rgb Red{255, 0, 0};
constexpr const char* Kept = "kept";

// Every value field starts with a text and colour that no reply writes, so that a test sees
// exactly which fields a take touched.
class ReceiveHandler : public testing::StartedToolFixture {
protected:
    void SetUp() override {
        StartedToolFixture::SetUp();
        for (auto& field : tool.window.txtValue) {
            field.text = Kept;
            field.textColour = Red;
        }
        tool.window.txtSetID[0].text = Kept;
        tool.window.txtStationID.text = Kept;
        tool.window.indicator.raise(IndicatorImage::ImgYellow);
    }

    // Bytes arriving with the receive threshold of 1: one receive event takes them all.
    void receive(const std::string& hex) {
        if (hex.empty()) {
            port.raiseEvent(comm_event::Receive);
        } else {
            port.deliver(bytesOf(hex));
        }
    }
};

// --- Register replies -----------------------------------------------------------------------

struct DecodeCase {
    const char* name;
    const char* start;
    const char* take;
    std::array<const char*, 8> texts; // Kept where the field keeps its text
    const char* black;                // 'b' for each field coloured black, '.' for one left alone
};

class RegisterReply : public ReceiveHandler, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(RegisterReply, ShowsEachAnnouncedRegisterThatArrived) {
    const DecodeCase& c = GetParam();
    tool.state.CmdKind = cmd_kind::RegisterRead;
    tool.window.txtStartID.text = c.start;

    receive(c.take);

    for (std::size_t i = 0; i < 8; ++i) {
        const auto& field = tool.window.txtValue[i];
        EXPECT_EQ(field.text, c.texts[i]) << "txtValue(" << i << ")";
        EXPECT_EQ(field.textColour, c.black[i] == 'b' ? Black : Red) << "txtValue(" << i << ")";
    }
    EXPECT_EQ(tool.window.txtState.text.size(), 3 * bytesOf(c.take).size());
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::RegisterRead);
    EXPECT_EQ(tool.window.txtSetID[0].text, Kept);
}

constexpr const char* K = Kept;

INSTANTIATE_TEST_SUITE_P(
    Takes, RegisterReply,
    ::testing::Values(
        DecodeCase{"MoistureAndVoltage",
                   "0",
                   "01 03 04 04 D2 0C E4 00 00",
                   {"12.34", "3.30", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"MoistureAtItsSignThreshold",
                   "0",
                   "01 03 02 4E 20 00 00",
                   {"200.00", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"MoistureJustPastItsSignThreshold",
                   "0",
                   "01 03 02 4E 21 00 00",
                   {"-455.35", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"AllFieldsAt32768",
                   "0",
                   "01 03 0A 80 00 80 00 80 00 80 00 80 00 00 00",
                   {"-327.68", "32.77", "3.2768", "327.68", "32768", K, K, K},
                   "bbbbb..."},
        DecodeCase{"AllFieldsAt32769",
                   "0",
                   "01 03 0A 80 01 80 01 80 01 80 01 80 01 00 00",
                   {"-327.67", "-32.77", "-3.2767", "-327.67", "32769", K, K, K},
                   "bbbbb..."},
        DecodeCase{"NoValueShowsZero",
                   "0",
                   "01 03 0A FF FF FF FF FF FF FF FF FF FF 00 00",
                   {"0.00", "0.00", "0.0000", "0.00", "0", K, K, K},
                   "bbbbb..."},
        DecodeCase{"MinusTwo",
                   "0",
                   "01 03 0A FF FE FF FE FF FE FF FE FF FE 00 00",
                   {"-0.02", "0.00", "-0.0002", "-0.02", "65534", K, K, K},
                   "bbbbb..."},
        DecodeCase{"PlainValues",
                   "0",
                   "01 03 0A 00 00 00 00 27 10 00 00 00 0A 00 00",
                   {"0.00", "0.00", "1.0000", "0.00", "10", K, K, K},
                   "bbbbb..."},
        DecodeCase{"VoltageHalfwayRoundsUp",
                   "0",
                   "01 03 04 00 00 0C E9 00 00",
                   {"0.00", "3.31", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"NegativeVoltageHalfwayRoundsDown",
                   "0",
                   "01 03 04 00 00 F3 17 00 00",
                   {"0.00", "-3.31", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"VoltageMinusFiveMillivolts",
                   "0",
                   "01 03 04 00 00 FF FB 00 00",
                   {"0.00", "-0.01", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"VoltageMinusFourMillivolts",
                   "0",
                   "01 03 04 00 00 FF FC 00 00",
                   {"0.00", "0.00", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"EightRegistersLeaveTheLastThreeFields",
                   "0",
                   "01 03 10 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 00",
                   {"0.01", "0.00", "0.0003", "0.04", "5", K, K, K},
                   "bbbbbbbb"},
        DecodeCase{"TenRegistersColourOnlyEightFields",
                   "0",
                   "01 03 14 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 00",
                   {"0.01", "0.00", "0.0003", "0.04", "5", K, K, K},
                   "bbbbbbbb"},
        DecodeCase{"StartOneIsLikeZero",
                   "1",
                   "01 03 02 04 D2 00 00",
                   {"12.34", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"StartNotANumberIsLikeZero",
                   "abc",
                   "01 03 02 04 D2 00 00",
                   {"12.34", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"StartTwoBeginsAtFieldTwo",
                   "2",
                   "01 03 10 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 00",
                   {K, K, "0.0001", "0.02", "3", K, K, K},
                   "bbbbbbbb"},
        DecodeCase{"StartRoundsDown",
                   "2.9",
                   "01 03 04 00 01 00 02 00 00",
                   {K, K, "0.0001", "0.02", K, K, K, K},
                   "bb......"},
        DecodeCase{"StartThreeBeginsAtFieldFour",
                   "3",
                   "01 03 04 00 01 00 02 00 00",
                   {K, K, K, K, "1", K, K, K},
                   "bb......"},
        DecodeCase{"StartBelowZeroShiftsTheOtherWay",
                   "-1",
                   "01 03 10 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 00",
                   {"0.05", "0.01", "0.0007", "0.08", K, K, K, K},
                   "bbbbbbbb"},
        DecodeCase{"StartBeyondEveryField",
                   "1e300",
                   "01 03 04 00 01 00 02 00 00",
                   {K, K, K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"ByteCountZero", "0", "01 03 00 B0 F0", {K, K, K, K, K, K, K, K}, "........"},
        DecodeCase{"ByteCountOne", "0", "01 03 01 05 00 00", {K, K, K, K, K, K, K, K}, "........"},
        DecodeCase{"OddByteCountRoundsDown",
                   "0",
                   "01 03 03 04 D2 0C 00 00",
                   {"12.34", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"TwoFramesInOneTake",
                   "0",
                   "01 03 02 04 D2 00 00 01 03 02 0C E4 00 00",
                   {"12.34", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"NoByteCount", "0", "01 03", {K, K, K, K, K, K, K, K}, "........"},
        DecodeCase{"NothingTaken", "0", "", {K, K, K, K, K, K, K, K}, "........"},
        DecodeCase{"SecondRegisterCutShort",
                   "0",
                   "01 03 04 04 D2 0C",
                   {"12.34", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{
            "FirstRegisterCutShort", "0", "01 03 10 04", {K, K, K, K, K, K, K, K}, "........"},
        DecodeCase{"LargestByteCountCutShort",
                   "0",
                   "01 03 FF 04 D2",
                   {"12.34", K, K, K, K, K, K, K},
                   "b......."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReceiveHandler, EveryLaterFrameIsDecodedUnderTheSameCode) {
    tool.state.CmdKind = cmd_kind::RegisterRead;
    receive("01 03 02 04 D2 00 00");
    receive("01 03 02 00 0A 00 00");
    EXPECT_EQ(tool.window.txtValue[0].text, "0.10");
    EXPECT_EQ(tool.window.txtState.text, " 01 03 02 00 0A 00 00");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "2");
}

// --- Other pending codes ------------------------------------------------------------------

struct CodeCase {
    const char* name;
    std::int16_t cmdKind;
    const char* take;
    const char* address; // Kept where the address fields keep their text
};

class OtherCode : public ReceiveHandler, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(OtherCode, ShowsTheDumpAndOnlyTheAddressItsCodeReads) {
    const CodeCase& c = GetParam();
    tool.state.CmdKind = c.cmdKind;

    receive(c.take);

    EXPECT_EQ(tool.window.txtSetID[0].text, c.address);
    EXPECT_EQ(tool.window.txtStationID.text, c.address);
    EXPECT_EQ(tool.window.txtSetID[1].text, "1");
    for (const auto& field : tool.window.txtValue) {
        EXPECT_EQ(field.text, Kept);
        EXPECT_EQ(field.textColour, Red);
    }
    EXPECT_EQ(tool.window.txtState.text.size(), 3 * bytesOf(c.take).size());
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
    EXPECT_EQ(tool.state.CmdKind, c.cmdKind);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, OtherCode,
    ::testing::Values(
        CodeCase{"NoCommandYet", cmd_kind::None, "01 03 02 04 D2 00 00", Kept},
        CodeCase{"AddressChangeReadsByteThree", cmd_kind::AddressChange, "FA 06 01 11 00 00", "17"},
        CodeCase{"AddressChangeWithoutByteThree", cmd_kind::AddressChange, "FA 06 01", Kept},
        CodeCase{"AddressReadReadsByteZero", cmd_kind::AddressReadOrWrite, "FA 03 02 00 01 00 00",
                 "250"},
        CodeCase{"AddressReadWithNothingTaken", cmd_kind::AddressReadOrWrite, "", Kept},
        CodeCase{"UnknownCode", 7, "01 03 02 04 D2 00 00", Kept},
        CodeCase{"NegativeCode", -1, "01 03 02 04 D2 00 00", Kept}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Every event ----------------------------------------------------------------------------

TEST_F(ReceiveHandler, TakesAllWaitingBytesThenEmptiesTheBuffer) {
    receive("01 03 02");
    EXPECT_EQ(port.operations, (Ops{"Input", "InBufferCount=0"}));
    EXPECT_TRUE(port.receiveBuffer().empty());
}

TEST_F(ReceiveHandler, EachReceiveEventReplacesTheDump) {
    receive("01 02 03 04 05 06 07 08 09 0A");
    receive("01 03 02 0F 10 AB FF");
    EXPECT_EQ(tool.window.txtState.text, " 01 03 02 0F 10 AB FF");
    receive("");
    EXPECT_EQ(tool.window.txtState.text, "");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "3");
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
}

TEST_F(ReceiveHandler, OtherEventsAreOnlyCounted) {
    tool.state.CmdKind = cmd_kind::RegisterRead;
    tool.window.txtState.text = " 01";
    port.setRThreshold(0);
    port.deliver(bytesOf("01 03 02 04 D2"));
    port.operations.clear();

    port.raiseEvent(3);
    port.raiseEvent(comm_event::DeviceLost);

    EXPECT_EQ(tool.window.lblErrCounter.caption, "2");
    EXPECT_EQ(tool.state.RecvCount, 2);
    EXPECT_TRUE(port.operations.empty());
    EXPECT_EQ(port.receiveBuffer().size(), 5u);
    EXPECT_EQ(tool.window.txtState.text, " 01");
    EXPECT_EQ(tool.window.txtValue[0].text, Kept);
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::ImgYellow);
}

TEST_F(ReceiveHandler, TheCountStopsAtItsLargestValue) {
    tool.state.RecvCount = std::numeric_limits<std::int32_t>::max() - 1;
    port.raiseEvent(3);
    port.raiseEvent(3);
    receive("01");
    EXPECT_EQ(tool.state.RecvCount, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(tool.window.lblErrCounter.caption, "2147483647");
    EXPECT_EQ(tool.window.txtState.text, " 01");
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
}

} // namespace
} // namespace kv7000
