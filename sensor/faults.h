#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kv7000::sensor {

// Switches that make the sensor misbehave on purpose, so that tests can provoke each fault the
// tool has to survive. The slave applies the first four and the writes it does not keep to what it
// answers; a transport applies the two timing faults to how the bytes go out. All off by default.
struct Faults {
    bool badCrc = false;                    // every frame sent carries a wrong CRC
    bool noReply = false;                   // requests are carried out but never answered
    std::uint8_t exceptionCode = 0;         // when not 0, every request gets this exception
    std::size_t floodBytes = 0;             // when not 0, every request gets this many random bytes
    std::chrono::milliseconds replyDelay{}; // wait before the first byte of a reply
    std::chrono::milliseconds byteGap{};    // wait between two bytes of a frame
    // Bit N set: a write to register N is answered with its echo but the value is not kept, as a
    // sensor that clipped it or reset does.
    std::uint16_t notKeptRegisters = 0;

    friend bool operator==(const Faults&, const Faults&) = default;
};

} // namespace kv7000::sensor
