#pragma once

#include "sensor/faults.h"
#include "sensor/register_bank.h"
#include "sensor/slave_settings.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace kv7000::sensor {

// The Modbus RTU slave of one sensor, independent of any transport: it is fed the bytes that
// arrive, with the time they arrived, and hands back the frames to send. It re-synchronises on
// stray bytes by sliding over them one at a time until eight bytes with a valid CRC line up, and
// drops an unfinished frame once the line has been silent for 3.5 characters. Not thread-safe.
class Slave {
public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<std::uint8_t>;

    Slave(const SlaveSettings& settings, Clock::time_point start);

    // Takes bytes that arrived at `now`; returns the frames to send, in order.
    std::vector<Bytes> receive(std::span<const std::uint8_t> bytes, Clock::time_point now);
    // Lets time pass to `now`: drops an unfinished frame after the silence and returns the upload
    // frames that are due.
    std::vector<Bytes> advance(Clock::time_point now);
    // When advance() next has something to do; none when it has nothing to wait for.
    std::optional<Clock::time_point> nextDeadline() const;

    int baud() const { return m_baud; }
    void setBaud(int baud);

    std::uint8_t address() const { return m_address; }
    const Faults& faults() const { return m_faults; }
    void setFaults(const Faults& faults) { m_faults = faults; }
    RegisterValues registers(Clock::time_point now) const { return m_registers.snapshot(now); }
    void setRegister(Register reg, std::uint16_t value, Clock::time_point now);

private:
    void scan(Clock::time_point now, std::vector<Bytes>& replies);
    std::optional<Bytes> answer(std::span<const std::uint8_t> request, Clock::time_point now);
    Bytes readRegisters(std::uint16_t start, std::uint16_t count, Clock::time_point now);
    Bytes writeRegister(std::uint16_t address, std::uint16_t value, Clock::time_point now);
    Bytes exception(std::uint8_t function, std::uint8_t code);
    Bytes flood();
    Bytes uploadFrame(Clock::time_point now);
    Bytes finish(Bytes frame) const;
    void scheduleUpload(Clock::time_point now);
    std::chrono::milliseconds uploadInterval() const;

    std::uint8_t m_address;
    RegisterBank m_registers;
    std::chrono::milliseconds m_sensorSecond;
    Faults m_faults;
    int m_baud = kDefaultBaud;
    Bytes m_pending;
    Clock::time_point m_lastByte;
    std::optional<Clock::time_point> m_nextUpload;
    std::minstd_rand m_random;
};

} // namespace kv7000::sensor
