/*
 * Turns one decoded point into a line of comma-separated text. The values stay scaled integers and
 * are split into whole and fraction digits, so no floating-point rounding reaches the log. The
 * column order stands in both the header text and the row, and the two must change together.
 */
#include "datalog/value_csv.h"

#include "monitor/exchange_csv.h"

#include <cstdlib>

namespace kv7000 {
namespace {

// `value` with its last `decimals` digits after the point: -1234, 3 gives -1.234.
std::string fixedPoint(std::int32_t value, int decimals) {
    std::int32_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    const std::int32_t magnitude = std::abs(value);
    std::string fraction = std::to_string(magnitude % scale);
    // Leading zeros keep the fraction's place value: 5 with 3 decimals leaves "5", padded to 005
    // for 0.005. `decimals` must be at least 1, as the remainder has at least one digit.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    // The sign is written separately because integer division loses it: -50 with 2 decimals has
    // whole part 0 and must read -0.50.
    return (value < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

std::string optionalFixedPoint(const std::optional<std::int32_t>& value, int decimals) {
    return value ? fixedPoint(*value, decimals) : std::string{};
}

std::string hexWord(std::uint16_t word) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string text(4, '0');
    for (std::size_t i = 4; i > 0; --i) {
        text[i - 1] = Digits[word & 0xFU];
        word = static_cast<std::uint16_t>(word >> 4);
    }
    return text;
}

} // namespace

std::string valueCsvHeader() {
    return "time,station,moisture_percent,voltage_v,first_register,registers";
}

std::string valueCsvRow(const ValuePoint& point, std::string_view time) {
    std::string registers;
    for (const std::uint16_t word : point.registers) {
        if (!registers.empty()) {
            registers += ' ';
        }
        registers += hexWord(word);
    }
    return csvField(time) + ',' + std::to_string(point.station) + ',' +
           optionalFixedPoint(point.moistureHundredths, 2) + ',' +
           optionalFixedPoint(point.voltageMillivolts, 3) + ',' +
           std::to_string(point.firstRegister) + ',' + registers;
}

} // namespace kv7000
