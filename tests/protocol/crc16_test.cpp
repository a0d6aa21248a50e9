#include "form/tool_state.h"
#include "protocol/crc16.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using testing::bytesOf;

struct CrcCase {
    const char* name;
    const char* covered; // the bytes the CRC covers
    const char* onWire;  // the CRC as sent: low-order byte first
};

// Frames whose CRC came from outside this code: the Modbus protocol guide's own example, requests
// of the tool's catalogue, and a register reply produced by a libmodbus slave.
const CrcCase crcCases[] = {
    {"ProtocolGuideExample", "11 03 00 6B 00 03", "76 87"},
    {"ReadSevenRegisters", "01 03 00 00 00 07", "04 08"},
    {"ReadEightRegistersStation2", "02 03 00 00 00 08", "44 3F"},
    {"ReadOneRegister", "01 03 00 00 00 01", "84 0A"},
    {"AddressRead", "FA 03 00 00 00 01", "91 81"},
    {"AddressChange1To2", "01 06 0B 00 00 02", "0A 2F"},
    {"SleepTimeWrite10", "FA 06 0A 03 00 0A", "EF 9E"},
    {"LibmodbusReply", "01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00", "31 91"},
    {"AsciiDigits1To9", "31 32 33 34 35 36 37 38 39", "37 4B"},
};

class Crc16KnownAnswers : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc16KnownAnswers, LeavesLowByteInHiByteAndHighByteInLoByte) {
    const auto covered = bytesOf(GetParam().covered);
    const auto expected = bytesOf(GetParam().onWire);
    ToolState state;
    state.keepCrc(Crc16(covered, static_cast<std::int16_t>(covered.size() - 1)));
    EXPECT_EQ(state.HiByte, expected[0]);
    EXPECT_EQ(state.LoByte, expected[1]);
}

INSTANTIATE_TEST_SUITE_P(Frames, Crc16KnownAnswers, ::testing::ValuesIn(crcCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Crc16, CoversOnlyBytesUpToJ) {
    // A ninth byte after the covered six must not change the CRC.
    const auto frame = bytesOf("01 03 00 00 00 01 AA BB 00");
    EXPECT_EQ(Crc16(frame, 5), 0x0A84);
}

TEST(Crc16, CheckValueOfTheAsciiDigits) {
    const std::string digits = "123456789";
    const std::vector<std::uint8_t> bytes(digits.begin(), digits.end());
    EXPECT_EQ(crc16Modbus(bytes), 0x4B37);
}

} // namespace
} // namespace kv7000
