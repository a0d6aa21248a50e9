/*
 * Runs the tool's bus scan as a separate process against virtual sensors on ptys and checks its
 * output, exit code and logs. Most tests build a sensor with sensorAt, let scan run the tool to
 * its end and read the closing line with scanMilliseconds. Tests that interfere with a running
 * scan start the tool themselves and collect its output until the sensor is reported. The sensor
 * has to stay alive for as long as the tool is to reach it, because its pty is the port. Exit code
 * 0 goes with a sensor found, 1 with none and 2 with a wrong command line.
 */
#include "sensor/pty_sensor.h"
#include "tool_process.h"
#include "wait_for.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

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

// Blocks until the tool has ended. Further options follow --scan and may include another --port.
ProcessResult scan(const sensor::PtySensor& sensor, QStringList more = {}) {
    return runProcess(toolPath,
                      QStringList{"--port", "COM1=" + devicePath(sensor), "--scan"} + more);
}

// The milliseconds of the last line, "scan: N found in T ms"; -1 when it is not there.
int scanMilliseconds(const ProcessResult& result, int found) {
    // Anchored at both ends, so a summary that ends in ", interrupted" does not match and counts
    // as not there.
    static const QRegularExpression summary(QStringLiteral("^scan: (\\d+) found in (\\d+) ms$"));
    const auto lines = result.lines();
    const auto match = summary.match(lines.isEmpty() ? QString() : lines.constLast());
    // A summary with another count gives -1 too, so a caller that checks for 0 or more has checked
    // the count as well.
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

// One rate above and one below the 9600 baud of the other tests, at an address other than 1, so
// neither is found merely by trying 9600 and station 1.
const FoundCase FoundCases[] = {{"At19200", 19200, 17}, {"At2400", 2400, 17}};

class ScanFinds : public ::testing::TestWithParam<FoundCase> {};

TEST_P(ScanFinds, TheVirtualSensorAtItsBaudRate) {
    const sensor::PtySensor sensor(sensorAt(GetParam().baud, GetParam().address));
    const auto result = scan(sensor);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // One line for the sensor and one for the summary; anything more would be a second find.
    ASSERT_EQ(result.lines().size(), 2) << result.out.toStdString();
    EXPECT_EQ(result.lines()[0], QStringLiteral("found: COM1 %1 baud=%2 address=%3")
                                     .arg(devicePath(sensor))
                                     .arg(GetParam().baud)
                                     .arg(GetParam().address));
    EXPECT_GE(scanMilliseconds(result, 1), 0) << result.out.toStdString();
}

// The name becomes the end of the test's name, as in
// ScanFinds.TheVirtualSensorAtItsBaudRate/At2400. googletest wants these unique and made of
// letters, digits and underscores.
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
    // Needed beside the upper limit: a missing summary gives -1, which would pass as less than
    // 2000.
    EXPECT_GE(milliseconds, 0) << result.out.toStdString();
    EXPECT_LT(milliseconds, 2000);
}

TEST(Scan, APortThatCannotOpenIsReportedAndTheScanGoesOn) {
    const sensor::PtySensor sensor(sensorAt(4800, 3));
    // A second --port adds a port and does not replace COM1. The exit code stays 0 because the
    // sensor on COM1 is found.
    const auto result = scan(sensor, {"--port", "COM3=/dev/kv7000-absent"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(
        result.lines().contains("found: COM1 " + devicePath(sensor) + " baud=4800 address=3"))
        << result.out.toStdString();
    const QString refusal = QStringLiteral("COM3: cannot open: ");
    // The reason after the prefix comes from the system and is not fixed here, so only its
    // presence is checked. Without one, trimming would leave the text shorter than the prefix.
    EXPECT_TRUE(result.err.startsWith(refusal) && result.err.trimmed().size() > refusal.size())
        << result.err.toStdString();
}

// Awake for 1.2 s (a whole sweep fits in), then asleep for 3 s, over and over; it uploads as it
// wakes.
TEST(Scan, SleepingSensorIsFoundWithinOneSleepPeriod) {
    auto settings = sensorAt(19200, 17);
    settings.slave.sleeping = true;
    // With 300 ms to a sensor second, a wake time of 4 lasts 1.2 s. The sleep time counts tens of
    // sensor seconds, so 1 lasts 3 s.
    settings.slave.sensorSecond = 300ms;
    settings.slave.registers[index(sensor::Register::SleepTime)] = 1;
    settings.slave.registers[index(sensor::Register::WakeTime)] = 4;
    settings.slave.registers[index(sensor::Register::Mode)] = sensor::UploadMode;
    const sensor::PtySensor sensor(settings);
    // It starts awake; the scan is to begin while it sleeps.
    std::this_thread::sleep_for(1300ms);

    // The sensor fell asleep at 1.2 s and wakes at about 4.2 s, some 2.9 s into a scan begun at
    // 1.3 s. Five seconds therefore reach into the awake window, and a find in the first second
    // would mean that the sensor was not asleep.
    const auto result = scan(sensor, {"--scan-for", "5"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // value(0) gives an empty string when nothing was printed, so the check fails with a message
    // where an index would abort.
    EXPECT_TRUE(result.lines().value(0).startsWith("found: COM1 " + devicePath(sensor) +
                                                   " baud=19200 address=17"))
        << result.out.toStdString();
    // Found on a later sweep, once the sensor woke.
    EXPECT_GT(scanMilliseconds(result, 1), 1000) << result.out.toStdString();
}

// No case names a port, since the arguments are refused before one is needed.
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
        {{"--scan", "--script", "-"}, "--scan and --script do not go together"},
    };
    // Each text is only part of the message, so its wording may grow around it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto result = runProcess(toolPath, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
    }
}

// One device reached by its own path and by a link to it: one search, one line.
TEST(Scan, ADeviceNamedByTwoPathsIsListedOnce) {
    const sensor::PtySensor sensor(sensorAt(9600, 17));
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("sensor-link"));
    ASSERT_TRUE(QFile::link(devicePath(sensor), link));
    const auto result = runProcess(
        toolPath, {"--port", "COM1=" + devicePath(sensor), "--port", "COM2=" + link, "--scan"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The find and the summary. Searching the device under both names would print a third line.
    // The find carries COM1, the port named first.
    EXPECT_EQ(result.lines().size(), 2) << result.out.toStdString();
    EXPECT_EQ(result.lines().value(0),
              "found: COM1 " + devicePath(sensor) + " baud=9600 address=17");
}

TEST(Scan, ADeviceThatAnswersOnlyWithExceptionsIsThereWithItsCode) {
    auto settings = sensorAt(19200, 17);
    // A Modbus exception is still a reply, so it proves that a device is there at this rate and
    // address. The code is printed as two digits, 04.
    settings.slave.faults.exceptionCode = 0x04;
    const sensor::PtySensor sensor(settings);
    const auto result = scan(sensor);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.lines().value(0),
              "found: COM1 " + devicePath(sensor) + " baud=19200 address=17 exception=04")
        << result.out.toStdString();
}

// An absent log gives an empty list, so the count checks below fail instead of reading past the
// end.
QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The probes and the station sweep go into --log as the scan's, the registers the sweep reads
// into --csv.
TEST(Scan, ItsExchangesAreLoggedAsTheScansAndItsValuesInTheDataLog) {
    const sensor::PtySensor sensor(sensorAt(19200, 17));
    const QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("exchanges.csv"));
    const QString values = folder.filePath(QStringLiteral("values.csv"));
    const auto result = scan(
        sensor, {"--scan-bauds", "9600,19200", "--scan-stations", "--log", log, "--csv", values});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();

    const QStringList rows = fileLines(log);
    // The header, one probe for each of the two baud rates, and one read for each Modbus station
    // from 1 to 247.
    ASSERT_EQ(rows.size(), 1 + 2 + 247) << rows.join('\n').toStdString();
    // The probe at 9600, which a sensor at 19200 does not hear. FA is station 250, 03 reads
    // registers, then start 0000, count 0001 and the CRC.
    EXPECT_TRUE(rows[1].contains(",scan-addressread,250,3,FA 03 00 00 00 01 91 81,,"))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith(",noreply,serial")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].contains(",scan-addressread,")) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].endsWith(",answered,serial")) << rows[2].toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral(",scan-read,")).size(), 247);
    // The probe at 19200 and the sweep's read of station 17. The other 246 stations stay silent.
    EXPECT_EQ(rows.filter(QStringLiteral(",answered,")).size(), 2);

    const QStringList points = fileLines(values);
    // The header and one value, from station 17. The answered probe adds no point, so two answers
    // make a single row here.
    ASSERT_EQ(points.size(), 2) << points.join('\n').toStdString();
    EXPECT_TRUE(points[1].contains(QRegularExpression(QStringLiteral(",17,[-0-9.]+,,0,"))))
        << points[1].toStdString();
}

// The sensor's end of the line closes while its bus is swept, as a pulled adapter can: the port is
// reported, what was found stays, and the scan ends instead of sweeping a dead line for 18 s.
TEST(Scan, APortThatGoesAwayDuringTheSweepIsReported) {
    // Held by pointer so that the test can destroy it while the tool is running.
    auto sensor = std::make_unique<sensor::PtySensor>(sensorAt(4800, 17));
    // Copied now, because the checks after the reset still need the path.
    const QString device = devicePath(*sensor);
    QProcess tool;
    tool.start(toolPath,
               {"--port", "COM1=" + device, "--scan", "--scan-bauds", "4800", "--scan-stations"});
    ASSERT_TRUE(tool.waitForStarted());
    QString out;
    ASSERT_TRUE(waitFor(
        [&] {
            // Each read empties the process's buffer, so the pieces are added up; a line may
            // arrive split between two polls.
            out += QString::fromUtf8(tool.readAllStandardOutput());
            return out.contains(QStringLiteral("found: "));
        },
        5000))
        << out.toStdString();

    // Destroying the sensor closes its end of the pty. This comes after the find was printed, so
    // the loss falls into the station sweep.
    sensor.reset();

    // Far less than the 18 s of a full sweep, so a scan that went on over the dead line would fail
    // here.
    ASSERT_TRUE(tool.waitForFinished(5000));
    EXPECT_EQ(tool.exitCode(), 0);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(err.startsWith(QStringLiteral("COM1: lost during the search: ")))
        << err.toStdString();
    out += QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(out.contains("found: COM1 " + device + " baud=4800 address=17"))
        << out.toStdString();
    // The summary must end without ", interrupted", which is kept for a scan stopped by a signal.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("scan: 1 found in \\d+ ms\\n$"))))
        << out.toStdString();
}

// 130 is the shell's convention for an interrupt, 128 + 2 for SIGINT. The other two signals are an
// ordinary request to close and give 0.
struct ScanSignalCase {
    const char* name;
    int signal;
    int exitCode;
};

class ScanSignals : public ::testing::TestWithParam<ScanSignalCase> {};

// A station sweep at 4800 baud takes 18 s: the sensor is printed as soon as it answers, and a
// signal then ends the scan as the end of the search would, saying it was interrupted.
TEST_P(ScanSignals, ClosePrintWhatWasFoundAndSayItWasInterrupted) {
    const sensor::PtySensor sensor(sensorAt(4800, 17));
    QProcess tool;
    tool.start(toolPath, {"--port", "COM1=" + devicePath(sensor), "--scan", "--scan-bauds", "4800",
                          "--scan-stations"});
    ASSERT_TRUE(tool.waitForStarted());
    QString out;
    const QString found = "found: COM1 " + devicePath(sensor) + " baud=4800 address=17";
    ASSERT_TRUE(waitFor(
        [&] {
            out += QString::fromUtf8(tool.readAllStandardOutput());
            return out.contains(found);
        },
        5000))
        << out.toStdString();
    // Looked up while the tool runs and required to exist, so that its absence at the end shows
    // that the tool removed it.
    const QString lock = lockFileOf(sensor.slavePath(), tool.processId());
    ASSERT_FALSE(lock.isEmpty());

    ::kill(static_cast<pid_t>(tool.processId()), GetParam().signal);

    ASSERT_TRUE(tool.waitForFinished(10000));
    // A signal left to its default action would be reported as a crash exit, so a normal exit
    // shows that the tool handled it.
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), GetParam().exitCode);
    out += QString::fromUtf8(tool.readAllStandardOutput());
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    // Printed when found and not again at the end.
    EXPECT_EQ(lines.filter(found).size(), 1) << out.toStdString();
    static const QRegularExpression interrupted(
        QStringLiteral("^scan: 1 found in \\d+ ms, interrupted$"));
    EXPECT_TRUE(interrupted.match(lines.value(lines.size() - 1)).hasMatch()) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(lock)) << lock.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, ScanSignals,
                         ::testing::Values(ScanSignalCase{"Int", SIGINT, 130},
                                           ScanSignalCase{"Term", SIGTERM, 0},
                                           ScanSignalCase{"Hup", SIGHUP, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
