/*
 * Turns bytes into upper-case hex text through one digit table; the forms differ in where the
 * space goes and whether 0A to 0F lose their leading zero.
 */
#include "protocol/hex_text.h"

namespace kv7000 {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

} // namespace

std::string FormatHex(std::uint8_t bb) {
    return {HexDigits[bb >> 4], HexDigits[bb & 0x0F]};
}

std::string readForm(std::uint8_t byte) {
    // Only these six values differ from the two-digit form: 0x0A gives A, while 0x09 gives 09 and
    // 0x10 gives 10.
    if (byte >= 0x0A && byte <= 0x0F) {
        return std::string(1, HexDigits[byte]);
    }
    return FormatHex(byte);
}

std::string frameText(std::span<const std::uint8_t> frame) {
    std::string text;
    for (const std::uint8_t byte : frame) {
        text += FormatHex(byte);
        text += ' ';
    }
    return text;
}

std::string readFrameText(std::span<const std::uint8_t> frame) {
    std::string text;
    for (const std::uint8_t byte : frame) {
        text += readForm(byte);
        text += ' ';
    }
    return text;
}

std::string receiveDump(std::span<const std::uint8_t> bytes) {
    std::string text;
    // One space and two digits a byte.
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        text += ' ';
        text += FormatHex(byte);
    }
    return text;
}

} // namespace kv7000
