#include "handlers/reading.h"

#include "form/tool.h"
#include "input/operator_numbers.h"
#include "monitor/reply_timeout.h"
#include "monitor/wording.h"
#include "protocol/hex_text.h"
#include "protocol/request_frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kv7000 {
namespace {

constexpr int FewestRegisters = 1;
constexpr int MostRegisters = 8;
// Station 0 is the broadcast, which no sensor answers; 250 is the service address.
constexpr double LowestStation = 1;
constexpr double HighestStation = 250;
// Function codes with the exception flag clear.
constexpr double LowestFunction = 1;
constexpr double HighestFunction = 127;
// Station, function code and byte count, then the CRC after the register bytes.
constexpr int ReplyFraming = 5;
// The shortest frame a sensor uploads by itself: one register.
constexpr int ListenThreshold = 7;
constexpr int ShortestInterval = 50;
constexpr int LongestInterval = 60000;
// Above this the poll counter starts again from 0.
constexpr std::int64_t PollCounterWrap = 65535;
// Counters beyond this are no longer exact as numbers; no run ever gets there.
constexpr std::int64_t CounterLimit = std::int64_t{1} << 52;

// A counter caption read back as a whole number; a caption that is not a number counts as 0.
std::int64_t counterValue(const Label& label) {
    const auto value = numbers::parse(label.caption);
    if (!value) {
        return 0;
    }
    const double whole = numbers::roundDown(*value);
    if (whole > static_cast<double>(CounterLimit)) {
        return CounterLimit;
    }
    if (whole < -static_cast<double>(CounterLimit)) {
        return -CounterLimit;
    }
    return static_cast<std::int64_t>(whole);
}

void setCounters(Tool& tool, std::int32_t count) {
    tool.window.lblCounter.caption = std::to_string(count);
    tool.window.lblErrCounter.caption = std::to_string(count);
    tool.state.RecvCount = count;
}

// A Modbus field's value; the caller has checked that the text is a number.
double fieldValue(const TextField& field) {
    return numbers::parse(field.text).value_or(0.0);
}

// The byte a rounded field value fills; a value that does not fit leaves the byte at 0x00 (only
// the start address can be such a value once the fields are checked).
std::uint8_t byteOrZero(double roundedValue) {
    return numbers::toByte(roundedValue).value_or(0x00);
}

// Whether the text is a number whose rounded value lies in lowest to highest.
bool isNumberIn(const std::string& text, double (*round)(double), double lowest, double highest) {
    const auto value = numbers::parse(text);
    return value && round(*value) >= lowest && round(*value) <= highest;
}

// The first Modbus field that cannot be sent, as its message: a text that is not a number, or a
// station or function code that does not fit its byte of the request.
std::optional<std::string> fieldFormatMessage(const WindowModel& window) {
    if (!isNumberIn(window.txtStationID.text, numbers::roundDown, LowestStation, HighestStation)) {
        return translatable("core", "你输入的设备地址格式有误!");
    }
    if (!isNumberIn(window.txtFunID.text, numbers::roundHalfEven, LowestFunction,
                    HighestFunction)) {
        return translatable("core", "你输入的功能码格式有误!");
    }
    if (!numbers::IsNumber(window.txtDataLength.text)) {
        return translatable("core", "你输入的数据长度格式有误!");
    }
    if (!numbers::IsNumber(window.txtStartID.text)) {
        return translatable("core", "你输入的起始地址格式有误!");
    }
    return std::nullopt;
}

// Who started a single read.
enum class ReadStart { Click, Tick };

// Ends a read that an input check refused with its message. A tick's refusal first stops the
// cyclic reading, as the stop button does: else the box would come back right after each OK at
// every tick and the operator could never reach the stop button.
void refuse(Tool& tool, ReadStart start, std::string message) {
    if (start == ReadStart::Tick) {
        cmdStopOnce_Click(tool);
    }
    tool.MsgBox(std::move(message));
}

// The single read, the same routine for the operator's click and the timer's tick.
void singleRead(Tool& tool, ReadStart start) {
    auto& window = tool.window;
    auto& state = tool.state;
    auto& port = tool.MSComm1;

    state.CmdText.clear();
    if (auto message = fieldFormatMessage(window)) {
        refuse(tool, start, std::move(*message));
        return;
    }
    const double count = numbers::roundDown(fieldValue(window.txtDataLength));
    if (count < FewestRegisters || count > MostRegisters) {
        refuse(tool, start, translatable("core", "你输入的数据长度格式有误,正确的值应该为1-8!"));
        return;
    }
    window.txtState.text.clear();
    const std::int64_t polls = counterValue(window.lblCounter) + 1;
    window.lblCounter.caption = std::to_string(polls);

    // From here a step that fails is passed over and the read goes on.
    if (!port.PortOpen()) {
        tool.MsgBox(translatable("core", "打开串口出错，请确定串口是否已被占用"));
        window.indicator.raise(IndicatorImage::imgNotConnected);
        state.CommReady = false;
        return;
    }
    RequestFrame request = registerReadRequest(
        byteOrZero(numbers::roundDown(fieldValue(window.txtStationID))),
        byteOrZero(numbers::roundHalfEven(fieldValue(window.txtFunID))),
        byteOrZero(numbers::roundDown(fieldValue(window.txtStartID))), byteOrZero(count));
    const std::uint16_t crc = closeFrame(request);
    const auto replyLength =
        static_cast<std::int16_t>(2 * request[frame_index::ValueLow] + ReplyFraming);
    // The operator's read waits while another request is on the wire; the timer's never does.
    if (start == ReadStart::Click && tool.holdRequest(SentRequest{{request.begin(), request.end()},
                                                                  cmd_kind::RegisterRead,
                                                                  replyLength,
                                                                  replyLength,
                                                                  readFrameText(request)})) {
        return;
    }
    window.indicator.raise(IndicatorImage::ImgYellow);
    port.setInBufferCount(0);
    port.setInputLen(0);
    port.setInputMode(1);
    port.setRThreshold(0);
    state.keepCrc(crc);

    state.ReplyLength = replyLength;
    port.setRThreshold(state.ReplyLength);
    state.CmdKind = cmd_kind::RegisterRead;
    state.pendingRequest.assign(request.begin(), request.end());
    state.readReplyDue.reset();
    const bool sent = port.Output(request);
    if (sent) {
        state.readReplyDue =
            tool.clock() + replyTimeout(request, state.CommRate, DefaultTurnaroundMargin);
    }
    state.CmdText = readFrameText(request);
    window.txtCommand.text = state.CmdText;
    if (sent && start == ReadStart::Click) {
        tool.requestSent(SentRequest{{request.begin(), request.end()},
                                     state.CmdKind,
                                     state.ReplyLength,
                                     state.ReplyLength,
                                     state.CmdText});
    }
}

} // namespace

void comDoOnce_Click(Tool& tool) {
    singleRead(tool, ReadStart::Click);
}

void cmdOneM_Click(Tool& tool) {
    // The counters start again even when the interval is refused.
    setCounters(tool, 1);
    const auto interval = numbers::parse(tool.window.txtTimerSet.text);
    if (!interval) {
        tool.MsgBox(
            translatable("core", "你输入的定时时长格式有误，应该为数字，值范围为100-60000!"));
        return;
    }
    const double whole = numbers::roundDown(*interval);
    if (whole > LongestInterval || whole < ShortestInterval) {
        tool.MsgBox(
            translatable("core", "你输入的定时时长格式有误，应该为数字，值范围为50-60000!"));
        return;
    }
    tool.state.CommReady = true;
    tool.window.Timer2.interval = static_cast<int>(numbers::roundHalfEven(*interval));
    tool.window.Timer2.enabled = true;
}

void Timer2_Timer(Tool& tool) {
    // The next read would empty the receive buffer first and cut off a reply still coming in (at
    // 2400 baud a reply of seven registers takes longer than the shortest interval): the tick
    // leaves it alone, and the next tick goes on.
    const auto& due = tool.state.readReplyDue;
    if (due && tool.clock() < *due) {
        return;
    }
    auto& window = tool.window;
    if (!numbers::IsNumber(window.txtDataLength.text)) {
        window.txtDataLength.text = "1";
    }
    if (counterValue(window.lblCounter) > PollCounterWrap) {
        window.lblCounter.caption = "0";
    }
    if (tool.state.CommReady) {
        singleRead(tool, ReadStart::Tick);
    }
}

void cmdStopOnce_Click(Tool& tool) {
    tool.window.Timer2.enabled = false;
}

void Command2_Click(Tool& tool) {
    auto& port = tool.MSComm1;
    port.setInBufferCount(0);
    port.setInputLen(0);
    port.setInputMode(1);
    tool.window.indicator.raise(IndicatorImage::ImgYellow);
    port.setInBufferCount(0);
    port.setInputLen(0);
    port.setRThreshold(ListenThreshold);
    tool.state.CmdKind = cmd_kind::RegisterRead;
    tool.state.pendingRequest.clear();
    tool.state.readReplyDue.reset();
    setCounters(tool, 0);
}

} // namespace kv7000
