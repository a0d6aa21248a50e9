// The line format in the numbers of the Win32 DCB, and the names CreateFile opens; worked out on
// every system, checked against <windows.h> where it is compiled for Windows.

#include "qt/win_serial_settings.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

struct FormatCase {
    const char* name;
    const char* settings;
    WinLineFormat expected;
};

class WinLineFormatOf : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WinLineFormatOf, Settings) {
    const auto settings = parseLineSettings(GetParam().settings);
    ASSERT_TRUE(settings);
    EXPECT_EQ(winLineFormat(*settings), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinLineFormatOf,
    ::testing::Values(
        FormatCase{"TheFormsLine",
                   "9600,N,8,1",
                   {9600, 8, WinLineFormat::NoParity, WinLineFormat::OneStopBit, false}},
        FormatCase{"EvenParityChecked",
                   "19200,E,8,1",
                   {19200, 8, WinLineFormat::EvenParity, WinLineFormat::OneStopBit, true}},
        FormatCase{"OddTwoStopBits",
                   "4800,O,7,2",
                   {4800, 7, WinLineFormat::OddParity, WinLineFormat::TwoStopBits, true}},
        FormatCase{"Mark",
                   "2400,M,8,1",
                   {2400, 8, WinLineFormat::MarkParity, WinLineFormat::OneStopBit, true}},
        FormatCase{"Space",
                   "115200,S,5,1",
                   {115200, 5, WinLineFormat::SpaceParity, WinLineFormat::OneStopBit, true}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WinDevicePath, PortNamesBecomeDevicePathsAndPathsStay) {
    EXPECT_EQ(winDevicePath(L"COM1"), L"\\\\.\\COM1");
    // Above COM9 only the device path reaches the port.
    EXPECT_EQ(winDevicePath(L"COM25"), L"\\\\.\\COM25");
    EXPECT_EQ(winDevicePath(L"\\\\.\\COM3"), L"\\\\.\\COM3");
    EXPECT_EQ(winDevicePath(L"\\\\?\\usb#vid_0403"), L"\\\\?\\usb#vid_0403");
}

} // namespace
} // namespace kv7000
