/*
 * Turns typed text into a double and narrows doubles to smaller types without ever converting a
 * value that does not fit. parse checks the grammar by hand, lets from_chars compute the value,
 * and asks leadingExponent only when that value is outside a double's range. The narrowing
 * functions do not round: a fractional value has to go through one of the rounding functions
 * before toByte or toInt16 will accept it.
 */
#include "input/operator_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kv7000::numbers {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The decimal exponent of the first significant digit of a well-formed number text, so that a
// value out of a double's range can be told apart as too large or too small.
long long leadingExponent(std::string_view text) {
    // Beyond this an exponent puts any digits out of range; the bound keeps the sums below from
    // overflowing for exponents too long for a long long.
    constexpr long long ExponentBound = 1LL << 53;
    long long exponent = 0;
    const auto e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
        // strtoll needs a terminated string, hence the copy, and it saturates on overflow; the
        // clamp then leaves room for adding digit counts.
        exponent = std::clamp(std::strtoll(std::string(text.substr(e + 1)).c_str(), nullptr, 10),
                              -ExponentBound, ExponentBound);
        text = text.substr(0, e);
    }
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const auto firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos) {
        // 1.5e400 gives 400 + 1 - 0 - 1 = 400.
        return exponent + static_cast<long long>(whole.size() - firstWhole) - 1;
    }
    const auto firstFraction = fraction.find_first_not_of('0');
    if (firstFraction == std::string_view::npos) {
        // All digits are zero, so the value is zero whatever the exponent; the lowest result puts
        // it on the too-small side.
        return std::numeric_limits<long long>::min();
    }
    // 0.05e-400 has one zero after the point, which gives -400 - 1 - 1 = -402.
    return exponent - static_cast<long long>(firstFraction) - 1;
}

} // namespace

std::optional<double> parse(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        // The sign is taken off here because from_chars does not accept a plus; it is applied
        // again at the return.
        text.remove_prefix(1);
    }
    // Check the whole grammar here: from_chars alone would accept "nan", "inf" and hex forms.
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits are counted on both sides of the point, so "5." and ".5" pass while "." and a lone
    // sign fail.
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    // Whatever the grammar did not consume makes the text invalid, such as the comma in "1,000" or
    // a second sign.
    if (i != text.size()) {
        return std::nullopt;
    }

    const std::string_view body = text.substr(0, i);
    double value = 0.0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same error and leaves value
        // unchanged. Out-of-range values lie hundreds of decades from 1, so the sign of the
        // exponent is enough: 1e400 is refused, 1e-400 becomes zero.
        if (leadingExponent(body) >= 0) {
            return std::nullopt;
        }
        value = 0.0;
    } else if (error != std::errc{} || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

double roundDown(double value) {
    return std::floor(value);
}

double roundHalfEven(double value) {
    const double lower = std::floor(value);
    const double rest = value - lower;
    if (rest > 0.5) {
        return lower + 1.0;
    }
    if (rest < 0.5) {
        return lower;
    }
    // Exactly halfway: 2.5 has the even lower neighbour 2 and stays there, 3.5 goes up to 4, and
    // -2.5 has lower -3 and goes to -2.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::optional<float> toFloat32(double value) {
    // The range is tested before the cast because converting a double beyond float's range is
    // undefined. A value in range may still lose precision.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

std::optional<std::uint8_t> toByte(double wholeValue) {
    // The comparison is written as a negation so that NaN, which fails both bounds, is refused
    // before the cast.
    if (!(wholeValue >= 0.0 && wholeValue <= 255.0) || std::floor(wholeValue) != wholeValue) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(wholeValue);
}

std::optional<std::int16_t> toInt16(double wholeValue) {
    if (!(wholeValue >= -32768.0 && wholeValue <= 32767.0) ||
        std::floor(wholeValue) != wholeValue) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(wholeValue);
}

} // namespace kv7000::numbers
