// Operator numbers under any text: a text is a number exactly when parse gives a value, every
// value is finite and matches the C library's reading of the same text, and the conversions keep
// their promises for every value.

#include "fuzz_tool.h"
#include "input/operator_numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kv7000;
using namespace kv7000::fuzzing;

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void checkConversions(double value) {
    const double down = numbers::roundDown(value);
    REQUIRE(down == std::floor(down) && down <= value && (down == value || value < down + 1.0));
    const double nearest = numbers::roundHalfEven(value);
    REQUIRE(nearest == std::floor(nearest) && std::fabs(nearest - value) <= 0.5);
    if (std::fabs(nearest - value) == 0.5) {
        REQUIRE(std::fmod(nearest, 2.0) == 0.0);
    }
    if (const auto single = numbers::toFloat32(value)) {
        REQUIRE(std::isfinite(*single));
    }
    const auto byte = numbers::toByte(down);
    REQUIRE(byte.has_value() == (down >= 0.0 && down <= 255.0));
    if (byte) {
        REQUIRE(*byte == down);
    }
    const auto word = numbers::toInt16(down);
    REQUIRE(word.has_value() == (down >= -32768.0 && down <= 32767.0));
    if (word) {
        REQUIRE(*word == down);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = numbers::parse(text);
    REQUIRE(numbers::IsNumber(text) == value.has_value());
    if (!value) {
        return 0;
    }
    REQUIRE(std::isfinite(*value));
    // The C library reads a number text to the same value, apart from what it makes of a value
    // too small for a double, which is zero here.
    const std::string body(trimBlanks(text));
    char* end = nullptr;
    const double library = std::strtod(body.c_str(), &end);
    REQUIRE(end == body.c_str() + body.size());
    REQUIRE(library == *value || (*value == 0.0 && std::fabs(library) < 1e-300));
    checkConversions(*value);
    return 0;
}
