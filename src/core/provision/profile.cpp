/*
 * Converts between a sensor's setting registers and the text of a profile. In both directions
 * checkSetting decides which register value a text gives: parseProfile stores that value, and
 * settingText looks for a text that leads back to the register it came from. The table
 * ProfileSettings ties keys, buttons and scaling together, and its row number is the index into
 * registers and profile settings alike. Parsing stops at the first error.
 */
#include "provision/profile.h"

#include "handlers/parameter_write.h"

#include <cstdlib>
#include <vector>

namespace kv7000 {

// Rows must stay in register order, since registers[i] and settings[i] are matched to row i by
// position alone.
const std::array<ProfileSetting, ProfileSettingCount> ProfileSettings{{
    {"range_coefficient", 0, translatable("core", "量程系数"), 4, 1, 2},
    {"moisture_offset", 1, translatable("core", "水分偏移量"), 2, 0, 3},
    {"sleep_time", 2, translatable("core", "休眠时间"), 0, 0, 4},
    {"wake_time", 3, translatable("core", "醒来时间"), 0, 0, 5},
    {"mode", 4, translatable("core", "模式设置"), 0, 0, 6},
}};

namespace {

constexpr std::string_view FormatKey = "format";
// Negative values travel in 16-bit two's-complement form.
constexpr std::int32_t WrapOffset = 65536;

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<std::size_t> settingOf(std::string_view key) {
    for (std::size_t i = 0; i < ProfileSettings.size(); ++i) {
        if (key == ProfileSettings[i].key) {
            return i;
        }
    }
    return std::nullopt;
}

// `value` with its last `decimals` digits after the point, trailing zeros of the fraction left
// out down to `shown` digits: 10000, 4, 1 gives 1.0.
std::string fixedPoint(std::int32_t value, int decimals, int shown) {
    std::int32_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    const std::int32_t magnitude = std::abs(value);
    std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / scale);
    if (decimals == 0) {
        return text;
    }
    std::string fraction = std::to_string(magnitude % scale);
    // The remainder has lost its leading zeros and gets them back here: 5 with 2 decimals leaves
    // 5, padded to 05, giving 0.05.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (fraction.size() > static_cast<std::size_t>(shown) && fraction.back() == '0') {
        fraction.pop_back();
    }
    return fraction.empty() ? text : text + "." + fraction;
}

bool writesBack(std::size_t setting, const std::string& text, std::uint16_t registerValue) {
    // A refused text has no register value, and an empty optional equals no number, so a refusal
    // counts as not writing back.
    const auto checked = checkSetting(ProfileSettings[setting].button, text);
    return checked.registerValue == registerValue;
}

ProfileError errorAt(int line, const Wording& wording, const char* pattern,
                     std::initializer_list<std::string_view> arguments) {
    // Translated before filling, so that the bare pattern is what gets looked up; arguments go in
    // as they are, and a caller translates those that need it.
    return {line, fill(wording.translate("core", pattern), arguments)};
}

} // namespace

std::string settingText(std::size_t setting, std::uint16_t registerValue) {
    const ProfileSetting& info = ProfileSettings[setting];
    // The unsigned reading is tried first. For the moisture offset 65036 it is 650.36; then 65036
    // - 65536 = -500 gives -5. When neither writes back, the unsigned text is returned.
    std::string positive = fixedPoint(registerValue, info.decimals, info.shownDecimals);
    if (writesBack(setting, positive, registerValue)) {
        return positive;
    }
    const std::string negative =
        fixedPoint(std::int32_t{registerValue} - WrapOffset, info.decimals, info.shownDecimals);
    return writesBack(setting, negative, registerValue) ? negative : positive;
}

std::string profileText(const SettingRegisters& registers, const Wording& wording) {
    std::string text = "# KV7000 profile\nformat = 1\n";
    for (std::size_t i = 0; i < ProfileSettings.size(); ++i) {
        const std::string value = settingText(i, registers[i]);
        // settingText may return a text that does not write back, so it is checked again; such a
        // setting becomes a # line, which parseProfile skips and so leaves unset.
        const auto checked = checkSetting(ProfileSettings[i].button, value);
        if (checked.registerValue == registers[i]) {
            text += std::string(ProfileSettings[i].key) + " = " + value + "\n";
            continue;
        }
        text += "# " + std::string(ProfileSettings[i].key) + " = " + value + ": " +
                fill(wording.translate("core", "传感器的值不能用设置按钮写入 (%1)"),
                     {wording.translate("core", checked.refusal)}) +
                "\n";
    }
    return text;
}

std::variant<Profile, ProfileError> parseProfile(std::string_view text, const Wording& wording) {
    if (text.size() > MaxProfileBytes) {
        return errorAt(0, wording, translatable("core", "配置方案文件过大 (最多 %1 字节)"),
                       {std::to_string(MaxProfileBytes)});
    }
    Profile profile;
    std::optional<int> formatLine;
    // The line where each setting was seen; lines count from 1, so 0 means not yet.
    std::array<int, ProfileSettingCount> seenAt{};
    int number = 0;
    while (!text.empty() || number == 0) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The comment is cut off before trimming, so that blanks ahead of the # go too; trimming
        // also drops the carriage return of a CRLF line end.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            return errorAt(number, wording, translatable("core", "不是 键 = 值 的格式"), {});
        }
        const auto key = trim(line.substr(0, equals));
        const auto value = trim(line.substr(equals + 1));
        if (key == FormatKey) {
            if (formatLine) {
                return errorAt(number, wording, translatable("core", "%1 重复 (第 %2 行已有)"),
                               {key, std::to_string(*formatLine)});
            }
            // Compared as text, so 01 is refused as well as 2.
            if (value != std::to_string(ProfileFormat)) {
                return errorAt(number, wording,
                               translatable("core", "不支持格式 %1 (本工具读取格式 1)"), {value});
            }
            formatLine = number;
            continue;
        }
        const auto setting = settingOf(key);
        if (!setting) {
            return errorAt(number, wording, translatable("core", "未知的键 %1"), {key});
        }
        if (seenAt[*setting] != 0) {
            return errorAt(number, wording, translatable("core", "%1 重复 (第 %2 行已有)"),
                           {key, std::to_string(seenAt[*setting])});
        }
        seenAt[*setting] = number;
        const auto checked = checkSetting(ProfileSettings[*setting].button, value);
        if (!checked.registerValue) {
            return errorAt(number, wording, translatable("core", "%1: %2"),
                           {key, wording.translate("core", checked.refusal)});
        }
        // value is a view into the caller's text, so the profile takes its own copy.
        profile.settings[*setting] = ProfileValue{std::string(value), *checked.registerValue};
    }
    // The format line may stand anywhere, so its absence shows only after the last line, and a bad
    // line before that is reported instead.
    if (!formatLine) {
        return errorAt(0, wording, translatable("core", "缺少 format = 1"), {});
    }
    return profile;
}

} // namespace kv7000
