#pragma once

#include "monitor/exchange.h"

#include <cstdint>
#include <span>

namespace kv7000 {

// Every sensor answers this station address, whatever its own.
inline constexpr std::uint8_t ServiceStation = 0xFA;
inline constexpr std::uint8_t ReadRegisters = 0x03;
inline constexpr std::uint8_t WriteRegister = 0x06;
// Writing this register with function 6 gives the sensor the new address in the value's low byte.
inline constexpr std::uint16_t AddressRegister = 0x0B00;

// A request the tool wrote, read back from its bytes so that its reply can be judged and told.
struct SensorRequest {
    ExchangeKind kind = ExchangeKind::OtherRequest;
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::uint16_t address = 0; // first register
    std::uint16_t value = 0;   // register count of a read, value of a write
};

// Reads a request laid out as
//   0 station | 1 function | 2 register hi | 3 register lo | 4 count/value hi | 5 count/value lo
//   | 6 CRC low-order byte | 7 CRC high-order byte
// (bytes after these are ignored). Fewer than 8 bytes, or a function other than 3 and 6, make an
// OtherRequest that keeps whatever station and function bytes there are.
SensorRequest sensorRequest(std::span<const std::uint8_t> bytes);

// The address a sensor takes on an address change.
std::uint8_t newAddress(const SensorRequest& request);

} // namespace kv7000
