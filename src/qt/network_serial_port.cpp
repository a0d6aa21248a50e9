/*
 * Presents a TCP connection as a serial port with settings, buffers and receive events. Opening
 * connects, or takes over the connection a close has just left; the codec of the entry's transport
 * is then given the line settings, and writes wait until it reports ready. Arriving bytes go
 * through the codec into a buffer, and the handler is called once the threshold is met. Socket
 * errors, timeouts and codec failures meet in fail(), which closes the port at once and tells the
 * handler later from the event loop.
 */
#include "qt/network_serial_port.h"

#include "input/line_settings.h"
#include "qt/qt_wording.h"
#include "qt/system_serial_port.h"

#include <QMetaObject>
#include <algorithm>
#include <utility>

namespace kv7000 {
namespace {

// As the local adapter: bytes kept while no handler takes them; beyond this the oldest go.
constexpr std::size_t ReceiveBufferBytes = std::size_t{16} * 1024;
// Writes that wait for the connection: a few requests' worth, so a form that keeps writing to a
// link that does not come up cannot make the tool grow.
constexpr std::size_t WaitingBytes = 4096;

// A view, not a copy: it holds only as long as `bytes` does.
std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

} // namespace

std::optional<std::chrono::milliseconds>
validNetworkTime(std::optional<std::chrono::milliseconds> time) {
    if (!time || *time < MinNetworkTime || *time > MaxNetworkTime) {
        return std::nullopt;
    }
    return time;
}

NetworkSerialPort::NetworkSerialPort(QObject* parent)
    : QObject(parent) {
    // The socket reads no more than this ahead of the tool, so a flood cannot make it grow.
    m_socket.setReadBufferSize(static_cast<qint64>(ReceiveBufferBytes));
    m_timeout.setSingleShot(true);
    connect(&m_socket, &QTcpSocket::connected, this, &NetworkSerialPort::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkSerialPort::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkSerialPort::onSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkSerialPort::onDisconnected);
    connect(&m_timeout, &QTimer::timeout, this, &NetworkSerialPort::onTimeout);
}

NetworkSerialPort::~NetworkSerialPort() {
    // A socket that goes connected tells its end from its destructor, when the members it would
    // reach are gone already: it is ended here, unheard.
    m_socket.disconnect(this);
    m_socket.abort();
}

// A connection already made stays with the entry in m_connectedTo; the next opening compares the
// two and connects anew when they differ.
void NetworkSerialPort::setEntry(const NetworkEntry& entry) {
    m_entry = entry;
}

bool NetworkSerialPort::setCommPort(std::int16_t number) {
    if (m_open || number < 1) {
        return false;
    }
    m_commPort = number;
    return true;
}

// Refused while open, so a new baud rate takes a close, this call and an opening.
bool NetworkSerialPort::setSettings(const std::string& settings) {
    if (m_open || !parseLineSettings(settings)) {
        return false;
    }
    m_settings = settings;
    return true;
}

bool NetworkSerialPort::setPortOpen(bool open) {
    if (!open) {
        if (!m_open) {
            return true;
        }
        m_open = false;
        m_ready = false;
        m_received.clear();
        m_waiting.clear();
        m_waitingBytes = 0;
        if (m_socket.state() == QAbstractSocket::ConnectedState &&
            m_codec->readiness() != LinkReadiness::Failed) {
            // Kept for an opening that follows at once (a new baud rate); ended otherwise.
            QMetaObject::invokeMethod(
                this,
                [this, opening = m_openings] {
                    // The count tells this close from a later one: after close, open and close
                    // again, the first call finds a higher number and leaves the ending to the
                    // second.
                    if (!m_open && m_openings == opening) {
                        endConnection();
                    }
                },
                Qt::QueuedConnection);
        } else {
            endConnection();
        }
        emit linkStateChanged();
        return true;
    }
    const auto settings = parseLineSettings(m_settings);
    if (m_open || !settings || !m_entry) {
        return false;
    }
    m_open = true;
    ++m_openings;
    m_ready = false;
    m_received.clear();
    m_lastError.clear();
    if (m_observer != nullptr) {
        m_observer->lineOpened(settings->baudRate);
        m_observer->linkChanged(link());
    }
    // The same entry and still connected: only the line settings are sent again, with the codec
    // that already serves this connection.
    if (m_connectedTo == m_entry && m_socket.state() == QAbstractSocket::ConnectedState) {
        sendLine();
    } else {
        connectNow();
    }
    emit linkStateChanged();
    // The codec can fail inside sendLine(), and fail() then closes the port, so the answer is read
    // from m_open.
    return m_open;
}

void NetworkSerialPort::connectNow() {
    endConnection();
    // Each connection gets a new codec, so no state of the last link reaches this one.
    m_codec = makeLinkCodec(m_entry->transport);
    m_connectedTo = m_entry;
    m_connectTime.reset();
    m_connecting.start();
    m_timeout.start(m_times.connectTimeout);
    qCInfo(serialLog).noquote() << "connecting to"
                                << QString::fromStdString(networkEntryText(*m_entry));
    m_socket.connectToHost(QString::fromStdString(m_entry->host), m_entry->port);
}

void NetworkSerialPort::onConnected() {
    m_connectTime = std::chrono::milliseconds{m_connecting.elapsed()};
    m_timeout.stop();
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Told a second time, as the measured connection time may have raised the round trip.
    if (m_observer != nullptr && m_open) {
        m_observer->linkChanged(link());
    }
    sendLine();
    emit linkStateChanged();
}

void NetworkSerialPort::sendLine() {
    m_ready = false;
    // Holds a value here: setPortOpen() parsed the same text before it opened, and it cannot
    // change while the port is open.
    const auto settings = parseLineSettings(m_settings);
    const auto bytes = m_codec->setLine(*settings);
    if (!bytes.empty()) {
        writeNow(bytes);
    }
    // The wait for the far end's confirmation gets a full timeout of its own; onTimeout() tells it
    // from a slow connection by the socket's state.
    if (m_codec->readiness() == LinkReadiness::Waiting) {
        m_timeout.start(m_times.connectTimeout);
    }
    followReadiness();
}

// Called wherever the codec's readiness may have changed; m_ready makes the step to ready, with
// its queued writes and signal, happen once for each setting of the line.
void NetworkSerialPort::followReadiness() {
    if (!m_open) {
        return;
    }
    switch (m_codec->readiness()) {
    case LinkReadiness::Failed:
        fail(QString::fromStdString(m_codec->failure(qtWording())));
        return;
    case LinkReadiness::Waiting:
        m_ready = false;
        return;
    case LinkReadiness::Ready:
        break;
    }
    if (m_ready) {
        return;
    }
    m_ready = true;
    m_timeout.stop();
    // Sent in the order they were written, with the queue emptied before the first goes out.
    for (const auto& write : std::exchange(m_waiting, {})) {
        send(write);
    }
    m_waitingBytes = 0;
    emit linkStateChanged();
}

void NetworkSerialPort::setInBufferCount(int count) {
    if (count == 0 && m_open) {
        // What already arrived is seen by the observer before it is thrown away.
        readArrived();
        m_received.clear();
    }
}

void NetworkSerialPort::setOutBufferCount(int count) {
    if (count == 0 && m_open) {
        m_waiting.clear();
        m_waitingBytes = 0;
    }
}

// Zero or less turns the receive event off.
void NetworkSerialPort::setRThreshold(int threshold) {
    m_rThreshold = std::max(threshold, 0);
}

std::vector<std::uint8_t> NetworkSerialPort::Input() {
    if (!m_open) {
        return {};
    }
    readArrived();
    return std::exchange(m_received, {});
}

bool NetworkSerialPort::Output(std::span<const std::uint8_t> bytes) {
    if (!m_open) {
        return false;
    }
    if (!m_ready) {
        // A write is taken whole or refused: with 4090 bytes waiting, 6 more fit, while 8 would
        // make 4098 and are turned down. True means taken, not yet sent.
        if (m_waitingBytes + bytes.size() > WaitingBytes) {
            return false;
        }
        m_waiting.emplace_back(bytes.begin(), bytes.end());
        m_waitingBytes += bytes.size();
        return true;
    }
    send(bytes);
    return true;
}

void NetworkSerialPort::send(std::span<const std::uint8_t> bytes) {
    const auto out = m_codec->outgoing(bytes);
    if (!out.empty()) {
        writeNow(out);
    }
    // The observer sees the caller's bytes rather than the codec's, timed when they leave the
    // queue, so the wait for a connection is not counted.
    if (m_observer != nullptr) {
        m_observer->bytesWritten(bytes, LineClock::now());
    }
}

void NetworkSerialPort::writeNow(std::span<const std::uint8_t> bytes) {
    m_socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Out at once rather than on the socket's next turn to be writable.
    m_socket.flush();
}

bool NetworkSerialPort::thresholdMet() const {
    return m_open && m_rThreshold > 0 &&
           m_received.size() >= static_cast<std::size_t>(m_rThreshold);
}

void NetworkSerialPort::readArrived() {
    if (!m_codec || m_socket.bytesAvailable() == 0) {
        return;
    }
    takeIncoming(m_codec->incoming(bytesOf(m_socket.readAll())));
}

void NetworkSerialPort::takeIncoming(const LinkIncoming& in) {
    // Goes out even when the port is closed, since a kept connection may still be asked something.
    if (!in.answer.empty()) {
        writeNow(in.answer);
    }
    if (m_open && !in.data.empty()) {
        m_received.insert(m_received.end(), in.data.begin(), in.data.end());
        // With 16380 bytes held and 10 new ones, 16390 exceed the 16384 allowed and the first 6
        // go. The observer still gets all 10.
        if (m_received.size() > ReceiveBufferBytes) {
            m_received.erase(m_received.begin(),
                             m_received.end() - static_cast<std::ptrdiff_t>(ReceiveBufferBytes));
        }
        if (m_observer != nullptr) {
            m_observer->bytesArrived(in.data, LineClock::now());
        }
    }
    // The bytes just read may have held the confirmation the codec was waiting for, or its
    // refusal.
    followReadiness();
}

void NetworkSerialPort::onReadyRead() {
    // The socket does not emit readyRead again from within its own slot, so what arrives while the
    // handler runs is fetched by another round.
    do {
        readArrived();
        // Delivered at once: the event gate holds it back while a handler runs.
        if (thresholdMet()) {
            deliverEvent(comm_event::Receive);
        }
    } while (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.bytesAvailable() > 0);
}

void NetworkSerialPort::onSocketError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        fail(tr("连接被拒绝"));
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(tr("找不到主机 %1")
                 .arg(QString::fromStdString(m_connectedTo ? m_connectedTo->host : "")));
        return;
    case QAbstractSocket::RemoteHostClosedError:
        fail(tr("远端关闭了连接"));
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(tr("连接超时"));
        return;
    default:
        fail(tr("网络错误: %1").arg(m_socket.errorString()));
        return;
    }
}

void NetworkSerialPort::onDisconnected() {
    fail(tr("远端关闭了连接"));
}

void NetworkSerialPort::onTimeout() {
    const auto waited = static_cast<qint64>(m_times.connectTimeout.count());
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        fail(tr("远端串口未在 %1 ms 内确认设置").arg(waited));
    } else {
        fail(tr("连接超时 (%1 ms)").arg(waited));
    }
}

void NetworkSerialPort::fail(const QString& reason) {
    const bool wasOpen = m_open;
    // Cleared before endConnection(): aborting a connected socket emits disconnected, which leads
    // back here, and that inner call must find the port closed so that the first reason stands.
    m_open = false;
    m_ready = false;
    m_received.clear();
    m_waiting.clear();
    m_waitingBytes = 0;
    endConnection();
    if (!wasOpen) {
        // A connection kept after a close ended: nobody is waiting on it.
        return;
    }
    m_lastError = reason.toStdString();
    qCInfo(serialLog).noquote() << "COM" << m_commPort << "connection failed:" << reason
                                << QString::fromStdString(linkCountersText(counters()));
    // Told from the event loop, as the local adapter tells a vanished device; not when the port
    // was opened again meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, opening = m_openings] {
            if (!m_open && m_openings == opening) {
                deliverEvent(comm_event::DeviceLost);
            }
        },
        Qt::QueuedConnection);
    emit linkStateChanged();
}

void NetworkSerialPort::endConnection() {
    m_timeout.stop();
    // Without an entry here, the next opening cannot mistake the ended connection for a kept one.
    m_connectedTo.reset();
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.abort();
    }
}

void NetworkSerialPort::deliverEvent(int commEvent) {
    if (m_onComm) {
        m_onComm(commEvent);
    }
}

// With a timeout of 3000 ms and an allowance of 200 ms this is 3200 ms until the port is ready;
// after that it is the round trip alone.
std::chrono::milliseconds NetworkSerialPort::linkDelay() const {
    switch (linkState()) {
    case LinkState::Closed:
        return {};
    case LinkState::Open:
        return link().roundTrip;
    case LinkState::Connecting:
    case LinkState::Negotiating:
        break;
    }
    return m_times.connectTimeout + m_times.roundTripAllowance;
}

NetworkSerialPort::LinkState NetworkSerialPort::linkState() const {
    if (!m_open) {
        return LinkState::Closed;
    }
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        return LinkState::Connecting;
    }
    return m_ready ? LinkState::Open : LinkState::Negotiating;
}

// The codec outlives its connection until the next one is made, so the counts can still be read
// after a failure or a close.
LinkCounters NetworkSerialPort::counters() const {
    return m_codec ? m_codec->counters() : LinkCounters{};
}

// The connection time stands in for a measured round trip: 350 ms against an allowance of 200 ms
// gives 350, while 20 ms, or no connection yet, gives 200.
LineLink NetworkSerialPort::link() const {
    LineLink link;
    link.transport = m_entry ? std::string(transportName(m_entry->transport)) : std::string();
    link.roundTrip =
        std::max(m_times.roundTripAllowance, m_connectTime.value_or(std::chrono::milliseconds{0}));
    return link;
}

} // namespace kv7000
