#pragma once

#include "transport/dtu_rules.h"
#include "transport/dtu_splitter.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class QTcpSocket;
class QTimer;

namespace kv7000 {

// How much the listener gives to callers it does not know yet.
struct DtuLimits {
    int maxConnections = 256;
    std::chrono::milliseconds registrationTime{10000};
    std::chrono::milliseconds idleTime{600000}; // without a byte, heartbeats included
};

// One DTU that registered, connected now or not.
struct DtuStatus {
    std::string identity;
    QString remote; // ADDRESS:PORT of its last connection
    bool connected = false;
    QDateTime connectedSince;
    QDateTime lastHeard;
    std::uint64_t bytesIn = 0; // the line's bytes, without registrations and heartbeats
    std::uint64_t bytesOut = 0;
    std::uint64_t heartbeats = 0;
};

// Whoever works a DTU's line: told its bytes and when its connection comes or goes.
class DtuLineSink {
public:
    virtual void dtuBytes(std::span<const std::uint8_t> bytes) = 0;
    virtual void dtuConnectionChanged(bool connected) = 0;
    // The listener stopped: the DTU is gone until it is started again.
    virtual void dtuListenerStopped() = 0;

protected:
    ~DtuLineSink() = default;
};

// The server DTUs call. Each connection's bytes go through the core's DtuSplitter: its
// registration names the DTU, its heartbeats are counted, and the rest is the serial line's,
// handed to the sink attached to that identity. Everything a caller can make it hold is bounded:
// connections, the socket's read buffer, the time to register, the time without a byte, and the
// number of DTUs remembered after their connection ended.
class DtuListener : public QObject {
    Q_OBJECT

public:
    explicit DtuListener(QObject* parent = nullptr);
    ~DtuListener() override;

    // The rules and limits hold for connections that come after.
    void setRules(DtuRules rules) { m_rules = std::make_shared<const DtuRules>(std::move(rules)); }
    const DtuRules& rules() const { return *m_rules; }
    void setLimits(DtuLimits limits) { m_limits = limits; }
    const DtuLimits& limits() const { return m_limits; }
    // The file the allowed identities were read from, to show where they came from.
    void setAllowListFile(QString file) { m_allowListFile = std::move(file); }
    const QString& allowListFile() const { return m_allowListFile; }

    // Listens on exactly this address; false with the reason when it cannot.
    bool start(const QHostAddress& address, std::uint16_t port, QString* error);
    // Closes every connection; the DTUs are forgotten.
    void stop();
    bool isListening() const { return m_server.isListening(); }
    std::uint16_t port() const { return m_server.serverPort(); }
    QString address() const;

    // The DTUs that registered, in identity order.
    std::vector<DtuStatus> dtus() const;
    bool isConnected(const std::string& identity) const;
    // Connections open now, registered or not.
    std::size_t connectionCount() const { return m_connections.size(); }

    // The sink gets the DTU's line; false when the DTU is not connected.
    bool attach(const std::string& identity, DtuLineSink* sink);
    void detach(const std::string& identity, const DtuLineSink* sink);
    // Sends the bytes to the DTU; false when it is not connected or does not take what it got.
    bool send(const std::string& identity, std::span<const std::uint8_t> bytes);

signals:
    // A DTU registered for the first time since the listener started.
    void dtuRegistered(const QString& identity);
    // A DTU came, went, or was heard from.
    void dtusChanged();
    // A connection ended; the identity is empty when none was registered.
    void connectionClosed(const QString& remote, const QString& identity, const QString& reason);

private:
    struct Connection;
    struct Link {
        DtuStatus status;
        Connection* connection = nullptr;
        DtuLineSink* sink = nullptr;
    };

    void accept();
    void readFrom(Connection& connection);
    void registered(Connection& connection);
    void close(Connection& connection, DtuClosing reason);
    void forgetOldLinks();

    QTcpServer m_server;
    // Each connection keeps the rules it began with.
    std::shared_ptr<const DtuRules> m_rules = std::make_shared<const DtuRules>();
    DtuLimits m_limits;
    QString m_allowListFile;
    std::unordered_map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
    std::map<std::string, Link> m_links;
};

} // namespace kv7000
