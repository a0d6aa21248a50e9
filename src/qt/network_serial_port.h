#pragma once

#include "form/serial_port.h"
#include "transport/link_codec.h"
#include "transport/network_entry.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace kv7000 {

// Each of the times below lies in this range.
inline constexpr std::chrono::milliseconds MinNetworkTime{10};
inline constexpr std::chrono::milliseconds MaxNetworkTime{120000};
// The time when it lies in the range; nothing otherwise.
std::optional<std::chrono::milliseconds>
validNetworkTime(std::optional<std::chrono::milliseconds> time);

// How long a connection may take, and what the link adds to each exchange's reply timeout.
struct NetworkTimes {
    std::chrono::milliseconds connectTimeout{5000};
    // Added to every reply timeout, or the measured connect time when that is longer.
    std::chrono::milliseconds roundTripAllowance{300};
};

// A serial port whose line lies behind a TCP connection: RTU as it is, RTU over Telnet with COM
// port control, or Modbus TCP to a gateway; the transport's bytes are the core's LinkCodec, this
// class only moves them between the socket and the port. The receive buffer, the receive
// threshold, the line observer and the events behave as the local adapter's do.
//
// Opening is connecting and never blocks: setPortOpen(true) starts the connection and counts as
// open at once (the form's green dot); what the form writes meanwhile waits, in order and bounded,
// until the connection is up and (RFC 2217) the remote line has confirmed its settings, and the
// line observer is told each write as it goes out. A connection that fails (refused, host not
// found, timed out) or drops closes the port and raises DeviceLost, as a vanished device does,
// with the reason in lastError(). Closing keeps the connection until the event loop's next turn,
// so that the form's close-change-open of a baud rate reuses it (RFC 2217: only the new settings
// are sent); a close that is not followed by an opening ends it.
class NetworkSerialPort : public QObject, public SerialPort {
    Q_OBJECT

public:
    enum class LinkState { Closed, Connecting, Negotiating, Open };

    explicit NetworkSerialPort(QObject* parent = nullptr);
    ~NetworkSerialPort() override;
    NetworkSerialPort(const NetworkSerialPort&) = delete;
    NetworkSerialPort& operator=(const NetworkSerialPort&) = delete;

    // The place the next opening connects to.
    void setEntry(const NetworkEntry& entry);
    void setTimes(NetworkTimes times) { m_times = times; }
    NetworkTimes times() const { return m_times; }

    bool setCommPort(std::int16_t number) override;
    std::int16_t CommPort() const override { return m_commPort; }
    bool setSettings(const std::string& settings) override;
    bool PortOpen() const override { return m_open; }
    bool setPortOpen(bool open) override;
    void setInBufferCount(int count) override;
    // Whatever waits unsent is the transmit buffer.
    void setOutBufferCount(int count) override;
    void setInputLen(int) override {}
    void setInputMode(int) override {}
    void setRThreshold(int threshold) override;
    void setSThreshold(int) override {}
    std::vector<std::uint8_t> Input() override;
    bool Output(std::span<const std::uint8_t> bytes) override;
    void setOnComm(CommEventHandler handler) override { m_onComm = std::move(handler); }
    void setLineObserver(LineObserver* observer) override { m_observer = observer; }
    std::string lastError() const override { return m_lastError; }
    std::chrono::milliseconds linkDelay() const override;

    LinkState linkState() const;
    // The TCP connect time of the connection, once it is up.
    std::optional<std::chrono::milliseconds> connectTime() const { return m_connectTime; }
    // What the link refused or dropped since the connection began.
    LinkCounters counters() const;

signals:
    // Connecting, negotiating, open or closed: the status bar follows.
    void linkStateChanged();

private:
    void connectNow();
    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onTimeout();
    // Reads what the socket holds through the codec; the line's bytes go to the receive buffer.
    void readArrived();
    void takeIncoming(const LinkIncoming& in);
    void sendLine();
    void followReadiness();
    void send(std::span<const std::uint8_t> bytes);
    void writeNow(std::span<const std::uint8_t> bytes);
    void fail(const QString& reason);
    void endConnection();
    void deliverEvent(int commEvent);
    bool thresholdMet() const;
    LineLink link() const;

    QTcpSocket m_socket;
    QTimer m_timeout;
    QElapsedTimer m_connecting;
    NetworkTimes m_times;
    std::optional<NetworkEntry> m_entry;
    // The entry the socket is connected (or connecting) to, and its codec.
    std::optional<NetworkEntry> m_connectedTo;
    std::unique_ptr<LinkCodec> m_codec;
    std::optional<std::chrono::milliseconds> m_connectTime;
    bool m_open = false;
    bool m_ready = false;
    // Counts openings, so that a close's deferred end and a failure's event meet only their own.
    std::uint64_t m_openings = 0;
    std::int16_t m_commPort = 1;
    std::string m_settings = "9600,N,8,1";
    int m_rThreshold = 0;
    std::vector<std::uint8_t> m_received;
    std::vector<std::vector<std::uint8_t>> m_waiting; // writes before the link was ready
    std::size_t m_waitingBytes = 0;
    CommEventHandler m_onComm;
    LineObserver* m_observer = nullptr;
    std::string m_lastError;
};

} // namespace kv7000
