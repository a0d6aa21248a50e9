#pragma once

#include "monitor/line_observer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kv7000 {

// Reasons of a port event, read as CommEvent while the event is handled.
namespace comm_event {
inline constexpr int Receive = 2;
// Every other reason is an error or a line event; the handler only counts them.
// The device vanished (adapter pulled) or the network connection failed or dropped; the port is
// closed and lastError() says why.
inline constexpr int DeviceLost = 1100;
} // namespace comm_event

// The operations the tool needs of a serial port, and nothing more. Settings other than CommPort,
// Settings and PortOpen are accepted whether the port is open or closed and never fail.
class SerialPort {
public:
    // Raised on the tool's thread when the open port has an event; the argument is its CommEvent.
    using CommEventHandler = std::function<void(int commEvent)>;

    virtual ~SerialPort() = default;

    // Selects the port (1 = COM1) for the next opening; fails while the port is open.
    virtual bool setCommPort(std::int16_t number) = 0;
    virtual std::int16_t CommPort() const = 0;
    // Line settings text such as "9600,N,8,1" for the next opening; fails while the port is open
    // or when the text cannot be understood.
    virtual bool setSettings(const std::string& settings) = 0;
    virtual bool PortOpen() const = 0;
    // Opens (fails when the port does not exist or another program holds it) or closes the port.
    virtual bool setPortOpen(bool open) = 0;
    // 0 empties the receive buffer.
    virtual void setInBufferCount(int count) = 0;
    // 0 empties the transmit buffer.
    virtual void setOutBufferCount(int count) = 0;
    // 0: a read of Input takes all waiting bytes.
    virtual void setInputLen(int length) = 0;
    // 1: Input delivers a byte array.
    virtual void setInputMode(int mode) = 0;
    // n > 0: a receive event once n or more bytes wait; 0: no receive events.
    virtual void setRThreshold(int threshold) = 0;
    // 0: no transmit events.
    virtual void setSThreshold(int threshold) = 0;
    // Takes the waiting bytes out of the receive buffer.
    virtual std::vector<std::uint8_t> Input() = 0;
    // Sends all bytes, index 0 first; fails when the port is not open.
    virtual bool Output(std::span<const std::uint8_t> bytes) = 0;
    // The handler of OnComm.
    virtual void setOnComm(CommEventHandler handler) = 0;
    // Told every write, every arriving chunk and every opening, whatever the handlers later take
    // or empty; none when null.
    virtual void setLineObserver(LineObserver* observer) = 0;
    // The system's reason why the last opening failed, for a person to read; empty when the port
    // cannot tell.
    virtual std::string lastError() const { return {}; }
    // What the link adds to an exchange that starts now: a network port's round trip, and while
    // it connects the rest of its attempt; nothing for a local line.
    virtual std::chrono::milliseconds linkDelay() const { return {}; }
};

} // namespace kv7000
