/*
 * Checks the form's read and a parameter write over Modbus TCP, first against a separate server
 * process and then through a small gateway to the virtual sensor. A click starts a request,
 * waitFor lets the answer in, and the tests then look at the form's text, the recorded exchanges
 * and the sensor's registers. The peer has to be up before startTool, because starting the tool
 * opens the port. The gateway holds the header of one request at a time, which suits tests that
 * click again only after an answer.
 */
#include "network_tool.h"
#include "sensor/crc16.h"
#include "tool_fixture.h"

#include <QSerialPort>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

using sensor::Register;

class ModbusTcp : public NetworkToolFixture {};

// libmodbus's own TCP server, which no one here wrote, serving the sensor's registers.
TEST_F(ModbusTcp, ReadsAndWritesAnIndependentServer) {
    PeerProcess server;
    QStringList values{QStringLiteral("0")};
    for (const std::uint16_t value : networkRegisters) {
        values.append(QString::number(value));
    }
    // The server's first line is "ready " followed by its port number; mid(6) below cuts those six
    // characters off.
    const QString ready = server.start(QStringLiteral(KV7000_LIBMODBUS_TCP_SERVER), values);
    ASSERT_TRUE(ready.startsWith(QStringLiteral("ready "))) << ready.toStdString();
    startTool(QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(ready.mid(6)));

    click("comDoOnce");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    // The form shows the answer as an RTU frame with a CRC, although Modbus TCP carries none. 0E
    // is 14 data bytes, or seven registers, and 04 D2 is 1234, shown as 12.34.
    EXPECT_EQ(tool->window.txtState.text,
              " 01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91");
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");

    // Button cmdSet(n) sends field n + 2, and the 300 typed here comes back as 01 2C.
    tool->window.txtValue[4].text = "300";
    click("cmdSet(2)");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 2; }));
    // The form writes to the service address; the server echoes it.
    EXPECT_EQ(tool->window.txtState.text, " FA 06 0A 03 01 2C 6F D4");
    ASSERT_EQ(exchanges.size(), 2U);
    EXPECT_EQ(exchanges[1].outcome, Outcome::Answered);
    EXPECT_EQ(exchanges[1].transport, "modbus-tcp");
}

// A Modbus TCP to RTU gateway of the test's own: MBAP in, RTU to the sensor's pty with a CRC
// of the sensor's own routine, and back.
class Gateway : public QObject {
public:
    explicit Gateway(const QString& device) {
        m_line.setPortName(device);
        m_line.open(QIODevice::ReadWrite);
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_client = m_server.nextPendingConnection();
            connect(m_client, &QTcpSocket::readyRead, this, [this] { request(); });
        });
        connect(&m_line, &QSerialPort::readyRead, this, [this] { reply(); });
    }
    std::uint16_t port() const { return m_server.serverPort(); }

private:
    void request() {
        m_fromClient += m_client->readAll();
        while (m_fromClient.size() >= 7) {
            const int length = (std::uint8_t(m_fromClient[4]) << 8) | std::uint8_t(m_fromClient[5]);
            // The length counts what follows the first six bytes, so a request with length 6 is
            // whole at 12 bytes. A partial one stays in m_fromClient until more arrives.
            if (m_fromClient.size() < 6 + length) {
                return;
            }
            // The transaction and protocol identifiers go back unchanged, so the client can match
            // the reply to its request.
            m_header = m_fromClient.left(4);
            QByteArray rtu = m_fromClient.mid(6, length);
            const auto crc = sensor::crc16({reinterpret_cast<const std::uint8_t*>(rtu.constData()),
                                            static_cast<std::size_t>(rtu.size())});
            // RTU puts the low byte of the CRC first.
            rtu.append(char(crc & 0xFF)).append(char(crc >> 8));
            m_fromClient.remove(0, 6 + length);
            // Bytes left from an earlier reply would otherwise be read as the start of this one.
            m_fromLine.clear();
            m_line.write(rtu);
        }
    }
    void reply() {
        m_fromLine += m_line.readAll();
        // Every reply of the sensor to these requests: 8 bytes (write echo) or 3 + count + 2.
        const int whole =
            m_fromLine.size() >= 3 && m_fromLine[1] == 0x03 ? 5 + std::uint8_t(m_fromLine[2]) : 8;
        if (m_fromLine.size() < whole || !m_client) {
            return;
        }
        // A read with a count byte of 14 is whole at 5 + 14 = 19 bytes. Its last two, the CRC,
        // stay behind, so the MBAP length becomes 17.
        const QByteArray pdu = m_fromLine.left(whole - 2);
        QByteArray frame = m_header;
        frame.append(char(pdu.size() >> 8)).append(char(pdu.size() & 0xFF)).append(pdu);
        m_client->write(frame);
        m_fromLine.clear();
    }

    QTcpServer m_server;
    QSerialPort m_line;
    QTcpSocket* m_client = nullptr;
    QByteArray m_fromClient;
    QByteArray m_fromLine;
    QByteArray m_header;
};

TEST_F(ModbusTcp, ReadsAndWritesTheSensorThroughAGateway) {
    startSensor(sensorSettings());
    Gateway gateway(QString::fromStdString(sensor->slavePath()));
    startTool(QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(gateway.port()));

    click("comDoOnce");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 1; }));
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
    tool->window.txtValue[5].text = "9";
    click("cmdSet(3)");
    ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == 2; }));
    EXPECT_EQ(sensor->registers()[index(Register::WakeTime)], 9);
    for (const Exchange& exchange : exchanges) {
        EXPECT_EQ(exchange.outcome, Outcome::Answered);
    }
}

} // namespace
} // namespace kv7000::testing
