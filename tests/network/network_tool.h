#pragma once

#include "form/tool.h"
#include "network_peers.h"
#include "qt/monitor_timer.h"
#include "qt/timer2_driver.h"
#include "qt/tool_port.h"
#include "recording_outlet.h"
#include "sensor/pty_sensor.h"
#include "sensor/tcp_bridge.h"
#include "wait_for.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kv7000::testing {

// Sensor registers of these tests, without drift: 12.34 %, 3.30 V, 1.0000, 5.00, 10, 10, 0, 750.
inline constexpr sensor::RegisterValues networkRegisters{1234, 3300, 10000, 500, 10, 10, 0, 750};

// The tool as the program runs it, with COM1 mapped to a network entry: the real ToolPort over
// Qt Network, ticks and port events through the event gate, every exchange kept.
class NetworkToolFixture : public ::testing::Test {
protected:
    static sensor::PtySensorSettings sensorSettings();
    // A virtual sensor on a pty, for a peer to serve.
    void startSensor(const sensor::PtySensorSettings& settings);
    // The tool on COM1 = entry, started up (which opens COM1); short times so faults end soon.
    void startTool(const QString& entry, NetworkTimes times = {std::chrono::milliseconds{2000},
                                                               std::chrono::milliseconds{300}});
    void TearDown() override;

    void click(const char* button);
    // Chooses the baud rate in the form, as the operator does.
    void chooseBaud(const char* baud);
    // Waits for the connection to be up and the remote line set.
    bool waitUntilReady(int timeoutMs = 5000);

    std::unique_ptr<sensor::PtySensor> sensor;
    std::unique_ptr<ToolPort> port;
    RecordingOutlet messages;
    std::unique_ptr<Tool> tool;
    std::unique_ptr<Timer2Driver> timer;
    std::unique_ptr<MonitorTimer> monitorTimer;
    std::vector<Exchange> exchanges;
};

// A TCP peer on 127.0.0.1 that misbehaves on purpose.
class MisbehavingPeer : public QObject {
public:
    enum class Behaviour {
        Silent,              // accepts and never sends a byte
        CloseAfterEachFrame, // closes the connection once a request came
        Flood,               // sends junk without end
        TelnetGarbage,       // unknown options, a cut IAC, a subnegotiation that never ends
    };
    explicit MisbehavingPeer(Behaviour behaviour);
    std::uint16_t port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    qint64 bytesSent() const { return m_sent; }

private:
    void feed(QTcpSocket* socket);

    Behaviour m_behaviour;
    QTcpServer m_server;
    int m_connections = 0;
    qint64 m_sent = 0;
};

} // namespace kv7000::testing
