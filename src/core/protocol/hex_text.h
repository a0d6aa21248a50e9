#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kv7000 {

// Two-digit form: "00" to "FF".
std::string FormatHex(std::uint8_t bb);

// Read form: upper-case hex without leading zeros, a lone decimal digit padded to two ("00" to
// "09"), a lone letter left alone ("A" to "F").
std::string readForm(std::uint8_t byte);

// Frame text of a request: each byte's two-digit form followed by one space.
std::string frameText(std::span<const std::uint8_t> frame);

// Frame text of the register read: each byte's read form followed by one space.
std::string readFrameText(std::span<const std::uint8_t> frame);

// Receive dump: for each byte one space and its two-digit form; empty for no bytes.
std::string receiveDump(std::span<const std::uint8_t> bytes);

} // namespace kv7000
