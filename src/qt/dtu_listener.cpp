/*
 * Accepts TCP connections from DTUs and gives each registered one a serial line under its
 * identity. accept() wraps a socket in a Connection with a splitter and a deadline, readFrom()
 * feeds the splitter, and registered() ties the connection to a Link, which outlives it and holds
 * the status and the sink. close() undoes both sides: it takes the connection out of m_connections
 * and clears the Link's pointer to it. A sink can be attached only after a registration, and
 * stop() drops sinks and links alike.
 */
#include "qt/dtu_listener.h"

#include "qt/qt_wording.h"
#include "qt/system_serial_port.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace kv7000 {
namespace {

// What the socket reads ahead of the listener: a few replies' worth. A flood waits in the system's
// buffers and the network's flow control, not in the tool.
constexpr qint64 ReadAheadBytes = 4096;
// What may wait to go to a DTU that does not read: a few requests' worth.
constexpr qint64 UnsentBytes = 4096;
// Connections the system may queue before the listener takes them: a burst of DTUs calling back
// after a network outage is taken at once rather than after the callers' retries.
constexpr int ListenBacklog = 256;
// Connections Qt holds between accepting them and handing them to the listener.
constexpr int PendingConnections = 64;

QString remoteOf(const QTcpSocket& socket) {
    const QHostAddress address = socket.peerAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(socket.peerPort());
}

} // namespace

struct DtuListener::Connection {
    Connection(QTcpSocket* s, std::shared_ptr<const DtuRules> r)
        : socket(s)
        , rules(std::move(r))
        , splitter(*rules) {}

    QTcpSocket* socket; // deleted later, with its timer
    // Stays declared before splitter: members are initialized in declaration order, and splitter
    // is built from *rules. Sharing the rules keeps them alive for this connection after
    // setRules() has put others in place.
    std::shared_ptr<const DtuRules> rules;
    DtuSplitter splitter;
    QTimer* deadline = nullptr; // registration time, then idle time
    QString remote;
    // Points into m_links, a std::map, whose entries keep their address while others are added or
    // erased.
    Link* link = nullptr; // once registered
};

DtuListener::DtuListener(QObject* parent)
    : QObject(parent) {
    m_server.setMaxPendingConnections(PendingConnections);
    m_server.setListenBacklogSize(ListenBacklog);
    connect(&m_server, &QTcpServer::newConnection, this, &DtuListener::accept);
}

DtuListener::~DtuListener() {
    stop();
}

// A restart begins from nothing: stop() ends the connections and forgets the DTUs, even when
// listening then fails. error is written only on failure.
bool DtuListener::start(const QHostAddress& address, std::uint16_t port, QString* error) {
    stop();
    if (!m_server.listen(address, port)) {
        *error = m_server.errorString();
        return false;
    }
    qCInfo(serialLog).noquote() << "DTU listener on" << this->address();
    return true;
}

void DtuListener::stop() {
    // close() erases the entry it is given, so the loop takes the first one again each time rather
    // than step an iterator.
    while (!m_connections.empty()) {
        close(*m_connections.begin()->second, DtuClosing::Stopped);
    }
    // Sinks with a live connection have already had dtuConnectionChanged(false) from close(); this
    // also reaches those whose DTU was gone before. They have to attach again after a restart,
    // since the links are cleared next.
    for (auto& [identity, link] : m_links) {
        if (link.sink != nullptr) {
            link.sink->dtuListenerStopped();
        }
    }
    const bool had = !m_links.empty();
    m_links.clear();
    if (m_server.isListening()) {
        m_server.close();
        qCInfo(serialLog) << "DTU listener stopped";
    }
    if (had) {
        emit dtusChanged();
    }
}

QString DtuListener::address() const {
    const QHostAddress host = m_server.serverAddress();
    return host.protocol() == QAbstractSocket::IPv6Protocol
               ? QStringLiteral("[%1]:%2").arg(host.toString()).arg(m_server.serverPort())
               : QStringLiteral("%1:%2").arg(host.toString()).arg(m_server.serverPort());
}

void DtuListener::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Connections that have not registered count too. Zero or a negative limit refuses
        // everyone; without max() a -1 would turn into a huge unsigned limit.
        if (m_connections.size() >=
            static_cast<std::size_t>(std::max(m_limits.maxConnections, 0))) {
            // Read first, because abort() clears the peer address.
            const QString remote = remoteOf(*socket);
            socket->abort();
            socket->deleteLater();
            qCInfo(serialLog).noquote()
                << "DTU connection from" << remote
                << "refused:" << coreText(dtuClosingText(DtuClosing::TooManyConnections));
            emit connectionClosed(remote, {},
                                  coreText(dtuClosingText(DtuClosing::TooManyConnections)));
            continue;
        }
        socket->setReadBufferSize(ReadAheadBytes);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto connection = std::make_unique<Connection>(socket, m_rules);
        connection->remote = remoteOf(*socket);
        connection->deadline = new QTimer(socket);
        connection->deadline->setSingleShot(true);
        Connection* c = connection.get();
        m_connections.emplace(socket, std::move(connection));
        // The socket is the context: once it is closed nothing of it reaches the listener.
        connect(socket, &QTcpSocket::readyRead, socket, [this, c] { readFrom(*c); });
        // A broken connection may raise this signal and the next; close() cuts the socket's
        // signals at the first, so it is reported once.
        connect(socket, &QTcpSocket::disconnected, socket,
                [this, c] { close(*c, DtuClosing::Dropped); });
        connect(socket, &QTcpSocket::errorOccurred, socket,
                [this, c] { close(*c, DtuClosing::Dropped); });
        // One timer serves both waits; a missing link tells that the registration time ran out.
        connect(c->deadline, &QTimer::timeout, socket, [this, c] {
            close(*c, c->link == nullptr ? DtuClosing::NoRegistration : DtuClosing::Idle);
        });
        c->deadline->start(m_limits.registrationTime);
        // Bytes may have come with the connection.
        if (socket->bytesAvailable() > 0) {
            readFrom(*c);
        }
    }
}

void DtuListener::readFrom(Connection& connection) {
    const QByteArray bytes = connection.socket->readAll();
    if (bytes.isEmpty()) {
        return;
    }
    const auto in =
        connection.splitter.incoming({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())});
    switch (connection.splitter.stage()) {
    case DtuStage::Refused:
        close(connection, connection.splitter.refusal());
        return;
    // The deadline keeps running, so bytes arriving one by one do not lengthen the registration
    // time: 10 s in all by default.
    case DtuStage::Registering:
        return;
    case DtuStage::Registered:
        break;
    }
    // Has to come first, since it sets connection.link, used below. The same read may also carry
    // line bytes, which a sink kept from an earlier connection gets right after.
    if (in.registered) {
        registered(connection);
    }
    connection.deadline->start(m_limits.idleTime);
    DtuStatus& status = connection.link->status;
    status.lastHeard = QDateTime::currentDateTime();
    status.heartbeats += in.heartbeats;
    status.bytesIn += in.data.size();
    if (!in.data.empty() && connection.link->sink != nullptr) {
        connection.link->sink->dtuBytes(in.data);
    }
    emit dtusChanged();
}

void DtuListener::registered(Connection& connection) {
    const std::string& identity = connection.splitter.identity();
    // Looked up before operator[] creates the entry, which would make every DTU seem known.
    const bool known = m_links.count(identity) != 0;
    Link& link = m_links[identity];
    if (link.connection != nullptr) {
        // The newest connection wins. The old one closes while the link still points to it, so a
        // sink sees false and then true, and keeps its place.
        close(*link.connection, DtuClosing::TakenOver);
    }
    link.connection = &connection;
    connection.link = &link;
    link.status.identity = identity;
    link.status.remote = connection.remote;
    link.status.connected = true;
    link.status.connectedSince = QDateTime::currentDateTime();
    qCInfo(serialLog).noquote() << "DTU" << QString::fromStdString(identity) << "registered from"
                                << connection.remote;
    if (link.sink != nullptr) {
        link.sink->dtuConnectionChanged(true);
    }
    if (!known) {
        forgetOldLinks();
        emit dtuRegistered(QString::fromStdString(identity));
    }
}

void DtuListener::close(Connection& connection, DtuClosing reason) {
    QTcpSocket* socket = connection.socket;
    const auto found = m_connections.find(socket);
    if (found == m_connections.end()) {
        return;
    }
    // Keeps the Connection alive to the end of this method, although the map no longer has it; its
    // fields are read below.
    const std::unique_ptr<Connection> ending = std::move(found->second);
    m_connections.erase(found);
    // Comes before abort(), which would otherwise emit disconnected and enter close() again.
    socket->disconnect();
    connection.deadline->stop();
    socket->abort();
    // close() may be running in one of this socket's own slots, so the deletion waits for the
    // event loop.
    socket->deleteLater();
    const QString identity = QString::fromStdString(connection.splitter.identity());
    const QString words = coreText(dtuClosingText(reason));
    qCInfo(serialLog).noquote() << "DTU connection from" << connection.remote
                                << (identity.isEmpty() ? QString() : identity)
                                << "closed:" << words;
    if (connection.link != nullptr && connection.link->connection == &connection) {
        Link& link = *connection.link;
        link.connection = nullptr;
        link.status.connected = false;
        if (link.sink != nullptr) {
            link.sink->dtuConnectionChanged(false);
        }
        emit dtusChanged();
    }
    emit connectionClosed(connection.remote, identity, words);
}

void DtuListener::forgetOldLinks() {
    // DTUs that are gone are remembered as entries, but no more of them than the connections the
    // listener takes: callers with ever new identities cannot make it grow.
    const std::size_t keep = static_cast<std::size_t>(std::max(m_limits.maxConnections, 1)) * 2;
    // With 256 connections allowed, 512 entries stay and a 513th pushes out the one heard from
    // longest ago. Entries with a connection or a sink are skipped, so the map stays larger when
    // nothing else is left to drop.
    while (m_links.size() > keep) {
        auto oldest = m_links.end();
        for (auto it = m_links.begin(); it != m_links.end(); ++it) {
            if (it->second.connection == nullptr && it->second.sink == nullptr &&
                (oldest == m_links.end() ||
                 it->second.status.lastHeard < oldest->second.status.lastHeard)) {
                oldest = it;
            }
        }
        if (oldest == m_links.end()) {
            return;
        }
        m_links.erase(oldest);
    }
}

std::vector<DtuStatus> DtuListener::dtus() const {
    std::vector<DtuStatus> all;
    all.reserve(m_links.size());
    for (const auto& [identity, link] : m_links) {
        all.push_back(link.status);
    }
    return all;
}

bool DtuListener::isConnected(const std::string& identity) const {
    const auto it = m_links.find(identity);
    return it != m_links.end() && it->second.connection != nullptr;
}

bool DtuListener::attach(const std::string& identity, DtuLineSink* sink) {
    const auto it = m_links.find(identity);
    if (it == m_links.end() || it->second.connection == nullptr) {
        return false;
    }
    // Replaces a previous sink without telling it. The pointer is not owned: the sink has to
    // detach before it is destroyed. It stays attached when the DTU disconnects.
    it->second.sink = sink;
    return true;
}

void DtuListener::detach(const std::string& identity, const DtuLineSink* sink) {
    const auto it = m_links.find(identity);
    // Compares the sink, so that a late detach by a former one does not cut off its successor.
    if (it != m_links.end() && it->second.sink == sink) {
        it->second.sink = nullptr;
    }
}

bool DtuListener::send(const std::string& identity, std::span<const std::uint8_t> bytes) {
    const auto it = m_links.find(identity);
    if (it == m_links.end() || it->second.connection == nullptr) {
        return false;
    }
    QTcpSocket& socket = *it->second.connection->socket;
    // All or nothing: with 4000 bytes waiting, 96 more are taken and 97 are refused, so a request
    // is not queued in part.
    if (socket.bytesToWrite() + static_cast<qint64>(bytes.size()) > UnsentBytes) {
        return false;
    }
    socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket.flush();
    it->second.status.bytesOut += bytes.size();
    emit dtusChanged();
    return true;
}

} // namespace kv7000
