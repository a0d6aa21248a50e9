#pragma once

#include "qt/serial_reader.h"
#include "qt/serial_receiver.h"
#include "qt/system_serial_port.h"

#include <QObject>
#include <memory>

namespace kv7000 {

// The serial port over the Win32 serial calls (CreateFile, SetCommState, SetCommTimeouts,
// ReadFile, WriteFile, PurgeComm), for Windows; the only code that knows them. The device is
// opened for overlapped I/O, so that a write is never held up behind the read under way. A
// SerialReader reads on a thread of its own and hands the bytes to the tool's thread; there they
// go into the receive buffer, the line observer is told, and once the receive threshold is met the
// receive event is raised at once, as the QSerialPort adapter does: the tool's event gate keeps a
// handler from starting inside another. A device that fails (adapter pulled) closes the port and
// posts one event with comm_event::DeviceLost.
class WinSerialPort : public QObject, public SystemSerialPort {
    Q_OBJECT

public:
    explicit WinSerialPort(PortMap portMap, QObject* parent = nullptr);
    ~WinSerialPort() override;
    WinSerialPort(const WinSerialPort&) = delete;
    WinSerialPort& operator=(const WinSerialPort&) = delete;

    bool setCommPort(std::int16_t number) override;
    std::int16_t CommPort() const override { return m_commPort; }
    bool setSettings(const std::string& settings) override;
    bool PortOpen() const override;
    bool setPortOpen(bool open) override;
    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    // Input is always the whole buffer as a byte array, which is all the tool asks for.
    void setInputLen(int) override {}
    void setInputMode(int) override {}
    void setRThreshold(int threshold) override { m_receiver.setThreshold(threshold); }
    // The tool never asks for transmit events.
    void setSThreshold(int) override {}
    std::vector<std::uint8_t> Input() override;
    bool Output(std::span<const std::uint8_t> bytes) override;
    void setOnComm(CommEventHandler handler) override { m_onComm = std::move(handler); }
    void setLineObserver(LineObserver* observer) override { m_observer = observer; }
    std::string lastError() const override { return m_lastError; }

    int RThreshold() const override { return m_receiver.threshold(); }
    const PortMap& portMap() const override { return m_portMap; }
    void setPortMap(PortMap portMap) override { m_portMap = std::move(portMap); }
    std::uint64_t wakeUps() const override { return m_wakeUps; }

private:
    struct Device;

    // On the tool's thread, when the reader has handed bytes over or the device failed.
    void onArrived();
    // Moves what the reader holds into the receive buffer, telling the observer; false when the
    // device failed.
    bool takeArrived();
    void loseDevice();
    void close();

    PortMap m_portMap;
    std::int16_t m_commPort = 1;
    std::string m_settings = "9600,N,8,1";
    std::unique_ptr<Device> m_device;
    // Counts the openings, so that a failure reported late closes only the opening it befell.
    std::uint64_t m_openings = 0;
    std::unique_ptr<SerialReader> m_reader;
    SerialReceiver m_receiver;
    CommEventHandler m_onComm;
    LineObserver* m_observer = nullptr;
    std::string m_lastError;
    std::uint64_t m_wakeUps = 0;
};

} // namespace kv7000
