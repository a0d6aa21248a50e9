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
//
// A sleeping slave (SlaveSettings::sleeping) wakes at its start, stays awake for its wake time and
// then sleeps for ten sensor seconds per step of its sleep time, over and over; a sleep time of 0
// keeps it awake. Each wake and sleep time is taken when the slave wakes, so a new one applies
// from the next cycle. Asleep it hears nothing and drops an unfinished frame; in mode 1 it uploads
// once on each waking, the one at its start included, instead of every wake time.
//
// A slave with a baud rate of its own (SlaveSettings::ownBaud) hears nothing and sends nothing
// while the line is set to another rate; the transport tells it the line's rate with setBaud().
class Slave {
public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<std::uint8_t>;

    Slave(const SlaveSettings& settings, Clock::time_point start);

    // Takes bytes that arrived at `now`; returns the frames to send, in order.
    std::vector<Bytes> receive(std::span<const std::uint8_t> bytes, Clock::time_point now);
    // Lets time pass to `now`: drops an unfinished frame after the silence, wakes or falls asleep,
    // and returns the upload frames that are due.
    std::vector<Bytes> advance(Clock::time_point now);
    // When advance() next has something to do, a wake or sleep among them; none when it has
    // nothing to wait for.
    std::optional<Clock::time_point> nextDeadline() const;
    // Whether it was awake at the time last given to receive() or advance(); always when it does
    // not sleep.
    bool isAwake() const { return m_awake; }

    // The baud rate the line is set to.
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
    bool followSleepCycle(Clock::time_point now);
    void wakeUp(Clock::time_point at);
    std::chrono::milliseconds wakeDuration() const;
    std::chrono::milliseconds sleepDuration() const;
    bool lineAtOwnBaud() const;

    std::uint8_t m_address;
    RegisterBank m_registers;
    std::chrono::milliseconds m_sensorSecond;
    Faults m_faults;
    std::optional<int> m_ownBaud;
    int m_baud = DefaultBaud;
    Bytes m_pending;
    Clock::time_point m_lastByte;
    std::optional<Clock::time_point> m_nextUpload; // a slave that never sleeps only
    bool m_sleeping;
    bool m_awake = true;
    // The current cycle of a sleeping slave: awake until m_fallAsleep, asleep until m_wakeUp.
    Clock::time_point m_fallAsleep;
    Clock::time_point m_wakeUp;
    std::minstd_rand m_random;
};

} // namespace kv7000::sensor
