/*
 * Drives the tool's buttons against a simulated sensor in real time and checks the window, the
 * port and the sensor's registers afterwards. A test starts the tool with its sensor settings,
 * clicks, and waits on state.RecvCount, the number of replies handled, before it looks at any
 * field. With drift off and known registers the decoded values are fixed, so most checks compare
 * exact text. The last tests cover a sensor that vanishes and a device already held by another
 * port.
 */
#include "live_tool.h"
#include "qt/qt_serial_port.h"
#include "tool_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

using sensor::Register;

class LiveTool : public LiveToolFixture {};

TEST_F(LiveTool, StartUpOpensCom1OnTheSensor) {
    startTool(sensorSettings());
    EXPECT_TRUE(port->PortOpen());
    EXPECT_EQ(port->RThreshold(), 1);
    EXPECT_EQ(tool->window.indicator.top(), IndicatorImage::imgConnected);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LiveTool, SingleReadShowsTheSensorsValues) {
    startTool(sensorSettings());
    click("comDoOnce");
    EXPECT_EQ(tool->window.indicator.top(), IndicatorImage::ImgYellow);
    // The click sets the threshold to the full length of the expected reply: 3 leading bytes, 7
    // registers of 2 bytes and 2 of checksum make 19. After start-up it was 1.
    EXPECT_EQ(port->RThreshold(), 19);
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));

    const auto& w = tool->window;
    EXPECT_EQ(w.txtCommand.text, "01 03 00 00 00 07 04 08 ");
    // After address, function and the byte count 0E (14) come the registers: 04 D2 is 1234, shown
    // as 12.34; 0C E4 is 3300, shown as 3.30; 27 10 is 10000, shown as 1.0000; 01 F4 is 500, shown
    // as 5.00; 00 0A is 10, shown unscaled.
    EXPECT_EQ(w.txtState.text, " 01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91");
    EXPECT_EQ(w.txtValue[0].text, "12.34");
    EXPECT_EQ(w.txtValue[1].text, "3.30");
    EXPECT_EQ(w.txtValue[2].text, "1.0000");
    EXPECT_EQ(w.txtValue[3].text, "5.00");
    EXPECT_EQ(w.txtValue[4].text, "10");
    EXPECT_EQ(w.indicator.top(), IndicatorImage::imgConnected);
    EXPECT_EQ(w.lblErrCounter.caption, "1");
}

TEST_F(LiveTool, CyclicReadingAnswersEveryPoll) {
    startTool(sensorSettings());
    startPolling(100);
    // Eight replies at 100 ms take a little under a second; the five seconds leave room for a slow
    // machine.
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount >= 8; }, 5000));
    click("cmdStopOnce");
    // A poll sent just before the stop may still be waiting for its reply. Without this pause the
    // two counters could differ by one.
    runEventLoop(300);

    const int polls = std::stoi(tool->window.lblCounter.caption);
    const int replies = std::stoi(tool->window.lblErrCounter.caption);
    // Both counters start at 1; every poll got its reply.
    EXPECT_EQ(replies, polls);
    EXPECT_FALSE(tool->window.Timer2.enabled);
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LiveTool, ListenModeDecodesFramesTheSensorUploads) {
    auto settings = sensorSettings();
    settings.slave.registers[index(Register::Mode)] = sensor::UploadMode;
    settings.slave.registers[index(Register::WakeTime)] = 1;
    // Shortens the sensor's second to 100 ms, so that the uploads come quickly.
    settings.slave.sensorSecond = std::chrono::milliseconds(100);
    startTool(settings);
    // Emptied so that the 12.34 checked below has to come from an uploaded frame.
    tool->window.txtValue[0].text = "";

    click("Command2");
    // No request is sent in this mode, so the threshold does not follow from a requested length as
    // in a single read; it is 7 here.
    EXPECT_EQ(port->RThreshold(), 7);
    EXPECT_EQ(tool->window.lblErrCounter.caption, "0");
    // At least two, not exactly two: the sensor goes on sending by itself, so another frame may be
    // counted between two checks.
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount >= 2; }));
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
    EXPECT_EQ(tool->window.txtValue[1].text, "3.30");
    EXPECT_EQ(tool->window.txtValue[4].text, "10");
}

TEST_F(LiveTool, ParameterWriteStoresTheValueInTheSensor) {
    startTool(sensorSettings());
    tool->window.txtValue[4].text = "300";
    // Button 2 takes its value from txtValue(4), the field that also shows this register after a
    // read. 300 is 01 2C in hexadecimal, as seen in the echoed frame below, after function 06 and
    // register 0A 03.
    click("cmdSet(2)");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    EXPECT_EQ(sensor->registers()[index(Register::SleepTime)], 300);
    EXPECT_EQ(tool->window.txtState.text, " 01 06 0A 03 01 2C 7A 5F");
    // The write's echo carries the sensor's own address in its first byte.
    EXPECT_EQ(tool->window.txtSetID[0].text, "1");
}

TEST_F(LiveTool, AddressReadAndChange) {
    auto settings = sensorSettings();
    settings.slave.address = 7;
    startTool(settings);

    // The tool is not told that the sensor sits at address 7. The reply fills both the address
    // field and txtStationID, which later reads use as their target.
    click("cmdReadAdd");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    EXPECT_EQ(tool->window.txtSetID[0].text, "7");
    EXPECT_EQ(tool->window.txtStationID.text, "7");

    tool->window.txtSetID[1].text = "42";
    click("cmdChangeID");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 2; }));
    EXPECT_EQ(sensor->address(), 42);
    EXPECT_EQ(tool->window.txtSetID[0].text, "42");
    EXPECT_EQ(tool->window.txtStationID.text, "42");

    // The next read goes to the new address, though two replies have been counted and no poll.
    click("comDoOnce");
    // 2A is 42 in hexadecimal, the first byte of the request.
    EXPECT_EQ(tool->window.txtCommand.text.substr(0, 3), "2A ");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 3; }));
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
}

TEST_F(LiveTool, APacedReplyRaisesOneEventAtTheThreshold) {
    auto settings = sensorSettings();
    settings.paced = true;
    startTool(settings);
    click("comDoOnce");
    // 19 bytes at 9600 baud take about 20 ms, arriving a byte at a time.
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    // Keeps the loop running after the first event, so that a second one raised for the same reply
    // would show in RecvCount.
    runEventLoop(100);
    EXPECT_EQ(tool->state.RecvCount, 1);
    // Each byte is shown as a space and two hexadecimal digits, three characters, so the whole
    // reply of 19 bytes was taken in one event.
    EXPECT_EQ(tool->window.txtState.text.size(), 19U * 3);
    EXPECT_EQ(tool->window.txtValue[1].text, "3.30");
}

TEST_F(LiveTool, ASensorVanishingWhilePollingStopsThePollsWithOneMessageAndNoSpin) {
    startTool(sensorSettings());
    startPolling(50);
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount >= 3; }));

    sensor->stop();
    ASSERT_TRUE(waitFor([&] { return !messages.shown.empty(); }));
    EXPECT_EQ(messages.shown.front(), plainMessage("打开串口出错，请确定串口是否已被占用"));
    EXPECT_FALSE(port->PortOpen());
    EXPECT_FALSE(tool->state.CommReady);
    EXPECT_EQ(tool->window.indicator.top(), IndicatorImage::imgNotConnected);

    // std::clock counts the processor time of the process, not the time that passes, so sleeping
    // in the event loop adds next to nothing to it.
    const std::clock_t cpuBefore = std::clock();
    runEventLoop(1000);
    const double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    // The timer stays enabled and keeps ticking after the failure, yet the message is not
    // repeated.
    EXPECT_EQ(messages.shown.size(), 1U);
    EXPECT_TRUE(tool->window.Timer2.enabled);
    // Twenty ticks that do nothing cost next to nothing; a dead descriptor in a busy loop would
    // take the whole second.
    EXPECT_LT(cpuSeconds, 0.5);
}

// A second tool opening a device by another name: the lock that keeps it out is the device's own,
// whatever link leads to it.
struct SecondOpenCase {
    const char* name;
    bool sameDevice;
    bool throughALink;
    bool opens;
};

class SecondOpen : public LiveToolFixture, public ::testing::WithParamInterface<SecondOpenCase> {};

// The fixture's port holds the first sensor's device throughout. A second port then tries that
// device or the one of another sensor, by its own name or through a symbolic link, and must
// succeed only for the other sensor.
TEST_P(SecondOpen, OpensOnlyADeviceNoOtherToolHolds) {
    const SecondOpenCase& c = GetParam();
    startTool(sensorSettings());
    ASSERT_TRUE(port->PortOpen());
    sensor::PtySensor other(sensorSettings());
    const QString device =
        QString::fromStdString(c.sameDevice ? sensor->slavePath() : other.slavePath());
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("kv7000-link"));
    ASSERT_TRUE(QFile::link(device, link));

    PortMap map;
    map.setDevice(1, c.throughALink ? link : device);
    QtSerialPort second(map);
    EXPECT_EQ(second.setPortOpen(true), c.opens);
    // Holds in each case: a refused or successful second open leaves the first port open.
    EXPECT_TRUE(port->PortOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SecondOpen,
    ::testing::Values(SecondOpenCase{"SameDeviceThroughALink", true, true, false},
                      SecondOpenCase{"SameDeviceByItsName", true, false, false},
                      SecondOpenCase{"AnotherDeviceThroughALink", false, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
