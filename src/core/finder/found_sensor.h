#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv7000 {

// Registers 0 and 1 as the sensor sent them: moisture in hundredths of a percent, supply
// voltage in millivolts.
struct SensorValues {
    std::uint16_t moisture = 0;
    std::uint16_t voltage = 0;
    friend bool operator==(const SensorValues&, const SensorValues&) = default;
};

// A device that sent a valid register frame, or an exception reply to a read: where, at which
// baud rate and from which address.
struct FoundSensor {
    int port = 0;
    std::string device;
    int baud = 0;
    std::uint8_t address = 0;
    // Only when the frame carried registers 0 and 1, as an upload does; the one-register reply to
    // a probe does not.
    std::optional<SensorValues> values;
    // The code of its exception reply, while every frame heard from it was one: it is there, but
    // refuses the read.
    std::optional<std::uint8_t> exceptionCode;
    friend bool operator==(const FoundSensor&, const FoundSensor&) = default;
};

// A port the search could not open, or that went away during it, with the system's reason.
struct FailedPort {
    int port = 0;
    std::string device;
    std::string reason;
    friend bool operator==(const FailedPort&, const FailedPort&) = default;
};

struct FinderResults {
    // In the order they were heard.
    std::vector<FoundSensor> sensors;
    std::vector<FailedPort> unopened;
    // Ports that went away while they were searched (an adapter pulled, a line hung up).
    std::vector<FailedPort> lost;
};

} // namespace kv7000
