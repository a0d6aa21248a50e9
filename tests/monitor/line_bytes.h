#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace kv7000::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(const std::string& text) {
    std::istringstream in(text);
    Bytes bytes;
    unsigned value = 0;
    while (in >> std::hex >> value) {
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// CRC-16/MODBUS written apart from the tool's own, so that a fault in one is not mirrored here.
inline std::uint16_t referenceCrc(const Bytes& bytes) {
    unsigned crc = 0xFFFF;
    for (const unsigned byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

// The frame's bytes followed by their CRC, low-order byte first.
inline Bytes frame(const std::string& text) {
    Bytes bytes = hex(text);
    const std::uint16_t crc = referenceCrc(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

inline Bytes join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

inline Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

} // namespace kv7000::testing
