/*
 * Checks parseScanBauds, which turns a comma-separated text into the baud rates of a scan. One
 * test covers accepted lists; a table of refused texts runs through a parameterised test. Either
 * rates or an error come back: a refusal leaves no rates, not even those read before the bad
 * field.
 */
#include "finder/finder_options.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

TEST(ScanBauds, TakesTheRatesInTheirOrder) {
    EXPECT_EQ(parseScanBauds("2400").bauds, std::vector{2400});
    const auto all = parseScanBauds("1200,2400,4800,9600,19200,38400,57600,115200");
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.bauds, (std::vector{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}));
    // Falling input comes back falling: the rates are not sorted.
    EXPECT_EQ(parseScanBauds("19200,1200").bauds, (std::vector{19200, 1200}));
}

struct RefusedCase {
    const char* name;
    const char* text;
    const char* error;
};

const RefusedCase Refused[] = {
    {"Empty", "", "'' is not a baud rate"},
    {"NotANumber", "9600,fast", "'fast' is not a baud rate"},
    {"EmptyField", "9600,,2400", "'' is not a baud rate"},
    {"TrailingComma", "9600,", "'' is not a baud rate"},
    {"Blank", "9600, 2400", "' 2400' is not a baud rate"},
    {"Fraction", "9600.5", "'9600.5' is not a baud rate"},
    {"BeyondAnInt", "99999999999", "'99999999999' is not a baud rate"},
    {"RateNoPortOffers", "14400",
     "14400 is not a baud rate the ports offer (1200, 2400, 4800, 9600, 19200, 38400, 57600, "
     "115200)"},
    {"Negative", "-9600", "-9600 is not a baud rate the ports offer"},
    {"Zero", "0", "0 is not a baud rate the ports offer"},
    {"Twice", "9600,2400,9600", "9600 is given twice"},
};

class ScanBaudsRefuse : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ScanBaudsRefuse, WithTheReason) {
    const auto parsed = parseScanBauds(GetParam().text);
    EXPECT_TRUE(parsed.bauds.empty());
    // rfind from position 0 matches a prefix only, so a row may stop early: the one for -9600
    // leaves out the list of rates.
    EXPECT_EQ(parsed.error.rfind(GetParam().error, 0), 0U) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(Lists, ScanBaudsRefuse, ::testing::ValuesIn(Refused),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000
