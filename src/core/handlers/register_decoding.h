#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kv7000 {

// Value fields that replies write: moisture, voltage, range coefficient, moisture offset and
// sleep time. Wake time, mode and the D/A output minimum are read but never shown.
inline constexpr std::size_t ShownValueFields = 5;

// The text that value field `field` shows for the raw register value, or nothing when the field
// is not shown. Decimal texts are exact: a value halfway between two shown last digits rounds away
// from zero, and a shown zero has no minus sign.
std::optional<std::string> registerValueText(std::size_t field, std::uint16_t raw);

} // namespace kv7000
