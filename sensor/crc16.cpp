/*
 * Folds each byte into a running checksum through a 256-entry table built at compile time;
 * appendCrc() and hasValidCrc() both go through crc16() and must keep the same low-byte-first
 * order.
 */
#include "sensor/crc16.h"

#include <array>

namespace kv7000::sensor {

namespace {

constexpr std::uint16_t Polynomial = 0xA001;
constexpr std::uint16_t Initial = 0xFFFF;
constexpr std::size_t CrcSize = 2;

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto value = static_cast<std::uint16_t>(i);
        // Eight shifts per entry, one for each bit of the index; index 1 ends as 0xC0C1.
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1U) != 0 ? static_cast<std::uint16_t>((value >> 1) ^ Polynomial)
                                      : static_cast<std::uint16_t>(value >> 1);
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> Table = makeTable();

} // namespace

std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = Initial;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ Table[(crc ^ byte) & 0xFFU]);
    }
    return crc;
}

void appendCrc(std::vector<std::uint8_t>& frame) {
    const std::uint16_t crc = crc16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool hasValidCrc(std::span<const std::uint8_t> frame) {
    // A shorter frame would wrap the length given to first() below. With exactly two bytes the
    // body is empty and its CRC is 0xFFFF, so FF FF passes.
    if (frame.size() < CrcSize) {
        return false;
    }
    const auto body = frame.first(frame.size() - CrcSize);
    const std::uint16_t crc = crc16(body);
    return frame[body.size()] == (crc & 0xFFU) && frame[body.size() + 1] == (crc >> 8);
}

} // namespace kv7000::sensor
