/*
 * Runs the tool as a separate program with network entries on its command line, and judges it by
 * exit code, output and the sensor's registers. The virtual sensor comes first, then the peer that
 * serves its pty, then the program with the peer's port in its entry. The peer is declared after
 * the sensor and so goes before it.
 */
#include "network_peers.h"
#include "sensor/pty_sensor.h"
#include "sensor/tcp_bridge.h"
#include "tool_process.h"

#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

// The finder's baud sweep over RFC 2217: each rate is set on ser2net's side of the line, and
// only 19200 reaches the sensor.
TEST(NetworkScan, FindsTheSensorAt19200OverRfc2217) {
    if (!Ser2net::available()) {
        GTEST_SKIP() << "ser2net is not installed";
    }
    sensor::PtySensorSettings settings;
    // The scan has to find both values by itself; the command line names just the port.
    settings.slave.ownBaud = 19200;
    settings.slave.address = 17;
    const sensor::PtySensor sensor(settings);
    const Ser2net server(QString::fromStdString(sensor.slavePath()));
    ASSERT_TRUE(server.started());
    const auto result = runProcess(toolPath, {"--port", "COM3=" + server.rfc2217Entry(), "--scan"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    ASSERT_FALSE(result.lines().isEmpty());
    // The result line repeats the entry as it was given, followed by the rate and address found.
    EXPECT_EQ(result.lines()[0],
              QStringLiteral("found: COM3 %1 baud=19200 address=17").arg(server.rfc2217Entry()));
}

TEST(NetworkScan, UnreachablePortIsReportedAndTheScanEnds) {
    const QString entry = QStringLiteral("tcp://127.0.0.1:%1").arg(freeLoopbackPort());
    const auto result = runProcess(toolPath, {"--port", "COM2=" + entry, "--scan"});
    ASSERT_TRUE(result.finished);
    // A scan that finds nothing ends with 1, while a successful one ends with 0. The error text
    // has to name the port that failed.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("COM2"))) << result.err.toStdString();
}

// Writes made while the sensor sleeps wait, and are confirmed once it wakes, over tcp://.
TEST(NetworkWakeQueue, WritesToASleepingSensorAreConfirmedWhenItWakes) {
    sensor::PtySensorSettings settings;
    settings.slave.sleeping = true;
    // Shortens the sensor's second to 20 ms, so the script's wait of 8000 ms spans 400 of them,
    // room enough for it to wake.
    settings.slave.sensorSecond = 20ms;
    settings.slave.drift = false;
    sensor::PtySensor sensor(settings);
    // The last argument is the TCP port; 0 leaves the choice to the system, and bridge.port()
    // tells the result.
    const sensor::TcpBridge bridge(sensor.slavePath(), 9600, 0);
    // The final argument is the script, read from standard input because of "--script -". Fields 4
    // and 5 belong to buttons cmdSet(2) and cmdSet(3), the sleep and wake times.
    const auto result = runProcess(
        toolPath,
        {"--port", QStringLiteral("COM1=tcp://127.0.0.1:%1").arg(bridge.port()), "--wake-wait",
         // Loopback: the reply timeout need not wait for a far link between probes.
         "--round-trip", "10", "--script", "-"},
        "set probe 50\n"
        "wait 400\n"
        "type txtValue(4) 12\n"
        "click cmdSet(2)\n"
        "type txtValue(5) 9\n"
        "click cmdSet(3)\n"
        "wait 8000\n"
        "print queue\n");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // One confirmation for each of the two writes. The empty queue and the registers below show
    // that both were also stored.
    EXPECT_EQ(result.lines().filter(QStringLiteral("wake: confirmed")).size(), 2)
        << result.out.toStdString();
    EXPECT_TRUE(result.lines().contains(QStringLiteral("queue=0"))) << result.out.toStdString();
    EXPECT_EQ(sensor.registers()[static_cast<std::size_t>(sensor::Register::SleepTime)], 12);
    EXPECT_EQ(sensor.registers()[static_cast<std::size_t>(sensor::Register::WakeTime)], 9);
}

TEST(NetworkPortList, ShowsNetworkEntries) {
    // No peer runs here: listing has to accept and print the entries without a connection. The
    // brackets keep the colons of the IPv6 address apart from the one before the port.
    const auto result = runProcess(toolPath, {"--port", "COM5=rfc2217://[::1]:2217", "--port",
                                              "COM6=modbus-tcp://gw:502", "--list-ports"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.lines().contains(QStringLiteral("COM5=rfc2217://[::1]:2217")));
    EXPECT_TRUE(result.lines().contains(QStringLiteral("COM6=modbus-tcp://gw:502")));
}

} // namespace
} // namespace kv7000::testing
