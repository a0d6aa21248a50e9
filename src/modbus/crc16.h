#pragma once

#include <cstdint>
#include <span>

namespace kv7000 {

struct ToolState;

// CRC-16/MODBUS over the bytes: polynomial 0xA001 reflected, start 0xFFFF, no final XOR.
std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes);

// CRC over cmdstring[0..j], left in state.HiByte (low-order byte, sent first) and state.LoByte
// (high-order byte). Requires j < cmdstring.size().
void Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j, ToolState& state);

} // namespace kv7000
