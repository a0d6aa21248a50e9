#pragma once

#include "sensor/crc16.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv7000::sensor::test {

// "01 03 0A" -> {0x01, 0x03, 0x0A}; blanks between bytes are optional.
inline std::vector<std::uint8_t> fromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char c : text) {
        int nibble = -1;
        if (c >= '0' && c <= '9') {
            nibble = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            nibble = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            nibble = c - 'a' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = nibble;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + nibble));
            high = -1;
        }
    }
    return bytes;
}

// {0x01, 0x03} -> "01 03", so that a failed comparison shows readable frames.
inline std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

// A frame from its hex text with its CRC appended.
inline std::vector<std::uint8_t> withCrc(std::string_view hex) {
    std::vector<std::uint8_t> frame = fromHex(hex);
    appendCrc(frame);
    return frame;
}

} // namespace kv7000::sensor::test
