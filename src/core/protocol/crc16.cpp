#include "protocol/crc16.h"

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

std::uint16_t Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j) {
    return crc16Modbus(cmdstring.first(static_cast<std::size_t>(j) + 1));
}

} // namespace kv7000
