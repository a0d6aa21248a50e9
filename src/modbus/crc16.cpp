/*
 * Computes the Modbus checksum bit by bit without a lookup table, and splits it into the two bytes
 * that ToolState holds.
 */
#include "modbus/crc16.h"

#include "shell/tool_state.h"

namespace kv7000 {

std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            const bool lowest = (crc & 1U) != 0;
            crc = static_cast<std::uint16_t>((crc >> 1) & 0x7FFF);
            if (lowest) {
                crc ^= 0xA001;
            }
        }
    }
    return crc;
}

void Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j, ToolState& state) {
    // j is the last index, not a length: j = 5 covers six bytes. A CRC of 0x1234 leaves 0x34 in
    // HiByte.
    const auto crc = crc16Modbus(cmdstring.first(static_cast<std::size_t>(j) + 1));
    state.HiByte = static_cast<std::int16_t>(crc & 0xFF);
    state.LoByte = static_cast<std::uint8_t>(crc / 256);
}

} // namespace kv7000
