#include "sensor/pty_sensor.h"
#include "tool_process.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

const QString toolPath = QStringLiteral(KV7000_TOOL_PATH);

// A virtual sensor that hears and answers only at its own baud rate, as on a real line.
sensor::PtySensorSettings sensorAt(int baud, std::uint8_t address) {
    sensor::PtySensorSettings settings;
    settings.slave.ownBaud = baud;
    settings.slave.address = address;
    settings.slave.drift = false;
    return settings;
}

QString devicePath(const sensor::PtySensor& sensor) {
    return QString::fromStdString(sensor.slavePath());
}

ProcessResult scan(const sensor::PtySensor& sensor, QStringList more = {}) {
    return runProcess(toolPath,
                      QStringList{"--port", "COM1=" + devicePath(sensor), "--scan"} + more);
}

// The milliseconds of the last line, "scan: N found in T ms"; -1 when it is not there.
int scanMilliseconds(const ProcessResult& result, int found) {
    static const QRegularExpression summary(QStringLiteral("^scan: (\\d+) found in (\\d+) ms$"));
    const auto lines = result.lines();
    const auto match = summary.match(lines.isEmpty() ? QString() : lines.constLast());
    if (!match.hasMatch() || match.captured(1).toInt() != found) {
        return -1;
    }
    return match.captured(2).toInt();
}

struct FoundCase {
    const char* name;
    int baud;
    std::uint8_t address;
};

const FoundCase FoundCases[] = {{"At19200", 19200, 17}, {"At2400", 2400, 17}};

class ScanFinds : public ::testing::TestWithParam<FoundCase> {};

TEST_P(ScanFinds, TheVirtualSensorAtItsBaudRate) {
    const sensor::PtySensor sensor(sensorAt(GetParam().baud, GetParam().address));
    const auto result = scan(sensor);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    ASSERT_EQ(result.lines().size(), 2) << result.out.toStdString();
    EXPECT_EQ(result.lines()[0], QStringLiteral("found: COM1 %1 baud=%2 address=%3")
                                     .arg(devicePath(sensor))
                                     .arg(GetParam().baud)
                                     .arg(GetParam().address));
    EXPECT_GE(scanMilliseconds(result, 1), 0) << result.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sensors, ScanFinds, ::testing::ValuesIn(FoundCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Four probes that each wait their reply timeout, not a second apiece.
TEST(Scan, NothingAnsweringEndsWithOneWithinTwoSeconds) {
    auto settings = sensorAt(9600, 1);
    settings.slave.faults.noReply = true;
    const sensor::PtySensor sensor(settings);
    const auto result = scan(sensor);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.lines().size(), 1) << result.out.toStdString();
    const int milliseconds = scanMilliseconds(result, 0);
    EXPECT_GE(milliseconds, 0) << result.out.toStdString();
    EXPECT_LT(milliseconds, 2000);
}

TEST(Scan, APortThatCannotOpenIsReportedAndTheScanGoesOn) {
    const sensor::PtySensor sensor(sensorAt(4800, 3));
    const auto result = scan(sensor, {"--port", "COM3=/dev/kv7000-absent"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(
        result.lines().contains("found: COM1 " + devicePath(sensor) + " baud=4800 address=3"))
        << result.out.toStdString();
    const QString refusal = QStringLiteral("COM3: cannot open: ");
    EXPECT_TRUE(result.err.startsWith(refusal) && result.err.trimmed().size() > refusal.size())
        << result.err.toStdString();
}

// Awake for 1.2 s (a whole sweep fits in), then asleep for 3 s, over and over; it uploads as it
// wakes.
TEST(Scan, SleepingSensorIsFoundWithinOneSleepPeriod) {
    auto settings = sensorAt(19200, 17);
    settings.slave.sleeping = true;
    settings.slave.sensorSecond = 300ms;
    settings.slave.registers[index(sensor::Register::SleepTime)] = 1;
    settings.slave.registers[index(sensor::Register::WakeTime)] = 4;
    settings.slave.registers[index(sensor::Register::Mode)] = sensor::UploadMode;
    const sensor::PtySensor sensor(settings);
    // It starts awake; the scan is to begin while it sleeps.
    std::this_thread::sleep_for(1300ms);

    const auto result = scan(sensor, {"--scan-for", "5"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.lines().value(0).startsWith("found: COM1 " + devicePath(sensor) +
                                                   " baud=19200 address=17"))
        << result.out.toStdString();
    // Found on a later sweep, once the sensor woke.
    EXPECT_GT(scanMilliseconds(result, 1), 1000) << result.out.toStdString();
}

TEST(Scan, AWrongCommandLineExitsWithTwoAndSaysWhy) {
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{"--scan", "--scan-bauds", "9600,abc"}, "--scan-bauds: 'abc' is not a baud rate"},
        {{"--scan", "--scan-bauds", "14400"}, "--scan-bauds: 14400 is not a baud rate the ports"},
        {{"--scan", "--scan-for", "0"}, "--scan-for needs whole seconds"},
        {{"--scan", "--scan-for", "soon"}, "--scan-for needs whole seconds"},
        {{"--scan-stations"}, "go with --scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto result = runProcess(toolPath, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
    }
}

} // namespace
} // namespace kv7000::testing
