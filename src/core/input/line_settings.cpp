/*
 * Builds and reads the comma-separated text of a serial line's settings. Reading splits the text
 * into fields, converts each with a helper that returns nothing on bad input, and checks the
 * ranges once at the end, so a result is either complete or absent.
 */
#include "input/line_settings.h"

#include <charconv>
#include <vector>

namespace kv7000 {
namespace {

// Empty fields are kept, so a trailing comma adds one and the caller's count of four rejects
// "9600,N,8,1,".
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        // At the last field comma is npos; the difference is then still huge, and substr cuts it
        // at the end of the text.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

// from_chars takes no blanks or plus sign and reports overflow. It stops quietly at the first
// foreign character, so the end check is what rejects "8x"; it also accepts a minus, hence the
// test for negative values.
std::optional<int> plainNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<Parity> parityOf(std::string_view text) {
    if (text.size() != 1) {
        return std::nullopt;
    }
    switch (text.front()) {
    case 'N':
    case 'n':
        return Parity::None;
    case 'E':
    case 'e':
        return Parity::Even;
    case 'O':
    case 'o':
        return Parity::Odd;
    case 'M':
    case 'm':
        return Parity::Mark;
    case 'S':
    case 's':
        return Parity::Space;
    default:
        return std::nullopt;
    }
}

} // namespace

std::string lineSettingsText(std::int16_t baudRate) {
    return std::to_string(baudRate) + ",N,8,1";
}

std::optional<LineSettings> parseLineSettings(std::string_view text) {
    const auto fields = splitFields(text);
    if (fields.size() != 4) {
        return std::nullopt;
    }
    const auto baud = plainNumber(fields[0]);
    const auto parity = parityOf(fields[1]);
    const auto dataBits = plainNumber(fields[2]);
    const auto stopBits = plainNumber(fields[3]);
    if (!baud || *baud == 0 || !parity || !dataBits || *dataBits < 5 || *dataBits > 8 ||
        !stopBits || (*stopBits != 1 && *stopBits != 2)) {
        return std::nullopt;
    }
    return LineSettings{*baud, *parity, *dataBits, *stopBits};
}

} // namespace kv7000
