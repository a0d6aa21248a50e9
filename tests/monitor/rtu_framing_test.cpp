/*
 * Checks the rules that find where a frame ends and whether it is intact. Lengths are tested from
 * two sides: from the request, which foretells its reply, and from the first bytes of a frame when
 * no request is at hand. The CRC and register-frame checks then judge complete frames. The timing
 * tests cover the time characters take on the wire and the silence that separates frames, all
 * derived from the baud rate.
 */
#include "line_bytes.h"
#include "monitor/rtu_framing.h"

#include <gtest/gtest.h>
#include <optional>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;
using testing::frame;
using testing::hex;

struct ReplyLengthCase {
    const char* name;
    const char* request;
    // Empty when the request does not settle the length.
    std::optional<std::size_t> expected;
};

// A read is answered with station, function, byte count, two bytes a register and CRC, so n
// registers make 5 + 2n bytes. 7D is 125 registers and 255 bytes; 7E would need 257, more than the
// 256 a frame may hold, so no length is given.
const ReplyLengthCase replyLengthCases[] = {
    {"ReadSevenRegisters", "01 03 00 00 00 07 04 08 00", 19},
    {"ReadOneRegister", "01 03 00 00 00 01 84 0A 00", 7},
    {"ReadMostRegistersAFrameHolds", "01 03 00 00 00 7D 85 EB", 255},
    {"ReadMoreThanAFrameHolds", "01 03 00 00 00 7E C5 EA", std::nullopt},
    {"ReadNoRegister", "01 03 00 00 00 00 45 CA", std::nullopt},
    {"AddressReadAtServiceStation", "FA 03 00 00 00 01 91 81", 7},
    {"SettingWriteEcho", "FA 06 0A 03 00 0A EF 9E", 8},
    {"AddressChangeAnswersInSixBytes", "01 06 0B 00 00 02 0A 2F", 6},
    {"OtherFunction", "01 10 00 00 00 01 02 00", std::nullopt},
    {"RequestWithoutCrc", "01 03 00 00 00 07", std::nullopt},
};

class ExpectedReplyLength : public ::testing::TestWithParam<ReplyLengthCase> {};

TEST_P(ExpectedReplyLength, FollowsTheRequest) {
    const auto request = sensorRequest(hex(GetParam().request));
    EXPECT_EQ(expectedReplyLength(request), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Requests, ExpectedReplyLength, ::testing::ValuesIn(replyLengthCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The reply's function byte comes first: with its high bit set the length is 5, whatever was
// asked. Otherwise the request decides, and if it gives no length, the reply's own head may: 01 03
// 04 makes 3 + 4 + 2 = 9.
TEST(ReplyLength, AnExceptionIsFiveBytesWhateverTheRequestAsked) {
    const auto read = sensorRequest(hex("01 03 00 00 00 07 04 08 00"));
    EXPECT_EQ(replyLength(read, hex("01 83")), 5U);
    EXPECT_EQ(replyLength(read, hex("01 03")), 19U);
    EXPECT_EQ(replyLength(read, hex("01")), 19U);
    const auto other = sensorRequest(hex("01 10 00 00 00 01 02 00"));
    EXPECT_EQ(replyLength(other, hex("01 90")), 5U);
    EXPECT_EQ(replyLength(other, hex("01 03 04")), 9U);
    EXPECT_EQ(replyLength(other, hex("01 10 00")), std::nullopt);
}

TEST(ReplyLength, LongestReplyCoversTheException) {
    EXPECT_EQ(longestReplyLength(sensorRequest(hex("01 03 00 00 00 07 04 08 00"))), 19U);
    EXPECT_EQ(longestReplyLength(sensorRequest(hex("01 06 0B 00 00 02 0A 2F"))), 6U);
    // A read of no registers foretells no length, so the largest frame is assumed.
    EXPECT_EQ(longestReplyLength(sensorRequest(hex("01 03 00 00 00 00 45 CA"))), MaxFrameBytes);
}

struct HeadCase {
    const char* name;
    const char* head;
    std::optional<std::size_t> length;
    // Tells apart the two reasons for an empty length: false means that more bytes will settle it,
    // true that only silence on the line can mark the end.
    bool endsAtSilence;
};

// The byte count FB is 251, which with five more bytes just fills a frame of 256; FC goes one
// beyond and falls back to silence. A head of 01 06 always gives 8, so the six-byte answer to an
// address change can only be measured with its request.
const HeadCase headCases[] = {
    {"StationOnly", "01", std::nullopt, false},
    {"ReadWaitsForItsByteCount", "01 03", std::nullopt, false},
    {"ReadBySevenRegisters", "01 03 0E", 19, false},
    {"ReadLongestFrame", "01 03 FB", 256, false},
    {"ReadLongerThanAnyFrame", "01 03 FC", std::nullopt, true},
    {"WriteEcho", "01 06", 8, false},
    {"Exception", "01 83", 5, false},
    {"AnyFunctionWithTheExceptionBit", "41 C2", 5, false},
    {"FunctionWithoutLengthRule", "41 42 43", std::nullopt, true},
};

class FrameLengthFromHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(FrameLengthFromHead, TellsLengthOrSilence) {
    const auto head = hex(GetParam().head);
    EXPECT_EQ(frameLength(head), GetParam().length);
    EXPECT_EQ(endsAtSilence(head), GetParam().endsAtSilence);
}

INSTANTIATE_TEST_SUITE_P(Heads, FrameLengthFromHead, ::testing::ValuesIn(headCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CrcValid, KnownFramesPassAndAnyChangedByteFails) {
    const auto reply = hex("01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91");
    EXPECT_TRUE(crcValid(reply));
    EXPECT_TRUE(crcValid(hex("01 06 0B 00 00 02 0A 2F")));
    for (std::size_t i = 0; i < reply.size(); ++i) {
        auto changed = reply;
        // Flips a single bit, which a CRC is certain to detect. The loop also reaches the last two
        // bytes, so damage to the CRC itself is covered.
        changed[i] ^= 0x01;
        EXPECT_FALSE(crcValid(changed)) << "byte " << i;
    }
}

TEST(CrcValid, TooShortToHoldAFrameFails) {
    EXPECT_FALSE(crcValid(hex("")));
    // Three bytes with a correct CRC still fail, because a frame needs at least a station and a
    // function before it.
    EXPECT_FALSE(crcValid(frame("01")));
    EXPECT_TRUE(crcValid(frame("01 02")));
}

TEST(IsRegisterFrame, NeedsFunction3ItsByteCountAndCrc) {
    EXPECT_TRUE(isRegisterFrame(frame("01 03 04 04 D2 0C E4")));
    EXPECT_TRUE(isRegisterFrame(frame("01 03 00")));
    // This frame and the next carry a correct CRC, so they are refused for the byte count and the
    // function alone.
    EXPECT_FALSE(isRegisterFrame(frame("01 03 06 04 D2 0C E4")));
    EXPECT_FALSE(isRegisterFrame(frame("01 04 04 04 D2 0C E4")));
    EXPECT_FALSE(isRegisterFrame(hex("01 03 04 04 D2 0C E4 00 00")));
    EXPECT_FALSE(isRegisterFrame(hex("01 03")));
}

struct TimingCase {
    int baud;
    std::chrono::nanoseconds character;
    std::chrono::nanoseconds silence;
};

// Silence is 35 bit times, but never less than 1.75 ms: at 38400 baud 35 bits would last only
// about 0.91 ms. It is computed from the bits and not from the rounded character time, as 3.5 *
// 4'166'666 would end in 331 and not 333.
const TimingCase timingCases[] = {
    {2400, 4'166'666ns, 14'583'333ns}, {4800, 2'083'333ns, 7'291'666ns},
    {9600, 1'041'666ns, 3'645'833ns},  {19200, 520'833ns, 1'822'916ns},
    {38400, 260'416ns, 1'750'000ns},   {115200, 86'805ns, 1'750'000ns},
};

class LineTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(LineTiming, TenBitsACharacterAndThreeAndAHalfOfSilence) {
    const auto& row = GetParam();
    EXPECT_EQ(characterTime(row.baud), row.character);
    EXPECT_EQ(frameSilence(row.baud), row.silence);
}

INSTANTIATE_TEST_SUITE_P(Bauds, LineTiming, ::testing::ValuesIn(timingCases),
                         [](const auto& row) { return "Baud" + std::to_string(row.param.baud); });

// The division comes last: 190 bits at 9600 baud are 19'791'666 ns, while 19 times the rounded
// character time would lose 12 ns.
TEST(WireTime, CountsEveryCharacterWithoutRoundingEachOne) {
    EXPECT_EQ(wireTime(19, 9600), 19'791'666ns);
    EXPECT_EQ(wireTime(0, 9600), 0ns);
    EXPECT_EQ(wireTime(256, 2400), 1'066'666'666ns);
}

// Zero and negative rates are reckoned as 1 baud, so ten bits take 10 s and the silence of 35 bits
// takes 35 s.
TEST(WireTime, ABaudRateBelowOneDoesNotDivideByZero) {
    EXPECT_EQ(characterTime(0), 10s);
    EXPECT_EQ(frameSilence(-5), 35s);
}

} // namespace
} // namespace kv7000
