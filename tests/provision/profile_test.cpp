/*
 * Checks profiles in both directions: parseProfile turns text into register values or into one
 * error with its line, and settingText and profileText turn register values back into text. Both
 * directions meet at the set buttons' own check, checkSetting, so a profile accepts and refuses
 * what the operator's fields do. The tables drive parameterised tests, and one exhaustive loop
 * takes all 65536 raw values of each setting through text and back.
 */
#include "handlers/parameter_write.h"
#include "provision/profile.h"

#include <gtest/gtest.h>
#include <string>

namespace kv7000::testing {
namespace {

using Values = std::array<std::optional<std::uint16_t>, ProfileSettingCount>;

// Reduces a profile to its register values so that it can be compared in one step; an empty entry
// is a setting the profile leaves alone.
Values registerValues(const Profile& profile) {
    Values values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (profile.settings[i]) {
            values[i] = profile.settings[i]->registerValue;
        }
    }
    return values;
}

struct GoodProfile {
    const char* name;
    const char* text;
    Values values;
};

// The values stand in the order range coefficient, moisture offset, sleep time, wake time, mode,
// and those left off the end of the braces are empty. The coefficient is scaled by 10000 and the
// offset by 100: an offset of -5 becomes -500, stored as 65536 - 500 = 65036.
const GoodProfile GoodProfiles[] = {
    {"AsInTheManual",
     "# KV7000 profile\nformat = 1\nrange_coefficient = 1.0\nmoisture_offset = 5\n"
     "sleep_time = 10\nwake_time = 10\nmode = 0\n",
     {10000, 500, 10, 10, 0}},
    {"OnlyTheFormatTouchesNothing", "format = 1", {}},
    {"SettingsLeftOut", "format=1\nsleep_time=60\n", {std::nullopt, std::nullopt, 60}},
    {"FormatLastCommentsAndBlanks",
     "\n  # a bench of twenty\n\nmode = 1   # uploads\n\t\nformat = 1 # first version\n",
     {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1}},
    {"WindowsLineEnds",
     "format = 1\r\nwake_time = 3\r\n",
     {std::nullopt, std::nullopt, std::nullopt, 3}},
    {"NoNewlineAtTheEnd", "format = 1\nrange_coefficient = 6", {60000}},
    // As the set buttons take them: halves to even, negatives in two's complement.
    {"ScaledAsTheSetButtons",
     "format = 1\nrange_coefficient = 0.2\nmoisture_offset = -5\nsleep_time = 2.5\n"
     "wake_time = 3.5\nmode = 65535\n",
     {2000, 65036, 2, 4, 65535}},
    {"NumbersAsTheOperatorTypesThem",
     "format = 1\nrange_coefficient = .5\nmoisture_offset = +1e1\nsleep_time = 65000\n",
     {5000, 1000, 65000}},
};

class ProfileParses : public ::testing::TestWithParam<GoodProfile> {};

TEST_P(ProfileParses, IntoTheSetButtonsRegisterValues) {
    const auto parsed = parseProfile(GetParam().text);
    // The streamed std::get runs only when the assertion fails; on a parsed profile it would
    // throw.
    ASSERT_TRUE(std::holds_alternative<Profile>(parsed))
        << std::get<ProfileError>(parsed).line << ": " << std::get<ProfileError>(parsed).message;
    EXPECT_EQ(registerValues(std::get<Profile>(parsed)), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileParses, ::testing::ValuesIn(GoodProfiles),
                         [](const auto& row) { return std::string(row.param.name); });

struct BadProfile {
    const char* name;
    // A std::string rather than a pointer, because the binary case holds zero bytes, at which a C
    // string would end. Its length of 9 is therefore given by hand.
    std::string text;
    // Counted from 1; 0 marks a fault of the file as a whole, such as a missing format or too many
    // bytes.
    int line;
    std::string message;
};

const std::string NotANumber = "你输入的值有误，请输入0-9的数据，不能含字母！";
const std::string NoRegisterForm = "你输入的值有误，换算后超出0到65535的范围!";

const BadProfile BadProfiles[] = {
    {"NoFormat", "sleep_time = 10\n", 0, "缺少 format = 1"},
    {"EmptyFile", "", 0, "缺少 format = 1"},
    {"LaterFormat", "format = 2\n", 1, "不支持格式 2 (本工具读取格式 1)"},
    {"FormatNotWhole", "format = 1.0\n", 1, "不支持格式 1.0 (本工具读取格式 1)"},
    {"FormatTwice", "format = 1\nformat = 1\n", 2, "format 重复 (第 1 行已有)"},
    {"UnknownKey", "format = 1\n# ok\nsleep = 10\n", 3, "未知的键 sleep"},
    {"DaOutputIsNoProfileSetting", "format = 1\nda_output_minimum = 750\n", 2,
     "未知的键 da_output_minimum"},
    {"KeysAreExact", "format = 1\nMode = 1\n", 2, "未知的键 Mode"},
    {"RepeatedKey", "format = 1\nmode = 0\nwake_time = 3\nmode = 1\n", 4,
     "mode 重复 (第 2 行已有)"},
    {"NotKeyValue", "format = 1\nsleep_time 10\n", 2, "不是 键 = 值 的格式"},
    {"EmptyKey", "format = 1\n = 10\n", 2, "未知的键 "},
    {"BinaryFile",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0",
                 9) +
         "\n",
     1, "不是 键 = 值 的格式"},
    {"EmptyValue", "format = 1\nsleep_time =\n", 2, "sleep_time: " + NotANumber},
    {"Letters", "format = 1\nwake_time = ten\n", 2, "wake_time: " + NotANumber},
    {"HexIsNoNumber", "format = 1\nmode = 0x1\n", 2, "mode: " + NotANumber},
    {"RangeAbove6", "format = 1\nrange_coefficient = 6.1\n", 2,
     "range_coefficient: 你输入的值有误，正确的值范围为0到6!"},
    {"OffsetAbove10", "format = 1\nmoisture_offset = 10.5\n", 2,
     "moisture_offset: 你输入的值有误，正确的值范围为0到10!"},
    {"SleepAbove65000", "format = 1\nsleep_time = 65001\n", 2,
     "sleep_time: 你输入的值有误，正确的值范围为0到65000!"},
    {"SleepNegative", "format = 1\nsleep_time = -1\n", 2,
     "sleep_time: 你输入的值有误，正确的值范围为0到65000!"},
    {"WakeZero", "format = 1\nwake_time = 0.99\n", 2,
     "wake_time: 你输入的值有误，正确的值范围为1到65000!"},
    {"ModeWithoutRegisterForm", "format = 1\nmode = 65536\n", 2, "mode: " + NoRegisterForm},
    {"FirstFaultWins", "mode = x\nformat = 3\n", 1, "mode: " + NotANumber},
    {"TooLarge", "format = 1\n" + std::string(MaxProfileBytes, '#'), 0,
     "配置方案文件过大 (最多 65536 字节)"},
};

class ProfileRefused : public ::testing::TestWithParam<BadProfile> {};

TEST_P(ProfileRefused, WithItsLineAndTheFieldsOwnMessage) {
    const auto parsed = parseProfile(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<ProfileError>(parsed));
    const auto& error = std::get<ProfileError>(parsed);
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileRefused, ::testing::ValuesIn(BadProfiles),
                         [](const auto& row) { return std::string(row.param.name); });

// Every value a sensor can report is saved as the text its set button turns back into that very
// value, or is one the button refuses (a sleep time above 65000, a wake time of 0 or above 65000).
TEST(ProfileSettingText, EveryRegisterValueWritesBackOrIsRefusedByItsButton) {
    // A range coefficient below 0.2 (raw below 2000, and the negative forms) is refused too.
    const std::array<std::size_t, ProfileSettingCount> expectedRefused{7535, 0, 535, 536, 0};
    // The expected counts follow from the limits. Coefficient: 0 to 1999 and 60001 to 65535, so
    // 2000 + 5535 = 7535. Sleep time: 65001 to 65535, so 535; wake time adds 0, so 536. No offset
    // may be refused, although a typed 10.5 is, so raw 1050 has to be written as some other text
    // that leads to the same register value.
    for (std::size_t setting = 0; setting < ProfileSettingCount; ++setting) {
        std::size_t refused = 0;
        // Wider than the register, since a 16-bit counter would wrap at 0xFFFF and the loop would
        // not end.
        for (std::uint32_t raw = 0; raw <= 0xFFFF; ++raw) {
            const auto value = static_cast<std::uint16_t>(raw);
            const std::string text = settingText(setting, value);
            const auto checked = checkSetting(ProfileSettings[setting].button, text);
            if (!checked.registerValue) {
                // Refusals are counted rather than skipped silently, so a button that began to
                // refuse more values would fail the total below.
                ++refused;
                continue;
            }
            ASSERT_EQ(*checked.registerValue, value)
                << ProfileSettings[setting].key << " " << raw << " as " << text;
        }
        EXPECT_EQ(refused, expectedRefused[setting]) << ProfileSettings[setting].key;
    }
}

// The coefficient keeps a decimal even when whole, "1.0", while a whole offset is written without
// one, "5".
TEST(ProfileSettingText, ReadsAsTheOperatorTypes) {
    EXPECT_EQ(settingText(0, 10000), "1.0");
    EXPECT_EQ(settingText(0, 12345), "1.2345");
    EXPECT_EQ(settingText(0, 65535), "6.5535");
    EXPECT_EQ(settingText(1, 500), "5");
    EXPECT_EQ(settingText(1, 550), "5.5");
    EXPECT_EQ(settingText(1, 65036), "-5");
    EXPECT_EQ(settingText(2, 65000), "65000");
    EXPECT_EQ(settingText(4, 65535), "65535");
}

// A wake time of 0 is below the button's minimum of 1, so it is saved as a comment with the
// reason, and the value is still there to read.
TEST(ProfileSaving, WritesWhatTheSensorKeepsAndCommentsWhatNoButtonCanWrite) {
    const std::string text = profileText({12000, 65036, 60, 0, 1});
    EXPECT_EQ(text, "# KV7000 profile\nformat = 1\nrange_coefficient = 1.2\nmoisture_offset = -5\n"
                    "sleep_time = 60\n# wake_time = 0: 传感器的值不能用设置按钮写入 "
                    "(你输入的值有误，正确的值范围为1到65000!)\nmode = 1\n");
    // Read back, the commented line counts as absent: applying this saved profile leaves the wake
    // time alone.
    const auto parsed = parseProfile(text);
    ASSERT_TRUE(std::holds_alternative<Profile>(parsed));
    EXPECT_EQ(registerValues(std::get<Profile>(parsed)),
              (Values{12000, 65036, 60, std::nullopt, 1}));
}

} // namespace
} // namespace kv7000::testing
