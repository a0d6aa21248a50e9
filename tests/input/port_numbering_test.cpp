/*
 * Checks which system device stands behind each COM number. On Windows the number and the name
 * coincide; elsewhere the listed serial devices are sorted, USB ones first, and numbered from 1.
 * Both maps stop at PortCount entries.
 */
#include "input/port_numbering.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000 {
namespace {

TEST(PortNumbering, OnWindowsEachEntryIsTheSystemsPortOfTheSameName) {
    const auto ports = windowsPortNumbering();
    ASSERT_EQ(ports.size(), static_cast<std::size_t>(PortCount));
    EXPECT_EQ(ports.at(1), "COM1");
    EXPECT_EQ(ports.at(9), "COM9");
    EXPECT_EQ(ports.at(25), "COM25");
}

struct NumberingCase {
    const char* name;
    std::vector<std::string> devices;  // as the system lists them
    std::vector<std::string> byNumber; // COM1, COM2, ...
};

// Digits compare by value: as text, ttyUSB10 would precede ttyUSB2 and ttyS010 would precede
// ttyS9. In the USB group ttyACM1 comes before ttyUSB0, as the name counts before the number.
const NumberingCase numberingCases[] = {
    {"NoDevices", {}, {}},
    {"UsbAdapterBeforeBuiltInPort", {"/dev/ttyS0", "/dev/ttyUSB0"}, {"/dev/ttyUSB0", "/dev/ttyS0"}},
    {"AcmCountsAsUsb",
     {"/dev/ttyS1", "/dev/ttyACM0", "/dev/ttyS0"},
     {"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS1"}},
    {"NumbersInNaturalOrder",
     {"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyUSB1"},
     {"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"}},
    {"LeadingZerosCompareByValue", {"/dev/ttyS010", "/dev/ttyS9"}, {"/dev/ttyS9", "/dev/ttyS010"}},
    {"UsbGroupInNameOrder",
     {"/dev/ttyUSB0", "/dev/ttyACM1", "/dev/ttyACM0"},
     {"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyUSB0"}},
};

class SerialDeviceNumbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(SerialDeviceNumbering, NumbersTheDevicesFromCom1) {
    const auto ports = serialDeviceNumbering(GetParam().devices);
    std::vector<std::string> byNumber;
    // Stops at the first missing number; the size check below then catches entries left behind a
    // gap.
    for (int number = 1; ports.count(number) == 1; ++number) {
        byNumber.push_back(ports.at(number));
    }
    EXPECT_EQ(byNumber, GetParam().byNumber);
    EXPECT_EQ(ports.size(), byNumber.size());
}

// The row name becomes part of the test name, so it must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Devices, SerialDeviceNumbering, ::testing::ValuesIn(numberingCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PortNumbering, DevicesBeyondCom25GetNoEntry) {
    std::vector<std::string> devices;
    for (int i = 0; i < 30; ++i) {
        devices.push_back("/dev/ttyS" + std::to_string(i));
    }
    const auto ports = serialDeviceNumbering(devices);
    ASSERT_EQ(ports.size(), static_cast<std::size_t>(PortCount));
    // Device numbers start at 0, so the 25th is ttyS24, and the last five of the 30 are dropped.
    EXPECT_EQ(ports.at(25), "/dev/ttyS24");
    EXPECT_EQ(portName(25), "COM25");
}

} // namespace
} // namespace kv7000
