#include "qt/qt_serial_port.h"

#include "input/line_settings.h"

#include <QFileInfo>
#include <QMetaObject>
#include <utility>

#if defined(Q_OS_UNIX)
#include <poll.h>
#endif

namespace kv7000 {

namespace {

// Bytes the port keeps while no handler takes them (a message box is open): beyond this it stops
// reading until they are taken, so a sensor that keeps sending cannot make the tool grow.
constexpr auto ReceiveBufferBytes = static_cast<qint64>(SerialReceiver::Capacity);

QSerialPort::Parity qtParity(Parity parity) {
    switch (parity) {
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

} // namespace

QtSerialPort::QtSerialPort(PortMap portMap, QObject* parent)
    : QObject(parent)
    , m_portMap(std::move(portMap)) {
    m_port.setReadBufferSize(ReceiveBufferBytes);
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

bool QtSerialPort::setCommPort(std::int16_t number) {
    if (m_port.isOpen() || number < 1) {
        return false;
    }
    m_commPort = number;
    return true;
}

bool QtSerialPort::setSettings(const std::string& settings) {
    if (m_port.isOpen() || !parseLineSettings(settings)) {
        return false;
    }
    m_settings = settings;
    return true;
}

bool QtSerialPort::setPortOpen(bool open) {
    if (!open) {
        m_port.close();
        m_receiver.clear();
        logRepeatedError();
        return true;
    }
    const auto device = m_portMap.device(m_commPort);
    const auto settings = parseLineSettings(m_settings);
    if (m_port.isOpen() || !settings) {
        return false;
    }
    if (!device) {
        m_lastError = "no device stands for this port";
        qCInfo(serialLog).noquote()
            << "cannot open COM" << m_commPort << ":" << m_lastError.c_str();
        return false;
    }
    // A link opens the device it leads to, so that the lock file is the device's own and a second
    // tool cannot open the same device through another name.
    const QFileInfo deviceFile(*device);
    m_port.setPortName(deviceFile.isSymbolicLink() ? deviceFile.canonicalFilePath() : *device);
    // The line format goes in before opening: a pty refuses some changes on an open port.
    m_port.setBaudRate(settings->baudRate);
    m_port.setParity(qtParity(settings->parity));
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(settings->dataBits));
    m_port.setStopBits(settings->stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_lastError = m_port.errorString().toStdString();
        qCInfo(serialLog).noquote() << "cannot open" << *device << ":" << m_lastError.c_str();
        return false;
    }
    m_lastError.clear();
    logRepeatedError();
    ++m_openings;
    // A pty keeps what was written while nobody listened; a fresh port starts empty.
    m_port.clear(QSerialPort::AllDirections);
    m_port.readAll();
    m_receiver.clear();
    if (m_observer != nullptr) {
        m_observer->lineOpened(settings->baudRate);
    }
    return true;
}

void QtSerialPort::setInBufferCount(int count) {
    if (count == 0 && m_port.isOpen()) {
        // What already arrived is seen by the observer before it is thrown away.
        readArrived();
        // Right after a read that emptied the driver there is nothing left there to throw away,
        // and the system call is saved; that holds once, for the first emptying of the event.
        if (!std::exchange(m_driverDrained, false)) {
            m_port.clear(QSerialPort::Input);
        }
        m_receiver.clear();
    }
}

void QtSerialPort::setOutBufferCount(int count) {
    if (count == 0 && m_port.isOpen()) {
        m_port.clear(QSerialPort::Output);
    }
}

void QtSerialPort::setRThreshold(int threshold) {
    m_receiver.setThreshold(threshold);
}

std::vector<std::uint8_t> QtSerialPort::Input() {
    if (!m_port.isOpen()) {
        return {};
    }
    readArrived();
    return m_receiver.take();
}

bool QtSerialPort::Output(std::span<const std::uint8_t> bytes) {
    if (!m_port.isOpen()) {
        return false;
    }
    const auto written = m_port.write(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qint64>(bytes.size()));
    // The first flush writes the bytes; once they are all out the second ends the write at once,
    // rather than on the port's next turn to be writable, a wake-up of the event loop a request.
    m_port.flush();
    if (m_port.bytesToWrite() == 0) {
        m_port.flush();
    }
    if (m_observer != nullptr) {
        m_observer->bytesWritten(bytes, LineClock::now());
    }
    return written == static_cast<qint64>(bytes.size());
}

bool QtSerialPort::readArrived() {
    // Read into a buffer kept between reads: a poll takes what arrived several times (on the
    // notification, for Input, before emptying), mostly finding nothing.
    const qint64 available = m_port.bytesAvailable();
    if (available <= 0) {
        return false;
    }
    m_chunk.resize(static_cast<std::size_t>(available));
    const qint64 read = m_port.read(reinterpret_cast<char*>(m_chunk.data()), available);
    if (read <= 0) {
        return false;
    }
    const std::span<const std::uint8_t> bytes(m_chunk.data(), static_cast<std::size_t>(read));
    m_receiver.arrive(bytes);
    if (m_observer != nullptr) {
        m_observer->bytesArrived(bytes, LineClock::now());
    }
    return true;
}

void QtSerialPort::onReadyRead() {
    ++m_wakeUps;
    bool arrived = false;
    // QSerialPort reads all the driver holds as long as its buffer has room, and it emits no
    // readyRead for bytes it reads inside a handler that runs a nested event loop (a message box):
    // those are taken here once the handler is back, so none waits for more bytes to come.
    do {
        m_driverDrained = m_port.bytesAvailable() < ReceiveBufferBytes;
        arrived = readArrived() || arrived;
        // Delivered at once: the event gate holds the event back while a handler runs, so no
        // handler starts inside another.
        if (m_port.isOpen() && m_receiver.thresholdMet()) {
            deliverEvent(comm_event::Receive);
        }
    } while (m_port.isOpen() && m_port.bytesAvailable() > 0);
    m_driverDrained = false;
    // A notification that brought nothing may be the line's end, which reads as ready for ever.
    if (!arrived && lineHungUp()) {
        loseDevice(tr("线路已挂断").toStdString());
    }
}

void QtSerialPort::deliverEvent(int commEvent) {
    if (m_onComm) {
        m_onComm(commEvent);
    }
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError) {
        return;
    }
    ++m_wakeUps;
    const QString words =
        QStringLiteral("%1: %2").arg(static_cast<int>(error)).arg(m_port.errorString());
    if (words == m_loggedError) {
        ++m_errorRepeats;
    } else {
        logRepeatedError();
        qCInfo(serialLog).noquote() << "port error" << error << ":" << m_port.errorString();
        m_loggedError = words;
    }
    if (error == QSerialPort::ResourceError) {
        loseDevice(m_port.errorString().toStdString());
    } else if (error == QSerialPort::ReadError && lineHungUp()) {
        // The read found the line's end (a read of nothing): it would be found again at every
        // turn of the event loop.
        loseDevice(tr("线路已挂断").toStdString());
    }
}

bool QtSerialPort::lineHungUp() const {
#if defined(Q_OS_UNIX)
    if (!m_port.isOpen()) {
        return false;
    }
    pollfd line{};
    line.fd = m_port.handle();
    // A hang-up is reported whatever events are asked for; none are, so the call never waits.
    return ::poll(&line, 1, 0) == 1 && (line.revents & POLLHUP) != 0;
#else
    return false;
#endif
}

void QtSerialPort::loseDevice(std::string reason) {
    if (m_losing) {
        return;
    }
    m_losing = true;
    m_lastError = std::move(reason);
    qCInfo(serialLog).noquote() << "device lost:" << m_lastError.c_str();
    // The device is gone: close so no notifier fires on a dead descriptor, and report it once so
    // the next command finds the port closed. Closing waits for the event loop because
    // QSerialPort is still inside its own read when it reports the error; a port the tool has
    // closed and opened again meanwhile is left alone.
    QMetaObject::invokeMethod(
        this,
        [this, opening = m_openings] {
            m_losing = false;
            if (!m_port.isOpen() || opening != m_openings) {
                return;
            }
            m_port.close();
            m_receiver.clear();
            logRepeatedError();
            deliverEvent(comm_event::DeviceLost);
        },
        Qt::QueuedConnection);
}

void QtSerialPort::logRepeatedError() {
    if (m_errorRepeats > 0) {
        qCInfo(serialLog).noquote()
            << "port error" << m_loggedError << ": came again" << m_errorRepeats << "times";
    }
    m_errorRepeats = 0;
    m_loggedError.clear();
}

std::unique_ptr<SystemSerialPort> makeSystemSerialPort(PortMap portMap) {
    return std::make_unique<QtSerialPort>(std::move(portMap));
}

} // namespace kv7000
