#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv7000 {

// The sensor's replies byte by byte, for everything that reads them.

// A register reply: station | function | byte count N | N bytes of registers, each high byte
// first | CRC low | CRC high.
inline constexpr std::size_t StationIndex = 0;
inline constexpr std::size_t FunctionIndex = 1;
inline constexpr std::size_t ByteCountIndex = 2;
inline constexpr std::size_t FirstRegisterIndex = 3;
inline constexpr std::size_t RegisterBytes = 2;
// Station, function, byte count and the CRC around the registers.
inline constexpr std::size_t RegisterFrameOverhead = 5;

// A write is answered by its echo: station | 06 | register hi | register lo | value hi | value lo
// | CRC.
inline constexpr std::size_t WriteEchoBytes = 8;
inline constexpr std::size_t EchoValueIndex = 4;

// An address change is answered from the new address q: q | 06 | 01 | q | CRC.
inline constexpr std::size_t AddressChangeReplyBytes = 6;
inline constexpr std::size_t NewAddressIndex = 3;

// The registers of the measured values.
inline constexpr std::uint16_t MoistureRegister = 0;
inline constexpr std::uint16_t VoltageRegister = 1;
// A measured value of FF FF: the sensor has none.
inline constexpr std::uint16_t NoValue = 0xFFFF;

// The 16-bit word at `index` of a frame, high-order byte first.
inline std::uint16_t wordAt(std::span<const std::uint8_t> frame, std::size_t index) {
    return static_cast<std::uint16_t>(frame[index] << 8 | frame[index + 1]);
}

} // namespace kv7000
