#include "handlers/register_decoding.h"

#include "protocol/reply_layout.h"

#include <array>
#include <cstdlib>

namespace kv7000 {
namespace {

constexpr std::int32_t RegisterSpan = 65536;

struct ShownRegister {
    // Raw values above this are negative (two's complement); nothing for an unsigned register.
    std::optional<std::int32_t> negativeAbove;
    std::int32_t divisor;
    int decimals;
};

constexpr std::array<ShownRegister, ShownValueFields> ShownRegisters{{
    {20000, 100, 2},     // moisture in %, a signed range of its own
    {32768, 1000, 2},    // supply voltage, mV shown in V
    {32768, 10000, 4},   // range coefficient
    {32768, 100, 2},     // moisture offset
    {std::nullopt, 1, 0} // sleep time
}};

std::int64_t powerOfTen(int exponent) {
    std::int64_t power = 1;
    for (int i = 0; i < exponent; ++i) {
        power *= 10;
    }
    return power;
}

// value / divisor with `decimals` digits after the point, halfway rounded away from zero.
std::string decimalText(std::int32_t value, std::int32_t divisor, int decimals) {
    const std::int64_t scale = powerOfTen(decimals);
    const std::int64_t scaled = std::llabs(std::int64_t{value}) * scale;
    std::int64_t shown = scaled / divisor;
    if (2 * (scaled % divisor) >= divisor) {
        ++shown;
    }
    std::string text = value < 0 && shown != 0 ? "-" : "";
    text += std::to_string(shown / scale);
    if (decimals > 0) {
        const std::string fraction = std::to_string(shown % scale);
        text += '.';
        text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

} // namespace

std::optional<std::string> registerValueText(std::size_t field, std::uint16_t raw) {
    if (field >= ShownRegisters.size()) {
        return std::nullopt;
    }
    const ShownRegister& row = ShownRegisters[field];
    // The form shows a value the sensor does not have as 0.
    std::int32_t value = raw == NoValue ? 0 : raw;
    if (row.negativeAbove && value > *row.negativeAbove) {
        value -= RegisterSpan;
    }
    return decimalText(value, row.divisor, row.decimals);
}

} // namespace kv7000
