/*
 * Makes a DTU's connection look like a local serial port. Opening attaches the port to the
 * listener; from then on the listener pushes bytes into dtuBytes, which buffers them, tells the
 * observer and raises the receive event, and Input empties the buffer. Output hands bytes straight
 * to the listener. m_open gates both directions. Attaching, sending and detaching all go by
 * m_identity, so it has to be set before opening and stay the same until the port is closed.
 */
#include "qt/dtu_serial_port.h"

#include "input/line_settings.h"
#include "qt/system_serial_port.h"

#include <QMetaObject>
#include <algorithm>
#include <utility>

namespace kv7000 {
namespace {

// As the local adapter: bytes kept while no handler takes them; beyond this the oldest go.
constexpr std::size_t ReceiveBufferBytes = std::size_t{16} * 1024;

} // namespace

DtuSerialPort::DtuSerialPort(QObject* parent)
    : QObject(parent) {}

DtuSerialPort::~DtuSerialPort() {
    // Detaches an open port, so that the listener is not left with a pointer to a destroyed sink.
    setPortOpen(false);
}

void DtuSerialPort::setListener(DtuListener* listener) {
    m_listener = listener;
}

bool DtuSerialPort::dtuConnected() const {
    return m_open && m_listener && m_listener->isConnected(m_identity);
}

// The number and the settings are fixed while the port is open; a refused value leaves the old one
// in place.
bool DtuSerialPort::setCommPort(std::int16_t number) {
    if (m_open || number < 1) {
        return false;
    }
    m_commPort = number;
    return true;
}

bool DtuSerialPort::setSettings(const std::string& settings) {
    if (m_open || !parseLineSettings(settings)) {
        return false;
    }
    m_settings = settings;
    return true;
}

bool DtuSerialPort::setPortOpen(bool open) {
    if (!open) {
        if (m_open) {
            // Cleared before the detach, so that anything the listener still delivers meanwhile is
            // ignored.
            m_open = false;
            m_received.clear();
            if (m_listener) {
                m_listener->detach(m_identity, this);
            }
            emit linkStateChanged();
        }
        return true;
    }
    if (m_open) {
        return false;
    }
    if (!m_listener || !m_listener->isListening()) {
        m_lastError = tr("DTU 接入未启动").toStdString();
        return false;
    }
    if (!m_listener->attach(m_identity, this)) {
        m_lastError = tr("DTU %1 尚未接入").arg(QString::fromStdString(m_identity)).toStdString();
        qCInfo(serialLog).noquote() << "COM" << m_commPort << ":" << m_lastError.c_str();
        return false;
    }
    m_open = true;
    ++m_openings;
    m_received.clear();
    m_lastError.clear();
    if (m_observer != nullptr) {
        // The parse result is used unchecked because setSettings stores only text that parses.
        m_observer->lineOpened(parseLineSettings(m_settings)->baudRate);
        m_observer->linkChanged(LineLink{"dtu", {}});
    }
    emit linkStateChanged();
    return true;
}

void DtuSerialPort::setInBufferCount(int count) {
    if (count == 0) {
        m_received.clear();
    }
}

void DtuSerialPort::setRThreshold(int threshold) {
    // A negative threshold becomes 0, which turns the receive event off.
    m_rThreshold = std::max(threshold, 0);
}

std::vector<std::uint8_t> DtuSerialPort::Input() {
    return std::exchange(m_received, {});
}

bool DtuSerialPort::Output(std::span<const std::uint8_t> bytes) {
    if (!m_open) {
        return false;
    }
    // A request to a DTU that is away goes nowhere, as one to a sleeping sensor does.
    if (m_listener) {
        m_listener->send(m_identity, bytes);
    }
    if (m_observer != nullptr) {
        m_observer->bytesWritten(bytes, LineClock::now());
    }
    return true;
}

void DtuSerialPort::dtuBytes(std::span<const std::uint8_t> bytes) {
    if (!m_open) {
        return;
    }
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    if (m_received.size() > ReceiveBufferBytes) {
        // With 16000 bytes held and 1000 arriving, 17000 exceed the 16384 allowed and the first
        // 616 go.
        m_received.erase(m_received.begin(),
                         m_received.end() - static_cast<std::ptrdiff_t>(ReceiveBufferBytes));
    }
    if (m_observer != nullptr) {
        m_observer->bytesArrived(bytes, LineClock::now());
    }
    // Delivered at once: the event gate holds it back while a handler runs.
    if (m_rThreshold > 0 && m_received.size() >= static_cast<std::size_t>(m_rThreshold)) {
        // Raised at every arrival that leaves enough bytes, not just on crossing the threshold: at
        // 8, unread chunks of 5, 5 and 1 raise it at 10 and at 11 bytes.
        deliverEvent(comm_event::Receive);
    }
}

void DtuSerialPort::dtuConnectionChanged(bool) {
    emit linkStateChanged();
}

void DtuSerialPort::dtuListenerStopped() {
    if (!m_open) {
        return;
    }
    m_open = false;
    m_received.clear();
    m_lastError = tr("DTU 接入已停止").toStdString();
    // Told from the event loop, as the local adapter tells a vanished device; not when the port
    // was opened again meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, opening = m_openings] {
            // A port destroyed first drops this call, being its context object. The count catches
            // a port that was reopened and closed again: 3 openings at the stop have become 4.
            if (!m_open && m_openings == opening) {
                deliverEvent(comm_event::DeviceLost);
            }
        },
        Qt::QueuedConnection);
    emit linkStateChanged();
}

void DtuSerialPort::deliverEvent(int commEvent) {
    if (m_onComm) {
        m_onComm(commEvent);
    }
}

} // namespace kv7000
