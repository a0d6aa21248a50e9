/*
 * Takes the form through its whole work over each kind of network link and checks that the values
 * reach the sensor. The shared routine readWriteAndChangeAddress does the clicking, and the tests
 * differ in the peer they put between tool and sensor. Further tests cover listening, a dropped
 * connection and a baud change. Peers are local to the test body, so they are gone before TearDown
 * destroys the tool and the sensor.
 */
#include "network_tool.h"
#include "tool_fixture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

using sensor::Register;

// The form's read, its four parameter writes and an address change, each stored in the sensor
// behind the network peer.
class OverTheNetwork : public NetworkToolFixture {
protected:
    // Needs a started tool that has received no answer yet, as the first wait expects a count of
    // exactly 1, and a list of exchanges without failures, as the loop at the end checks them all.
    void readWriteAndChangeAddress(const char* transport) {
        click("comDoOnce");
        ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
        EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
        EXPECT_EQ(tool->window.txtValue[1].text, "3.30");

        // Pairs of field and text; the matching button is the field number less 2, so field 2 goes
        // with cmdSet(0).
        const std::pair<int, const char*> writes[] = {{2, "1.2"}, {3, "3"}, {4, "12"}, {5, "9"}};
        for (const auto& [field, value] : writes) {
            tool->window.txtValue[static_cast<std::size_t>(field)].text = value;
            click(("cmdSet(" + std::to_string(field - 2) + ")").c_str());
            // Taken after the click, so just an answer that arrives during the wait can raise the
            // count above it.
            const int before = tool->state.RecvCount;
            ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount > before; })) << field;
        }
        const auto registers = sensor->registers();
        // The form scales by field: 1.2 is stored times 10000 as 12000 and 3 times 100 as 300,
        // while the two times are stored as typed.
        EXPECT_EQ(registers[index(Register::RangeCoefficient)], 12000);
        EXPECT_EQ(registers[index(Register::MoistureOffset)], 300);
        EXPECT_EQ(registers[index(Register::SleepTime)], 12);
        EXPECT_EQ(registers[index(Register::WakeTime)], 9);

        tool->window.txtSetID[1].text = "42";
        click("cmdChangeID");
        const int before = tool->state.RecvCount;
        ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount > before; }));
        // The sensor itself has moved to the new address, and the form's field for the current
        // address follows.
        EXPECT_EQ(sensor->address(), 42);
        EXPECT_EQ(tool->window.txtSetID[0].text, "42");

        // Without this, an empty list would pass the loop below unchecked.
        ASSERT_FALSE(exchanges.empty());
        for (const Exchange& exchange : exchanges) {
            EXPECT_EQ(exchange.transport, transport);
            EXPECT_EQ(exchange.outcome, Outcome::Answered);
        }
        EXPECT_TRUE(messages.shown.empty());
    }
};

TEST_F(OverTheNetwork, RawTcpThroughSer2net) {
    if (!Ser2net::available()) {
        GTEST_SKIP() << "ser2net is not installed";
    }
    startSensor(sensorSettings());
    // Takes the path of the sensor's pty, so the sensor has to be running already.
    const Ser2net server(QString::fromStdString(sensor->slavePath()));
    ASSERT_TRUE(server.started());
    startTool(server.rawEntry());
    readWriteAndChangeAddress("tcp");
}

// The sensor hears only 19200 baud: only a remote baud change that ser2net really made reaches it.
TEST_F(OverTheNetwork, Rfc2217ThroughSer2netSetsTheRemoteBaudRate) {
    if (!Ser2net::available()) {
        GTEST_SKIP() << "ser2net is not installed";
    }
    auto settings = sensorSettings();
    settings.slave.ownBaud = 19200;
    startSensor(settings);
    const Ser2net server(QString::fromStdString(sensor->slavePath()));
    ASSERT_TRUE(server.started());
    startTool(server.rfc2217Entry());
    ASSERT_TRUE(waitUntilReady());

    // At the rate the tool starts with, the sensor hears nothing. This shows that the later
    // success comes from the baud change.
    click("comDoOnce");
    ASSERT_TRUE(waitFor([&] { return !exchanges.empty(); }));
    EXPECT_EQ(exchanges.back().outcome, Outcome::NoReply);
    // The unanswered exchange would fail the shared routine's check. The receive count needs no
    // reset, since no answer came.
    exchanges.clear();

    chooseBaud("19200");
    EXPECT_TRUE(port->PortOpen());
    readWriteAndChangeAddress("rfc2217");
}

TEST_F(OverTheNetwork, ListenModeOverRfc2217) {
    if (!Ser2net::available()) {
        GTEST_SKIP() << "ser2net is not installed";
    }
    auto settings = sensorSettings();
    // The sensor sends by itself in this mode. A wake time of 1 and a second of 100 ms make it do
    // so quickly.
    settings.slave.registers[index(Register::Mode)] = sensor::UploadMode;
    settings.slave.registers[index(Register::WakeTime)] = 1;
    settings.slave.sensorSecond = std::chrono::milliseconds{100};
    startSensor(settings);
    const Ser2net server(QString::fromStdString(sensor->slavePath()));
    ASSERT_TRUE(server.started());
    startTool(server.rfc2217Entry());
    ASSERT_TRUE(waitUntilReady());
    // Emptied so that the value found below must have come from a received frame.
    tool->window.txtValue[0].text = "";
    click("Command2");
    // Two receptions without a read request show that listening goes on after the first.
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount >= 2; }));
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
    EXPECT_EQ(tool->window.txtValue[1].text, "3.30");
}

TEST_F(OverTheNetwork, RtuOverTcpStraightFromTheVirtualSensor) {
    startSensor(sensorSettings());
    // The bridge belongs to the tests, so this case needs no ser2net and is not skipped without
    // it.
    const sensor::TcpBridge bridge(sensor->slavePath(), 9600, 0);
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(bridge.port()));
    readWriteAndChangeAddress("tcp");
}

// A drop is the form's own port failure, with its reason; the open button connects again.
TEST_F(OverTheNetwork, DropClosesThePortWithItsReasonAndTheOpenButtonReconnects) {
    startSensor(sensorSettings());
    // On the heap, so that the test can end the connection midway by destroying the bridge.
    auto bridge = std::make_unique<sensor::TcpBridge>(sensor->slavePath(), 9600, 0);
    const std::uint16_t tcpPort = bridge->port();
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(tcpPort));
    ASSERT_TRUE(waitUntilReady());

    bridge.reset();
    ASSERT_TRUE(waitFor([&] { return !port->PortOpen(); }));
    EXPECT_EQ(QString::fromStdString(port->lastError()), NetworkSerialPort::tr("远端关闭了连接"));

    // The tool's entry names a fixed port, so the new bridge has to listen on the same one.
    bridge = std::make_unique<sensor::TcpBridge>(sensor->slavePath(), 9600, tcpPort);
    click("cmdCom");
    EXPECT_TRUE(port->PortOpen());
    // The old reading would satisfy the wait below before any answer arrived.
    tool->window.txtValue[0].text.clear();
    click("comDoOnce");
    EXPECT_TRUE(waitFor([&] { return tool->window.txtValue[0].text == "12.34"; }));
}

// A baud rate chosen in the form closes and opens the port in one handler: the connection stays.
TEST_F(OverTheNetwork, BaudChangeKeepsTheConnection) {
    // A silent peer is enough, as nothing is requested; it accepts and counts connections.
    MisbehavingPeer peer(MisbehavingPeer::Behaviour::Silent);
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(peer.port()));
    ASSERT_TRUE(waitUntilReady());
    chooseBaud("19200");
    chooseBaud("2400");
    // Leaves time for a second connection to reach the peer's counter, so that the count of 1
    // below means something.
    runEventLoop(100);
    EXPECT_TRUE(port->PortOpen());
    EXPECT_EQ(peer.connections(), 1);

    // The close button ends it.
    click("Command1");
    runEventLoop(100);
    // PortOpen() alone would not show whether the kept connection has really ended.
    EXPECT_EQ(port->network().linkState(), NetworkSerialPort::LinkState::Closed);
}

} // namespace
} // namespace kv7000::testing
