/*
 * Checks that a sensor found by the search is carried over to the form: its baud rate, port and
 * station end up in the controls, the tool state and the serial port. The cases read the port's
 * recorded operations, so the order of closing, setting and opening counts as well as the result.
 * A sensor whose rate or port is not in the form's lists is refused with a reason before anything
 * is touched.
 */
#include "finder/use_found_sensor.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using Ops = std::vector<std::string>;

class UseFoundSensor : public testing::StartedToolFixture {};

TEST_F(UseFoundSensor, ChoosesBaudRatePortAndStationAsTheOperatorWould) {
    ASSERT_TRUE(useFoundSensor(tool, {3, "/dev/ttyS2", 19200, 17, std::nullopt, std::nullopt}));
    EXPECT_EQ(tool.window.Combo2.text(), "19200");
    EXPECT_EQ(tool.window.Combo1.text(), "COM3");
    EXPECT_EQ(tool.window.txtStationID.text, "17");
    EXPECT_EQ(tool.state.CommRate, 19200);
    EXPECT_EQ(tool.state.CommNum, 3);
    // The first three operations come from choosing the baud rate, still on the old port; the rest
    // come from choosing the port. Each choice closes the port before changing it and reopens it
    // afterwards.
    EXPECT_EQ(port.operations, (Ops{"PortOpen=false", "Settings=19200,N,8,1", "PortOpen=true",
                                    "PortOpen=false", "CommPort=3", "Settings=19200,N,8,1",
                                    "PortOpen=true", "RThreshold=1", "InputMode=1"}));
    EXPECT_TRUE(messages.shown.empty());
}

constexpr std::string_view NoSuchBaud = "窗体的波特率列表没有这个波特率, 不能使用";
constexpr std::string_view NoSuchPort = "窗体的端口列表没有这个端口, 不能使用";

struct UnusableCase {
    const char* name;
    FoundSensor sensor;
    std::string_view reason;
};

const UnusableCase UnusableCases[] = {
    // Found at a rate the baud list does not offer: choosing it would leave the form at 9600.
    {"At115200", {1, "/dev/ttyUSB0", 115200, 17, std::nullopt, std::nullopt}, NoSuchBaud},
    {"At1200", {3, "/dev/ttyS2", 1200, 17, std::nullopt, std::nullopt}, NoSuchBaud},
    {"OnAPortBeyondTheList", {26, "/dev/ttyS25", 9600, 17, std::nullopt, std::nullopt}, NoSuchPort},
};

class UseFoundSensorRefuses : public UseFoundSensor,
                              public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UseFoundSensorRefuses, WithTheReasonAndChangesNothing) {
    EXPECT_EQ(whyNotUsable(tool.window, GetParam().sensor), GetParam().reason);
    EXPECT_FALSE(useFoundSensor(tool, GetParam().sensor));
    // An empty list means the refusal came before the first close, so the port stays open with its
    // old settings.
    EXPECT_TRUE(port.operations.empty());
    EXPECT_EQ(tool.window.txtStationID.text, "1");
    EXPECT_EQ(tool.window.Combo2.text(), "9600");
    EXPECT_TRUE(port.PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Sensors, UseFoundSensorRefuses, ::testing::ValuesIn(UnusableCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(UseFoundSensor, EveryRateOfTheFormIsUsableAndSearchedFactoryRateFirst) {
    EXPECT_EQ(formBaudRates(tool.window), (std::vector<int>{9600, 19200, 4800, 2400}));
    for (const int baud : formBaudRates(tool.window)) {
        // Port 25 is accepted here and 26 is refused above, which pins the end of the port list.
        EXPECT_EQ(
            whyNotUsable(tool.window, {25, "/dev/ttyS24", baud, 1, std::nullopt, std::nullopt}),
            std::nullopt)
            << baud;
    }
}

} // namespace
} // namespace kv7000
