/*
 * Pins how bytes turn into text, one at a time and as whole frames. The read form differs from the
 * two-digit form in dropping the leading zero of 0A and 0F, while 00 and 09 keep theirs, so 84 0A
 * reads "84 A ".
 */
#include "protocol/hex_text.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using testing::bytesOf;

struct ByteText {
    int byte;
    const char* twoDigit;
    const char* read;
};

TEST(HexText, FormsOfOneByte) {
    const ByteText cases[] = {
        {0x00, "00", "00"}, {0x09, "09", "09"}, {0x0A, "0A", "A"},  {0x0F, "0F", "F"},
        {0x10, "10", "10"}, {0x1F, "1F", "1F"}, {0xA0, "A0", "A0"}, {0xFF, "FF", "FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(FormatHex(static_cast<std::uint8_t>(c.byte)), c.twoDigit);
        EXPECT_EQ(readForm(static_cast<std::uint8_t>(c.byte)), c.read);
    }
}

TEST(HexText, EveryByteHasTwoUpperCaseDigitsInTheTwoDigitForm) {
    // An int counter, since a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const auto text = FormatHex(static_cast<std::uint8_t>(b));
        ASSERT_EQ(text.size(), 2U);
        EXPECT_EQ(std::stoi(text, nullptr, 16), b);
        // std::stoi takes lower-case digits too, so the case needs a check of its own.
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    }
}

TEST(HexText, FrameTextsEndEveryByteWithOneSpace) {
    EXPECT_EQ(frameText(bytesOf("FA 03 00 00 00 01 91 81")), "FA 03 00 00 00 01 91 81 ");
    EXPECT_EQ(frameText(bytesOf("FA 03 00 00 00 01 91 81")).size(), 24U);
    EXPECT_EQ(frameText(bytesOf("01 03 00 00 00 01 84 0A")), "01 03 00 00 00 01 84 0A ");
    EXPECT_EQ(readFrameText(bytesOf("01 03 00 00 00 01 84 0A")), "01 03 00 00 00 01 84 A ");
    EXPECT_EQ(readFrameText(bytesOf("0F 0F")), "F F ");
}

TEST(HexText, ReceiveDumpPutsASpaceBeforeEveryByte) {
    EXPECT_EQ(receiveDump({}), "");
    EXPECT_EQ(receiveDump(bytesOf("02 03 10 AB")), " 02 03 10 AB");
    EXPECT_EQ(receiveDump(bytesOf("0F")), " 0F");
    // Three characters a byte, the leading space included: 9 bytes give 27.
    EXPECT_EQ(receiveDump(bytesOf("01 03 04 04 D2 0C E4 00 00")).size(), 27U);
}

} // namespace
} // namespace kv7000
