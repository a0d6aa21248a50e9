#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv7000 {

// The 16-bit word at `index` of a Modbus frame, high-order byte first.
inline std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t index) {
    return static_cast<std::uint16_t>(bytes[index] << 8 | bytes[index + 1]);
}

} // namespace kv7000
