#pragma once

#include "sensor/faults.h"
#include "sensor/register_bank.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace kv7000::sensor {

inline constexpr std::uint8_t DefaultAddress = 1;
// The address every sensor answers, whatever its own; its replies still carry its own address.
inline constexpr std::uint8_t ServiceAddress = 250;
inline constexpr std::uint8_t HighestAddress = 250;
inline constexpr int DefaultBaud = 9600;

// How a slave starts.
struct SlaveSettings {
    std::uint8_t address = DefaultAddress;
    RegisterValues registers = DefaultRegisters;
    bool drift = true;
    // Length of one sensor second, the unit of the wake and sleep times; shorter for demos and
    // tests.
    std::chrono::milliseconds sensorSecond{1000};
    // Sleep and wake in turn as the sleep-time and wake-time registers say, deaf while asleep.
    // Off, the sensor never sleeps.
    bool sleeping = false;
    // Its own baud rate: it hears and is heard only while the line is set to it; what goes at
    // another rate is lost both ways, as on a real line. None: any rate, for a pty carries bytes
    // at whatever speed its two sides are set to.
    std::optional<int> ownBaud;
    Faults faults;

    friend bool operator==(const SlaveSettings&, const SlaveSettings&) = default;
};

} // namespace kv7000::sensor
