#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kv7000::sensor {

// Where and how the sensor calls in, as a 4G DTU in the field does.
struct DialSettings {
    std::string host; // a name or an address, IPv6 without brackets
    std::uint16_t port = 0;
    std::string registration;                    // sent first on each connection; none when empty
    std::chrono::milliseconds heartbeatEvery{0}; // none when zero
    std::string heartbeat;
    friend bool operator==(const DialSettings&, const DialSettings&) = default;
};

} // namespace kv7000::sensor
