#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv7000 {

class Tool;

// One set button for each settings register 0x0A01 to 0x0A06.
inline constexpr std::int16_t SettingButtons = 6;

// The set buttons cmdSet(0) to cmdSet(5): writes the value of txtValue(index + 2).
void cmdSet_Click(Tool& tool, std::int16_t index);

// A value typed for a set button: its register value, or the message the button refuses it with.
struct CheckedSetting {
    std::optional<std::uint16_t> registerValue;
    const char* refusal = ""; // a text of the catalogue's context "core"
};

// Checks and scales `text` exactly as cmdSet(index) does with the text of its value field.
CheckedSetting checkSetting(std::int16_t index, std::string_view text);

// Sends cmdSet(index)'s write of a checked register value; whether it went out.
bool sendSettingWrite(Tool& tool, std::int16_t index, std::uint16_t registerValue);

} // namespace kv7000
