#pragma once

#include "qt/serial_receiver.h"
#include "qt/system_serial_port.h"

#include <QObject>
#include <QSerialPort>
#include <cstdint>
#include <vector>

namespace kv7000 {

// The serial port over QSerialPort: the only code that knows QSerialPort. Arriving bytes are read
// into the adapter's own receive buffer as they come, so the line observer sees every byte
// whatever the handlers later take or empty; the receive threshold and Input are served from that
// buffer. Once the threshold is met it raises the receive event at once; the tool's event gate
// keeps a handler from starting inside another.
class QtSerialPort : public QObject, public SystemSerialPort {
    Q_OBJECT

public:
    explicit QtSerialPort(PortMap portMap, QObject* parent = nullptr);

    bool setCommPort(std::int16_t number) override;
    std::int16_t CommPort() const override { return m_commPort; }
    bool setSettings(const std::string& settings) override;
    bool PortOpen() const override { return m_port.isOpen(); }
    bool setPortOpen(bool open) override;
    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    // Input is always the whole buffer as a byte array, which is all the tool asks for.
    void setInputLen(int) override {}
    void setInputMode(int) override {}
    void setRThreshold(int threshold) override;
    // The tool never asks for transmit events.
    void setSThreshold(int) override {}
    std::vector<std::uint8_t> Input() override;
    bool Output(std::span<const std::uint8_t> bytes) override;
    void setOnComm(CommEventHandler handler) override { m_onComm = std::move(handler); }
    void setLineObserver(LineObserver* observer) override { m_observer = observer; }
    // The system's reason of the last failed opening or port error; empty when there was none.
    std::string lastError() const override { return m_lastError; }

    int RThreshold() const override { return m_receiver.threshold(); }
    const PortMap& portMap() const override { return m_portMap; }
    void setPortMap(PortMap portMap) override { m_portMap = std::move(portMap); }
    std::uint64_t wakeUps() const override { return m_wakeUps; }

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    // Whether the far end has hung up: the line reads as ended, as a pty does once its master
    // closes or a USB adapter may when it is pulled.
    bool lineHungUp() const;
    // The device is gone: closes the port once the event loop is back and raises DeviceLost once.
    void loseDevice(std::string reason);
    // Says in the log how often the last port error came again, once it stops coming.
    void logRepeatedError();
    // Moves what the driver holds into the receive buffer, telling the observer; whether any
    // byte came.
    bool readArrived();
    void deliverEvent(int commEvent);

    PortMap m_portMap;
    QSerialPort m_port;
    std::int16_t m_commPort = 1;
    std::string m_settings = "9600,N,8,1";
    SerialReceiver m_receiver;
    std::vector<std::uint8_t> m_chunk;
    // Set while a readyRead is handled whose read left the driver empty.
    bool m_driverDrained = false;
    CommEventHandler m_onComm;
    LineObserver* m_observer = nullptr;
    std::string m_lastError;
    std::uint64_t m_wakeUps = 0;
    // Set from the moment the device is known lost until the port is closed.
    bool m_losing = false;
    // Counts the openings, so that a closing meant for one opening leaves the next alone.
    std::uint64_t m_openings = 0;
    // The last port error logged and how often it came again since.
    QString m_loggedError;
    std::uint64_t m_errorRepeats = 0;
};

} // namespace kv7000
