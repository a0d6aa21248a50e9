#include "protocol/crc16.h"

#include <array>

namespace kv7000 {
namespace {

constexpr std::uint16_t Polynomial = 0xA001;

// The CRC of each byte value alone, from a zero start: a frame's CRC then takes one lookup a byte
// instead of eight shifts, every reply being checked more than once on its way in.
constexpr std::array<std::uint16_t, 256> byteTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < table.size(); ++value) {
        unsigned crc = value;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ Polynomial : crc >> 1;
        }
        table[value] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> ByteTable = byteTable();

} // namespace

std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ ByteTable[(crc ^ byte) & 0xFFU]);
    }
    return crc;
}

std::uint16_t Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j) {
    return crc16Modbus(cmdstring.first(static_cast<std::size_t>(j) + 1));
}

} // namespace kv7000
