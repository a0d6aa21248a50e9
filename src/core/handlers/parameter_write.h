#pragma once

#include <cstdint>

namespace kv7000 {

class Tool;

// One set button for each settings register 0x0A01 to 0x0A06.
inline constexpr std::int16_t SettingButtons = 6;

// The set buttons cmdSet(0) to cmdSet(5): writes the value of txtValue(index + 2).
void cmdSet_Click(Tool& tool, std::int16_t index);

} // namespace kv7000
