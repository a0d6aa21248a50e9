/*
 * Builds the tool around a real network port for each test, takes it apart again, and plays the
 * misbehaving peers. startTool wires port, tool, timers and listeners together before it loads the
 * form, because loading opens the port. TearDown undoes this in reverse, as the later objects
 * refer to the earlier ones. The peers run in the test's own event loop, so they act only while a
 * test waits.
 */
#include "network_tool.h"

#include "handlers/startup.h"
#include "handlers/wiring.h"

#include <QTimer>

namespace kv7000::testing {

sensor::PtySensorSettings NetworkToolFixture::sensorSettings() {
    sensor::PtySensorSettings settings;
    settings.slave.registers = networkRegisters;
    // With drift on, a test could not expect the exact 12.34 that the register value 1234 shows.
    settings.slave.drift = false;
    return settings;
}

void NetworkToolFixture::startSensor(const sensor::PtySensorSettings& settings) {
    sensor = std::make_unique<sensor::PtySensor>(settings);
}

void NetworkToolFixture::startTool(const QString& entry, NetworkTimes times) {
    PortMap map;
    map.setDevice(1, entry);
    port = std::make_unique<ToolPort>(map);
    // Has to come before load(), which opens the port with these times.
    port->setNetworkTimes(times);
    tool = std::make_unique<Tool>(*port, messages);
    connectHandlers(*tool);
    timer = std::make_unique<Timer2Driver>(*tool);
    monitorTimer = std::make_unique<MonitorTimer>(tool->monitor);
    port->setLineObserver(monitorTimer.get());
    tool->addExchangeListener([this](const Exchange& exchange) { exchanges.push_back(exchange); });
    tool->gate.setAfterHandlers([this] { timer->sync(); });
    // Last, so that the handlers, observer and exchange listener are in place for whatever the
    // opening brings.
    load(*tool);
}

void NetworkToolFixture::TearDown() {
    if (port) {
        // The port holds a plain pointer to the monitor timer and must let go of it before that is
        // destroyed.
        port->setLineObserver(nullptr);
    }
    monitorTimer.reset();
    timer.reset();
    // The tool was built on a reference to the port, so it goes first.
    tool.reset();
    port.reset();
    sensor.reset();
}

void NetworkToolFixture::click(const char* button) {
    // Qualified, since the member's name hides the free function. A failed assertion leaves this
    // method but not the test that called it.
    ASSERT_TRUE(kv7000::click(*tool, button)) << button;
}

void NetworkToolFixture::chooseBaud(const char* baud) {
    const auto& entries = tool->window.Combo2.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == baud) {
            // Runs the selection through the event gate, so that its handler is treated like one
            // started by the operator. The text has to match an entry exactly.
            tool->gate.run([&] { tool->window.Combo2.setSelectedIndex(static_cast<int>(i)); });
            return;
        }
    }
    FAIL() << "no baud rate " << baud;
}

bool NetworkToolFixture::waitUntilReady(int timeoutMs) {
    // PortOpen() is already true during a connection attempt, so the link's own state is asked.
    return waitFor(
        [this] { return port->network().linkState() == NetworkSerialPort::LinkState::Open; },
        timeoutMs);
}

MisbehavingPeer::MisbehavingPeer(Behaviour behaviour)
    : m_behaviour(behaviour) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections; the loop takes them until none is
        // left.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            feed(socket);
        }
    });
}

void MisbehavingPeer::feed(QTcpSocket* socket) {
    switch (m_behaviour) {
    case Behaviour::Silent:
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        return;
    case Behaviour::CloseAfterEachFrame:
        // Whatever arrives in one readyRead counts as a frame; its content is not looked at.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->disconnectFromHost();
        });
        return;
    case Behaviour::Flood: {
        // A child of the socket, so the pump ends with the connection.
        auto* pump = new QTimer(socket);
        connect(pump, &QTimer::timeout, socket, [this, socket] {
            // Caps the unsent data below 1 MiB plus one 64 KiB block when the tool reads slowly.
            if (socket->bytesToWrite() < 1 << 20) {
                const QByteArray junk(64 * 1024, '\x01');
                m_sent += socket->write(junk);
            }
            socket->readAll();
        });
        pump->start(1);
        return;
    }
    case Behaviour::TelnetGarbage: {
        // Every option asked and offered, a cut IAC, then a subnegotiation that never ends.
        QByteArray garbage;
        // Two commands of three bytes for each of 256 options make 1536 bytes; the lone FF below
        // is one more.
        for (int option = 0; option < 256; ++option) {
            garbage += QByteArray::fromHex("FFFB") + char(option);
            garbage += QByteArray::fromHex("FFFD") + char(option);
        }
        garbage += QByteArray::fromHex("FF");
        socket->write(garbage);
        socket->flush();
        auto* pump = new QTimer(socket);
        connect(pump, &QTimer::timeout, socket, [this, socket] {
            // The first FA completes the lone FF sent before into IAC SB. No FF follows in any
            // block, so the closing IAC SE never comes.
            static const QByteArray endless = QByteArray::fromHex("FAFA2C") + QByteArray(4096, 'x');
            if (socket->bytesToWrite() < 1 << 20) {
                m_sent += socket->write(endless);
            }
            socket->readAll();
        });
        pump->start(1);
        return;
    }
    }
}

} // namespace kv7000::testing
