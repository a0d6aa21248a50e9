#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Numbers typed by the operator.
//
// A text is a number when, after optional surrounding blanks (spaces and tabs), it is an optional
// sign, decimal digits with an optional fraction ("5", "5.", ".5", at least one digit in all) and
// an optional exponent ("e" or "E", an optional sign, digits). Nothing else is a number: not the
// empty text, hexadecimal, thousands separators, "nan", "inf", full-width or other non-ASCII
// digits, nor a value too large for a double. A value too small for a double is zero. The text is
// read the same way whatever the system's locale.
namespace kv7000::numbers {

// The value of the text, or nothing when the text is not a number.
std::optional<double> parse(std::string_view text);

inline bool IsNumber(std::string_view text) {
    return parse(text).has_value();
}

// Rounds toward minus infinity: 2.9 gives 2, -0.5 gives -1.
double roundDown(double value);

// Rounds to the nearest whole number, a value exactly halfway going to the even neighbour.
double roundHalfEven(double value);

// The value as a 32-bit float, or nothing when a float cannot hold it.
std::optional<float> toFloat32(double value);

// A whole value in a byte; nothing when it is not whole or lies outside 0 to 255.
std::optional<std::uint8_t> toByte(double wholeValue);

// A whole value in a 16-bit signed integer; nothing when it is not whole or out of range.
std::optional<std::int16_t> toInt16(double wholeValue);

} // namespace kv7000::numbers
