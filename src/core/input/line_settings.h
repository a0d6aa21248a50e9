#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv7000 {

// The line format is fixed: no parity, 8 data bits, 1 stop bit.
std::string lineSettingsText(std::int16_t baudRate);

enum class Parity { None, Even, Odd, Mark, Space };

struct LineSettings {
    std::int32_t baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Reads a settings text "BAUD,P,D,S" (parity N, E, O, M or S; data bits 5 to 8; stop bits 1 or
// 2); nothing when the text is malformed.
std::optional<LineSettings> parseLineSettings(std::string_view text);

} // namespace kv7000
