/*
 * Pins the text of the lines a scan prints: a device found, a port that would not open, a port
 * lost on the way and the closing summary. The found lines come from a table run through
 * foundLine, the others from one plain test. Raw register values go in and scaled, signed, rounded
 * text comes out, so a change of wording or scaling shows here.
 */
#include "finder/finder_text.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;

struct LineCase {
    const char* name;
    // Moisture counts hundredths of a percent, voltage thousandths of a volt: 1234 reads 12.34,
    // 65531 reads as 65531 - 65536 = -5, hence -0.05, and 3305 rounds up to 3.31.
    FoundSensor sensor;
    const char* line;
};

const LineCase Lines[] = {
    {"AddressOnly",
     {1, "/dev/ttyUSB0", 9600, 17, std::nullopt, std::nullopt},
     "found: COM1 /dev/ttyUSB0 baud=9600 address=17"},
    {"WithValues",
     {12, "COM12", 2400, 250, SensorValues{1234, 5000}, std::nullopt},
     "found: COM12 COM12 baud=2400 address=250 moisture=12.34 voltage=5.00"},
    // As the form shows them: moisture above 200.00 % reads as negative, FF FF as no value.
    {"NegativeMoistureAndRoundedVoltage",
     {2, "/dev/ttyS1", 19200, 1, SensorValues{65531, 3305}, std::nullopt},
     "found: COM2 /dev/ttyS1 baud=19200 address=1 moisture=-0.05 voltage=3.31"},
    {"NoValue",
     {2, "/dev/ttyS1", 4800, 3, SensorValues{0xFFFF, 0xFFFF}, std::nullopt},
     "found: COM2 /dev/ttyS1 baud=4800 address=3 moisture=0.00 voltage=0.00"},
    {"NoDeviceName",
     {5, "", 115200, 9, std::nullopt, std::nullopt},
     "found: COM5 baud=115200 address=9"},
    {"OnlyExceptions",
     {1, "/dev/ttyUSB0", 9600, 17, std::nullopt, 0x02},
     "found: COM1 /dev/ttyUSB0 baud=9600 address=17 exception=02"},
};

class FoundLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(FoundLine, SaysWhereAndWhat) {
    EXPECT_EQ(foundLine(GetParam().sensor), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Sensors, FoundLine, ::testing::ValuesIn(Lines),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FinderText, FailedPortAndSummary) {
    EXPECT_EQ(unopenedLine({3, "/dev/ttyS2", "Permission denied"}),
              "COM3: cannot open: Permission denied");
    EXPECT_EQ(unopenedLine({3, "/dev/ttyS2", ""}), "COM3: cannot open");
    EXPECT_EQ(lostLine({1, "/dev/ttyUSB0", "the device went away"}),
              "COM1: lost during the search: the device went away");
    EXPECT_EQ(scanSummaryLine(2, 917ms), "scan: 2 found in 917 ms");
    EXPECT_EQ(scanSummaryLine(1, 3004ms, true), "scan: 1 found in 3004 ms, interrupted");
}

} // namespace
} // namespace kv7000
