#include "handlers/parameter_write.h"

#include "form/tool.h"
#include "handlers/send_request.h"
#include "input/operator_numbers.h"
#include "monitor/wording.h"
#include "protocol/request_frame.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace kv7000 {
namespace {

constexpr const char* NotANumber =
    translatable("core", "你输入的值有误，请输入0-9的数据，不能含字母！");
constexpr const char* NoRegisterForm =
    translatable("core", "你输入的值有误，换算后超出0到65535的范围!");

constexpr float NoBound = std::numeric_limits<float>::infinity();

// One settings register: the accepted range of the typed value, the message that rejects a
// value outside it (none where every value is accepted), and the factor to the register's units;
// a value below the range may have a message of its own.
struct Setting {
    float lowest;
    float highest;
    const char* rangeMessage;
    float scale;
    const char* belowMessage = nullptr;
};

// By the index of the set button; the button writes the value field two rows further down.
constexpr std::array<Setting, SettingButtons> Settings{{
    // range coefficient: below 0.2 every reading of the sensor would be (close to) 0, refused with
    // the field's own hint
    {0.2F, 6.0F, translatable("core", "你输入的值有误，正确的值范围为0到6!"), 10000.0F,
     translatable("core", "值范围为：0.2到6.0，默认值1.0")},
    // moisture offset
    {-NoBound, 10.0F, translatable("core", "你输入的值有误，正确的值范围为0到10!"), 100.0F},
    // sleep time
    {0.0F, 65000.0F, translatable("core", "你输入的值有误，正确的值范围为0到65000!"), 1.0F},
    // wake time
    {1.0F, 65000.0F, translatable("core", "你输入的值有误，正确的值范围为1到65000!"), 1.0F},
    // mode
    {-NoBound, NoBound, "", 1.0F},
    // D/A output minimum
    {-NoBound, NoBound, "", 1.0F},
}};
constexpr std::size_t FirstSettingField = 2; // txtValue(0) and (1) are measured values

// Negative values travel in 16-bit two's-complement form.
constexpr float WrapOffset = 65536.0F;
constexpr double HighestRegisterValue = 65535.0;

constexpr std::int16_t WriteReplyLength = 6;

// The register form of a checked value: scaled, wrapped when negative, rounded half to even.
// Every step is kept as a 32-bit float (an offset of 9.995 is sent as 1000, not 999). A value
// with no 16-bit form (after the wrap, a rounded result below 0 or above 65535) gives nothing.
std::optional<std::uint16_t> registerForm(float value, float scale) {
    float working = value * scale;
    if (working < 0.0F) {
        working += WrapOffset;
    }
    const double rounded = numbers::roundHalfEven(working);
    if (!(rounded >= 0.0 && rounded <= HighestRegisterValue)) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(rounded);
}

} // namespace

CheckedSetting checkSetting(std::int16_t index, std::string_view text) {
    // Only cmdSet(0) to cmdSet(5) exist.
    if (index < 0 || static_cast<std::size_t>(index) >= Settings.size()) {
        return {std::nullopt, NotANumber};
    }
    const Setting& setting = Settings[static_cast<std::size_t>(index)];
    const auto typed = numbers::parse(text);
    if (!typed) {
        return {std::nullopt, NotANumber};
    }
    const auto value = numbers::toFloat32(*typed);
    if (!value) {
        return {std::nullopt, NoRegisterForm};
    }
    if (*value < setting.lowest && setting.belowMessage != nullptr) {
        return {std::nullopt, setting.belowMessage};
    }
    if (*value < setting.lowest || *value > setting.highest) {
        return {std::nullopt, setting.rangeMessage};
    }
    const auto registerValue = registerForm(*value, setting.scale);
    if (!registerValue) {
        return {std::nullopt, NoRegisterForm};
    }
    return {registerValue, ""};
}

bool sendSettingWrite(Tool& tool, std::int16_t index, std::uint16_t registerValue) {
    return sendRequest(tool, parameterWriteRequest(index, registerValue),
                       {.cmdKind = cmd_kind::AddressReadOrWrite,
                        .replyLength = WriteReplyLength,
                        .receiveThreshold = WriteReplyLength});
}

void cmdSet_Click(Tool& tool, std::int16_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Settings.size()) {
        return;
    }
    const auto& field = tool.window.txtValue[static_cast<std::size_t>(index) + FirstSettingField];
    const CheckedSetting checked = checkSetting(index, field.text);
    if (!checked.registerValue) {
        tool.MsgBox(checked.refusal);
        return;
    }
    sendSettingWrite(tool, index, *checked.registerValue);
}

} // namespace kv7000
