#include "qt/win_serial_port.h"

#include "input/line_settings.h"
#include "qt/win_serial_settings.h"

#include <QMetaObject>
#include <QString>
#include <utility>
#include <windows.h>

namespace kv7000 {

static_assert(WinLineFormat::NoParity == NOPARITY && WinLineFormat::OddParity == ODDPARITY &&
              WinLineFormat::EvenParity == EVENPARITY && WinLineFormat::MarkParity == MARKPARITY &&
              WinLineFormat::SpaceParity == SPACEPARITY);
static_assert(WinLineFormat::OneStopBit == ONESTOPBIT && WinLineFormat::TwoStopBits == TWOSTOPBITS);

namespace {

// The system's words for an error code, for a person to read.
std::string systemMessage(DWORD error) {
    wchar_t text[512] = {};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text, static_cast<DWORD>(std::size(text)), nullptr);
    if (length == 0) {
        return "system error " + std::to_string(error);
    }
    return QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed().toStdString();
}

} // namespace

// The open device: its handle, opened for overlapped I/O, and the events its reads and writes
// complete on; `stop` ends the read under way.
struct WinSerialPort::Device {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE writeDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() {
        for (HANDLE owned : {handle, readDone, writeDone, stop}) {
            if (owned != nullptr && owned != INVALID_HANDLE_VALUE) {
                CloseHandle(owned);
            }
        }
    }

    // One read on the reader's thread: returns with the bytes that wait, or with the first that
    // arrive, with none when its wait runs out or `stop` is set, or with the reason it failed.
    SerialReader::ReadResult read(std::span<std::uint8_t> into) const {
        OVERLAPPED overlapped{};
        overlapped.hEvent = readDone;
        const ULONGLONG started = GetTickCount64();
        DWORD count = 0;
        if (!ReadFile(handle, into.data(), static_cast<DWORD>(into.size()), nullptr, &overlapped)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) {
                return {0, systemMessage(error)};
            }
            const HANDLE events[] = {readDone, stop};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                // The buffer must outlive the read: wait until it has been cancelled.
                CancelIoEx(handle, &overlapped);
                GetOverlappedResult(handle, &overlapped, &count, TRUE);
                return {};
            }
        }
        if (!GetOverlappedResult(handle, &overlapped, &count, FALSE)) {
            const DWORD error = GetLastError();
            // Wine ends a read whose wait ran out with this error rather than with no bytes.
            if (error != ERROR_TIMEOUT) {
                return {0, systemMessage(error)};
            }
            count = 0;
        }
        // A read returns early only with bytes; a driver that answers at once with nothing has
        // lost its device, and reading it again would only spin.
        if (count == 0 && GetTickCount64() - started < WinCommTimeouts::ReadWaitMs / 2 &&
            WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) {
            return {0, std::string("the device answers reads with nothing")};
        }
        return {count, std::nullopt};
    }
};

WinSerialPort::WinSerialPort(PortMap portMap, QObject* parent)
    : QObject(parent)
    , m_portMap(std::move(portMap)) {}

WinSerialPort::~WinSerialPort() {
    close();
}

bool WinSerialPort::PortOpen() const {
    return m_device != nullptr;
}

bool WinSerialPort::setCommPort(std::int16_t number) {
    if (PortOpen() || number < 1) {
        return false;
    }
    m_commPort = number;
    return true;
}

bool WinSerialPort::setSettings(const std::string& settings) {
    if (PortOpen() || !parseLineSettings(settings)) {
        return false;
    }
    m_settings = settings;
    return true;
}

bool WinSerialPort::setPortOpen(bool open) {
    if (!open) {
        close();
        return true;
    }
    const auto device = m_portMap.device(m_commPort);
    const auto settings = parseLineSettings(m_settings);
    if (PortOpen() || !settings) {
        return false;
    }
    const auto fail = [this, &device](std::string reason) {
        m_lastError = std::move(reason);
        qCInfo(serialLog).noquote()
            << "cannot open" << device.value_or(QStringLiteral("COM%1").arg(m_commPort)) << ":"
            << m_lastError.c_str();
        return false;
    };
    if (!device) {
        return fail("no device stands for this port");
    }
    auto opened = std::make_unique<Device>();
    if (opened->readDone == nullptr || opened->writeDone == nullptr || opened->stop == nullptr) {
        return fail(systemMessage(GetLastError()));
    }
    const std::wstring path = winDevicePath(device->toStdWString());
    opened->handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (opened->handle == INVALID_HANDLE_VALUE) {
        return fail(systemMessage(GetLastError()));
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(opened->handle, &dcb)) {
        return fail(systemMessage(GetLastError()));
    }
    const WinLineFormat format = winLineFormat(*settings);
    dcb.BaudRate = format.baudRate;
    dcb.ByteSize = format.byteSize;
    dcb.Parity = format.parity;
    dcb.StopBits = format.stopBits;
    dcb.fParity = format.checkParity ? TRUE : FALSE;
    dcb.fBinary = TRUE;
    // No flow control, and no error stops the line until it is cleared: the tool only counts
    // what arrives.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) {
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
    }
    if (!SetCommState(opened->handle, &dcb)) {
        return fail(systemMessage(GetLastError()));
    }
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = WinCommTimeouts::ReadIntervalMs;
    timeouts.ReadTotalTimeoutConstant = WinCommTimeouts::ReadWaitMs;
    timeouts.WriteTotalTimeoutMultiplier = WinCommTimeouts::WriteMsPerByte;
    timeouts.WriteTotalTimeoutConstant = WinCommTimeouts::WriteWaitMs;
    if (!SetCommTimeouts(opened->handle, &timeouts)) {
        return fail(systemMessage(GetLastError()));
    }
    // A fresh port starts empty, whatever the device kept from before.
    PurgeComm(opened->handle, PURGE_RXCLEAR | PURGE_TXCLEAR);

    m_lastError.clear();
    m_receiver.clear();
    m_device = std::move(opened);
    ++m_openings;
    const Device* reading = m_device.get();
    m_reader = std::make_unique<SerialReader>(
        SerialReader::Device{
            [reading](std::span<std::uint8_t> into) { return reading->read(into); },
            [reading] { SetEvent(reading->stop); }},
        [this] {
            QMetaObject::invokeMethod(this, &WinSerialPort::onArrived, Qt::QueuedConnection);
        },
        SerialReceiver::Capacity);
    if (m_observer != nullptr) {
        m_observer->lineOpened(settings->baudRate);
    }
    return true;
}

void WinSerialPort::close() {
    // The reader first: its read uses the device's handle until it has returned.
    m_reader.reset();
    m_device.reset();
    m_receiver.clear();
}

void WinSerialPort::setInBufferCount(int count) {
    if (count != 0 || !PortOpen()) {
        return;
    }
    // What already arrived is seen by the observer before it is thrown away, and so is what the
    // reader took from the driver while the driver's buffer was emptied.
    takeArrived();
    PurgeComm(m_device->handle, PURGE_RXCLEAR);
    takeArrived();
    m_receiver.clear();
}

void WinSerialPort::setOutBufferCount(int count) {
    if (count == 0 && PortOpen()) {
        PurgeComm(m_device->handle, PURGE_TXCLEAR);
    }
}

std::vector<std::uint8_t> WinSerialPort::Input() {
    if (!PortOpen()) {
        return {};
    }
    takeArrived();
    return m_receiver.take();
}

bool WinSerialPort::Output(std::span<const std::uint8_t> bytes) {
    if (!PortOpen()) {
        return false;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_device->writeDone;
    DWORD written = 0;
    const bool started = WriteFile(m_device->handle, bytes.data(), static_cast<DWORD>(bytes.size()),
                                   nullptr, &overlapped) ||
                         GetLastError() == ERROR_IO_PENDING;
    const bool done = started && GetOverlappedResult(m_device->handle, &overlapped, &written, TRUE);
    if (!done) {
        qCInfo(serialLog).noquote() << "write failed:" << systemMessage(GetLastError()).c_str();
    }
    if (m_observer != nullptr) {
        m_observer->bytesWritten(bytes, LineClock::now());
    }
    return done && written == bytes.size();
}

bool WinSerialPort::takeArrived() {
    SerialReader::Taken taken = m_reader->take();
    if (!taken.bytes.empty()) {
        m_receiver.arrive(taken.bytes);
        if (m_observer != nullptr) {
            m_observer->bytesArrived(taken.bytes, LineClock::now());
        }
    }
    if (taken.failure) {
        m_lastError = *taken.failure;
        qCInfo(serialLog).noquote() << "port error:" << m_lastError.c_str();
        // Closing waits for the event loop: a handler may be taking input right now. By then the
        // port may have been closed and opened again, which is not the device that failed.
        QMetaObject::invokeMethod(
            this,
            [this, opening = m_openings] {
                if (m_openings == opening) {
                    loseDevice();
                }
            },
            Qt::QueuedConnection);
        return false;
    }
    return true;
}

void WinSerialPort::onArrived() {
    if (!PortOpen()) {
        return;
    }
    ++m_wakeUps;
    takeArrived();
    // Raised at once: the event gate holds the event back while a handler runs.
    if (PortOpen() && m_receiver.thresholdMet() && m_onComm) {
        m_onComm(comm_event::Receive);
    }
}

void WinSerialPort::loseDevice() {
    if (!PortOpen()) {
        return;
    }
    close();
    if (m_onComm) {
        m_onComm(comm_event::DeviceLost);
    }
}

std::unique_ptr<SystemSerialPort> makeSystemSerialPort(PortMap portMap) {
    return std::make_unique<WinSerialPort>(std::move(portMap));
}

} // namespace kv7000
