/*
 * Checks how text typed by an operator becomes a number, and how that number is rounded and
 * narrowed. parse returns a double or nothing, and IsNumber must agree with it on refused texts.
 * Rounding and conversion are separate steps: the byte conversion refuses a fraction instead of
 * rounding it, so a caller has to round first.
 */
#include "input/operator_numbers.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace kv7000::numbers {
namespace {

struct NumberCase {
    std::string text;
    double value;
};

// Blanks are allowed around the number, not inside it. Underflow is accepted as zero (1e-400),
// while overflow is refused in the next test (1e400).
TEST(OperatorNumbers, AcceptsDecimalNumbersWithSignFractionExponentAndBlanks) {
    const NumberCase cases[] = {
        {"5", 5.0},       {"5.", 5.0},      {".5", 0.5},          {"-0.5", -0.5},
        {"+7", 7.0},      {"  12  ", 12.0}, {"\t3\t", 3.0},       {"1e3", 1000.0},
        {"2.5E-1", 0.25}, {"1e+2", 100.0},  {"0065000", 65000.0}, {"-0", 0.0},
        {"1e-400", 0.0},  {"0.000", 0.0},   {"60000.7", 60000.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = parse(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, c.value);
    }
}

// Digits of other scripts, hexadecimal and the words for infinity and NaN are refused, and so is a
// line break, although tabs and spaces around a number pass.
TEST(OperatorNumbers, RejectsEverythingElse) {
    const std::string cases[] = {
        "",      "   ",  "+",     "-",   ".",   "e5",  "1e",   "1e+",      "1.2.3", "1,5",
        "1 000", "0x1A", "1A",    "nan", "NaN", "inf", "-inf", "infinity", "1e400", "-1e400",
        "５",    "１２", "12abc", "--1", "+-1", "1-",  "1 2",  "\n1",      "1\n",   "١٢",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse(text).has_value());
        EXPECT_FALSE(IsNumber(text));
    }
}

TEST(OperatorNumbers, ExponentsTooLongForAnyCounterStillTellTooLargeFromTooSmall) {
    const std::string endless = "99999999999999999999";
    EXPECT_FALSE(IsNumber("12e" + endless));
    EXPECT_FALSE(IsNumber("-12e+" + endless));
    // The sign of the exponent decides, whatever the mantissa: too small gives 0, too large gives
    // nothing.
    EXPECT_EQ(parse("0.01e-" + endless), 0.0);
    EXPECT_EQ(parse("120e-" + endless), 0.0);
}

TEST(OperatorNumbers, LongTextsAreReadWhole) {
    EXPECT_FALSE(IsNumber(std::string(10000, '9')));
    // 301 digits still fit a double, whose limit is near 1.8e308; the 10000 nines above do not.
    EXPECT_EQ(parse("1" + std::string(300, '0')), 1e300);
    EXPECT_EQ(parse("0." + std::string(9990, '0') + "1"), 0.0);
    EXPECT_FALSE(IsNumber(std::string(10000, 'x')));
}

// Sets a German number locale, whose decimal separator is a comma, under the name the C runtime
// knows it by: glibc's or the Windows runtime's.
bool setGermanNumbers() {
    for (const char* name : {"de_DE.UTF-8", "German_Germany.1252"}) {
        // A null result leaves the locale as it was, so the caller has nothing to restore after a
        // failure.
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            return true;
        }
    }
    return false;
}

TEST(OperatorNumbers, DoesNotDependOnTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!setGermanNumbers()) {
        GTEST_SKIP() << "no German locale installed";
    }
    // Proves that the comma is in force. EXPECT, unlike ASSERT, lets the test run on to the line
    // that restores the locale.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(parse("2.5"), 2.5);
    EXPECT_FALSE(IsNumber("2,5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(OperatorNumbers, RoundingDownGoesTowardMinusInfinity) {
    EXPECT_EQ(roundDown(2.9), 2.0);
    EXPECT_EQ(roundDown(-0.5), -1.0);
    EXPECT_EQ(roundDown(0.7), 0.0);
    EXPECT_EQ(roundDown(-3.0), -3.0);
}

TEST(OperatorNumbers, RoundingHalfwayGoesToTheEvenNeighbour) {
    // Ties go to the even side: 2.5 gives 2 and 3.5 gives 4. 65535.5 rounds to 65536, one more
    // than 16 bits hold.
    const std::pair<double, double> cases[] = {
        {2.5, 2.0}, {3.5, 4.0}, {-2.5, -2.0}, {-3.5, -4.0},       {0.5, 0.0},
        {2.4, 2.0}, {2.6, 3.0}, {-0.4, -0.0}, {60000.7, 60001.0}, {65535.5, 65536.0},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(roundHalfEven(in), out);
    }
}

TEST(OperatorNumbers, ConversionsFailOutsideTheirRange) {
    EXPECT_EQ(toByte(0.0), 0);
    EXPECT_EQ(toByte(255.0), 255);
    EXPECT_FALSE(toByte(256.0));
    EXPECT_FALSE(toByte(-1.0));
    EXPECT_FALSE(toByte(2.5));
    EXPECT_EQ(toInt16(-32768.0), -32768);
    EXPECT_EQ(toInt16(19200.0), 19200);
    EXPECT_FALSE(toInt16(32768.0));
    EXPECT_FALSE(toInt16(NAN));
    EXPECT_EQ(toFloat32(1.0), 1.0F);
    // A float ends near 3.4e38, so 1e39 is refused rather than turned into infinity.
    EXPECT_FALSE(toFloat32(1e39));
    EXPECT_FALSE(toFloat32(-1e39));
    EXPECT_FALSE(toFloat32(INFINITY));
}

} // namespace
} // namespace kv7000::numbers
