#pragma once

#include "monitor/wording.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kv7000 {

// A profile: the settings a batch of sensors gets, as a text file a person reads and edits.
//
//   # KV7000 profile
//   format = 1
//   range_coefficient = 1.0
//   sleep_time = 10
//
// One `key = value` a line; `#` starts a comment, to the end of the line; blank lines are skipped.
// `format` is required. Each setting is optional: one left out is not touched. A value is written
// as the operator types it into the setting's field and is checked and scaled exactly as that
// field's set button does.

// The settings a profile holds, in the order of their registers 2 to 6.
inline constexpr std::size_t ProfileSettingCount = 5;
inline constexpr int ProfileFormat = 1;
// No profile comes near this; a bigger file is something else and is refused unread.
inline constexpr std::size_t MaxProfileBytes = std::size_t{64} * 1024;

struct ProfileSetting {
    const char* key;      // in the file: range_coefficient
    std::int16_t button;  // the set button cmdSet(button) that writes it
    const char* name;     // in words, a text of the catalogue's context "core": 量程系数
    int decimals;         // the register holds the value times 10^decimals
    int shownDecimals;    // at least this many decimals when a value is written out
    std::uint16_t readAt; // the register that reports what the sensor keeps
};

extern const std::array<ProfileSetting, ProfileSettingCount> ProfileSettings;

// The register values of the five settings, as registers 2 to 6 report them.
using SettingRegisters = std::array<std::uint16_t, ProfileSettingCount>;

// One setting of a profile: the text as written and the register value it gives.
struct ProfileValue {
    std::string text;
    std::uint16_t registerValue = 0;
};

struct Profile {
    std::array<std::optional<ProfileValue>, ProfileSettingCount> settings;
};

// Why a profile is refused: the line (0 when the whole file is at fault) and the reason in words.
struct ProfileError {
    int line = 0;
    std::string message;
};

std::variant<Profile, ProfileError> parseProfile(std::string_view text,
                                                 const Wording& wording = chineseWording());

// A register value as the operator would type it: 10000 gives 1.0 for the range coefficient, a
// negative value's two's-complement form its negative (65036 gives -5 for the moisture offset).
std::string settingText(std::size_t setting, std::uint16_t registerValue);

// The settings a sensor reports as a profile. A value its set button cannot write (a wake time of
// 0) is left out as a comment that says why.
std::string profileText(const SettingRegisters& registers,
                        const Wording& wording = chineseWording());

} // namespace kv7000
