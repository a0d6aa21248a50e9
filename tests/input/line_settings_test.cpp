/*
 * Checks both directions of the line settings text "baud,parity,data bits,stop bits": building it
 * from a baud rate and parsing it into its four values, or into nothing when malformed.
 */
#include "input/line_settings.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

TEST(LineSettings, TextOfEveryBaudRate) {
    EXPECT_EQ(lineSettingsText(2400), "2400,N,8,1");
    EXPECT_EQ(lineSettingsText(4800), "4800,N,8,1");
    EXPECT_EQ(lineSettingsText(9600), "9600,N,8,1");
    EXPECT_EQ(lineSettingsText(19200), "19200,N,8,1");
}

// Parity letters are accepted in either case, and 115200 parses although the building test does
// not use it.
TEST(LineSettings, ParsesWellFormedTexts) {
    EXPECT_EQ(parseLineSettings("9600,N,8,1"), (LineSettings{9600, Parity::None, 8, 1}));
    EXPECT_EQ(parseLineSettings("19200,e,7,2"), (LineSettings{19200, Parity::Even, 7, 2}));
    EXPECT_EQ(parseLineSettings("115200,O,8,1"), (LineSettings{115200, Parity::Odd, 8, 1}));
}

// Includes values just out of range, a leading blank and a baud rate too large for 32 bits.
TEST(LineSettings, RejectsMalformedTexts) {
    for (const char* text :
         {"", "9600", "9600,N,8", "9600,N,8,1,1", "0,N,8,1", "-9600,N,8,1", "9600,X,8,1",
          "9600,N,9,1", "9600,N,8,3", " 9600,N,8,1", "9600,NN,8,1", "99999999999,N,8,1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseLineSettings(text).has_value());
    }
}

} // namespace
} // namespace kv7000
