/*
 * Checks the text of one data row and of the header. Each case fills a point with registers and
 * optional values, and the whole row is compared, so a change of separator, digits or field order
 * fails the test.
 */
#include "datalog/value_csv.h"

#include <gtest/gtest.h>
#include <string>

namespace kv7000 {
namespace {

struct RowCase {
    const char* name;
    std::uint16_t firstRegister;
    std::vector<std::uint16_t> registers;
    // Without a value the field is empty but its comma stays, so later columns keep their places.
    std::optional<std::int32_t> moistureHundredths;
    std::optional<std::int32_t> voltageMillivolts;
    const char* row;
};

class ValueCsvRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(ValueCsvRow, WritesTheValuesExactlyAndTheRawRegistersInHex) {
    ValuePoint point;
    point.station = 17;
    point.firstRegister = GetParam().firstRegister;
    point.registers = GetParam().registers;
    point.moistureHundredths = GetParam().moistureHundredths;
    point.voltageMillivolts = GetParam().voltageMillivolts;
    EXPECT_EQ(valueCsvRow(point, "2026-12-16T07:05:31.042+01:00"), GetParam().row);
}

// Values are whole numbers scaled on output: 1234 hundredths become 12.34 and 3300 millivolts
// become 3.300. The case of -50 guards the sign, since -50 / 100 is 0 in whole numbers and the
// minus would be lost; 5 millivolts guards the leading zeros in 0.005.
INSTANTIATE_TEST_SUITE_P(
    Points, ValueCsvRow,
    ::testing::Values(RowCase{"MoistureAndVoltage",
                              0,
                              {0x04D2, 0x0CE4, 0x30D4},
                              1234,
                              3300,
                              "2026-12-16T07:05:31.042+01:00,17,12.34,3.300,0,04D2 0CE4 30D4"},
                      RowCase{"SmallNegativeMoisture",
                              0,
                              {0xFFCE, 0x0005},
                              -50,
                              5,
                              "2026-12-16T07:05:31.042+01:00,17,-0.50,0.005,0,FFCE 0005"},
                      RowCase{"NoValuesLeaveTheirFieldsEmpty",
                              2,
                              {0x30D4},
                              std::nullopt,
                              std::nullopt,
                              "2026-12-16T07:05:31.042+01:00,17,,,2,30D4"},
                      RowCase{"NoMoistureButVoltage",
                              0,
                              {0xFFFF, 0x0CE4},
                              std::nullopt,
                              3300,
                              "2026-12-16T07:05:31.042+01:00,17,,3.300,0,FFFF 0CE4"}),
    [](const auto& row) { return std::string(row.param.name); });

// The registers share one column, separated by spaces, so the header has six names however many
// registers a point holds.
TEST(ValueCsv, HeaderNamesEveryField) {
    EXPECT_EQ(valueCsvHeader(), "time,station,moisture_percent,voltage_v,first_register,registers");
}

} // namespace
} // namespace kv7000
