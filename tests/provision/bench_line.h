#pragma once

#include "fake_serial_port.h"
#include "sensor/slave.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kv7000::testing {

// Virtual sensors on the fake port's line at 9600 baud: each request reaches them once it has
// crossed the wire, and their replies arrive once those have. Time passes only in step().
class BenchLine {
public:
    explicit BenchLine(FakeSerialPort& port)
        : m_port(port) {}

    // A sensor on the line; `hearsOnly` set, it hears only requests to that station.
    sensor::Slave& add(const sensor::SlaveSettings& settings,
                       std::optional<std::uint8_t> hearsOnly = {});
    // Takes every sensor off the line, or puts them back.
    void setConnected(bool connected) { m_connected = connected; }
    // Lets one millisecond pass: the sensors hear what was written, replies arrive, uploads go
    // out; then `afterwards` runs at the new time (the program's timers).
    void step(const std::function<void()>& afterwards);

private:
    struct OnTheLine {
        std::unique_ptr<sensor::Slave> slave;
        std::optional<std::uint8_t> hearsOnly;
    };
    struct Arrival {
        LineTime at;
        std::vector<std::uint8_t> bytes;
    };

    void schedule(LineTime start, const std::vector<std::vector<std::uint8_t>>& frames);

    FakeSerialPort& m_port;
    std::vector<OnTheLine> m_sensors;
    std::deque<Arrival> m_arrivals;
    std::size_t m_heard = 0;
    bool m_connected = true;
};

// The time `bytes` take on the wire at 9600 baud, 10 bits a byte.
LineDuration wireTime(std::size_t bytes);

} // namespace kv7000::testing
