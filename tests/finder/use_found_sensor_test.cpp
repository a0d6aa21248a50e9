#include "finder/use_found_sensor.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using Ops = std::vector<std::string>;

class UseFoundSensor : public testing::StartedToolFixture {};

TEST_F(UseFoundSensor, ChoosesBaudRatePortAndStationAsTheOperatorWould) {
    ASSERT_TRUE(useFoundSensor(tool, {3, "/dev/ttyS2", 19200, 17, std::nullopt}));
    EXPECT_EQ(tool.window.Combo2.text(), "19200");
    EXPECT_EQ(tool.window.Combo1.text(), "COM3");
    EXPECT_EQ(tool.window.txtStationID.text, "17");
    EXPECT_EQ(tool.state.CommRate, 19200);
    EXPECT_EQ(tool.state.CommNum, 3);
    EXPECT_EQ(port.operations, (Ops{"PortOpen=false", "Settings=19200,N,8,1", "PortOpen=true",
                                    "PortOpen=false", "CommPort=3", "Settings=19200,N,8,1",
                                    "PortOpen=true", "RThreshold=1", "InputMode=1"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UseFoundSensor, ABaudRateTheFormDoesNotOfferChangesNothing) {
    EXPECT_FALSE(useFoundSensor(tool, {3, "/dev/ttyS2", 1200, 17, std::nullopt}));
    EXPECT_FALSE(useFoundSensor(tool, {26, "/dev/ttyS25", 9600, 17, std::nullopt}));
    EXPECT_TRUE(port.operations.empty());
    EXPECT_EQ(tool.window.txtStationID.text, "1");
    EXPECT_EQ(tool.window.Combo2.text(), "9600");
}

} // namespace
} // namespace kv7000
