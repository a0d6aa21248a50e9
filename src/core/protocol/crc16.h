#pragma once

#include <cstdint>
#include <span>

namespace kv7000 {

// CRC-16/MODBUS over the bytes: polynomial 0xA001 reflected, start 0xFFFF, no final XOR.
std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes);

// CRC over cmdstring[0..j]; its low-order byte is sent first. Requires j < cmdstring.size().
std::uint16_t Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j);

} // namespace kv7000
