/*
 * Checks appendCrc and hasValidCrc against fixed byte strings with known check values, then
 * against damaged and very short frames. Each table row becomes a test of its own: the CRC is
 * appended to a copy of the data, the last two bytes are compared as hex text, and the whole frame
 * must then validate.
 */
#include "hex.h"
#include "sensor/crc16.h"

#include <gtest/gtest.h>
#include <string>

namespace kv7000::sensor {
namespace {

using test::fromHex;
using test::toHex;

struct CrcCase {
    std::string name;
    std::vector<std::uint8_t> data;
    std::string wire; // CRC as sent, low byte first
};

// Check values from outside this code: the published CRC-16/MODBUS check value, frames captured
// from libmodbus, and request frames of the tool's catalogue.
const CrcCase CrcCases[] = {
    {"check_123456789", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, "37 4B"},
    {"read_01_03_0000_0001", fromHex("01 03 00 00 00 01"), "84 0A"},
    {"libmodbus_reply_7_registers", fromHex("01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00"),
     "31 91"},
    {"address_change_to_2", fromHex("01 06 0B 00 00 02"), "0A 2F"},
    {"address_change_to_250", fromHex("01 06 0B 00 00 FA"), "0B AD"},
    {"write_wake_time_10", fromHex("FA 06 0A 04 00 0A"), "5E 5F"},
    {"write_mode_1", fromHex("FA 06 0A 05 00 01"), "4E 58"},
    {"empty", {}, "FF FF"},
};

class CrcKnownAnswer : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcKnownAnswer, MatchesTheReference) {
    std::vector<std::uint8_t> frame = GetParam().data;
    appendCrc(frame);
    // Even the empty row holds two bytes by now, FF FF, so last(2) has enough to take.
    const auto crc = std::span<const std::uint8_t>(frame).last(2);
    EXPECT_EQ(toHex(crc), GetParam().wire);
    EXPECT_TRUE(hasValidCrc(frame));
}

INSTANTIATE_TEST_SUITE_P(Frames, CrcKnownAnswer, ::testing::ValuesIn(CrcCases),
                         [](const auto& row) { return row.param.name; });

TEST(CrcCheck, RefusesEveryFlippedBitAndShortFrames) {
    std::vector<std::uint8_t> frame = fromHex("01 03 00 00 00 07");
    appendCrc(frame);
    // The CRC bytes are damaged too: 6 data bytes and 2 CRC bytes give 64 single-bit errors. Bit
    // 13, for example, is mask 0x20 in byte 1.
    for (std::size_t bit = 0; bit < frame.size() * 8; ++bit) {
        std::vector<std::uint8_t> damaged = frame;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1U << (bit % 8));
        EXPECT_FALSE(hasValidCrc(damaged)) << "bit " << bit;
    }
    EXPECT_FALSE(hasValidCrc(std::vector<std::uint8_t>{}));
    EXPECT_FALSE(hasValidCrc(fromHex("FF")));
}

} // namespace
} // namespace kv7000::sensor
