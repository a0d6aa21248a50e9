#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kv7000::sensor {

// CRC-16/MODBUS (poly 0xA001 reflected, init 0xFFFF), table-driven. The sensor keeps its own
// routine rather than the tool's so that a fault in one is not mirrored by the other.
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

// Appends the CRC of `frame` to it, low byte first as on the wire.
void appendCrc(std::vector<std::uint8_t>& frame);

// True when the last two bytes of `frame` are the CRC of the bytes before them.
bool hasValidCrc(std::span<const std::uint8_t> frame);

} // namespace kv7000::sensor
