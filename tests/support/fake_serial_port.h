#pragma once

#include "form/serial_port.h"

#include <set>
#include <string>
#include <vector>

namespace kv7000::testing {

// A serial port that records every operation in order, can refuse to open a port (absent or
// held by another program) and lets a test deliver bytes and raise events.
class FakeSerialPort : public SerialPort {
public:
    bool setCommPort(std::int16_t number) override;
    std::int16_t CommPort() const override { return m_commPort; }
    bool setSettings(const std::string& settings) override;
    bool PortOpen() const override { return m_open; }
    bool setPortOpen(bool open) override;
    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    void setInputLen(int length) override;
    void setInputMode(int mode) override;
    void setRThreshold(int threshold) override;
    void setSThreshold(int threshold) override;
    std::vector<std::uint8_t> Input() override;
    bool Output(std::span<const std::uint8_t> bytes) override;
    void setOnComm(CommEventHandler handler) override { m_onComm = std::move(handler); }
    void setLineObserver(LineObserver* observer) override { m_observer = observer; }
    std::string lastError() const override { return m_lastError; }

    // Bytes arriving on the line; raises a receive event when the open port's threshold is met.
    void deliver(const std::vector<std::uint8_t>& bytes);
    // Bytes waiting in the receive buffer, with no event raised.
    void fill(const std::vector<std::uint8_t>& bytes);
    // Raises OnComm with the given reason.
    void raiseEvent(int commEvent);

    // The time the line observer is told for each write and arriving chunk.
    LineTime now{};

    // Ports that fail to open, by number, and the reason lastError() then gives.
    std::set<int> unavailablePorts;
    std::string refusalReason = "No such file or directory";
    // Every operation in order, e.g. "CommPort=1", "PortOpen=true", "PortOpen=true failed".
    std::vector<std::string> operations;
    // Every array handed to Output while open.
    std::vector<std::vector<std::uint8_t>> written;

    const std::string& settings() const { return m_settings; }
    int RThreshold() const { return m_rThreshold; }
    int InputMode() const { return m_inputMode; }
    const std::vector<std::uint8_t>& receiveBuffer() const { return m_receiveBuffer; }

private:
    std::int16_t m_commPort = 1;
    std::string m_settings = "9600,N,8,1";
    bool m_open = false;
    int m_rThreshold = 0;
    int m_inputMode = 0;
    std::vector<std::uint8_t> m_receiveBuffer;
    CommEventHandler m_onComm;
    LineObserver* m_observer = nullptr;
    std::string m_lastError;
};

} // namespace kv7000::testing
