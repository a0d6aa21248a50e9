/*
 * Turns a recorded exchange into short texts: what was asked, what the reply says and how it
 * ended. The request bytes are parsed afresh by sensorRequest() when needed, and the exchange's
 * kind or outcome picks the wording and the way the reply is read. Numbers are formatted with
 * integer arithmetic and put into a translated template by fill(). Reply lengths are checked
 * before bytes are indexed, so a short reply gives an empty or more general text. Nothing is kept
 * between calls.
 */
#include "monitor/exchange_text.h"

#include "monitor/exception_meaning.h"
#include "monitor/rtu_framing.h"
#include "monitor/sensor_request.h"
#include "monitor/wording.h"
#include "protocol/reply_layout.h"

#include <algorithm>
#include <chrono>

namespace kv7000 {
namespace {

// A setting register, how its raw value scales (decimals of the shown value) and whether it is
// signed.
struct Setting {
    std::uint16_t address;
    std::string_view name;
    // With 0 the raw value is shown alone and isSigned has no effect.
    int decimals;
    bool isSigned;
};

// Searched by writeMeaning(); an address absent here is shown as a plain register. The names are
// catalogue keys, translated only when a text is built.
constexpr Setting Settings[] = {
    {0x0A01, translatable("core", "量程系数"), 4, false},
    {0x0A02, translatable("core", "水分偏移量"), 2, true},
    {0x0A03, translatable("core", "休眠时间"), 0, false},
    {0x0A04, translatable("core", "醒来时间"), 0, false},
    {0x0A05, translatable("core", "模式设置"), 0, false},
    {0x0A06, translatable("core", "DA输出最小值"), 0, false},
};

// Fills from the right, lowest four bits first, so short values get leading zeros and digits
// beyond the width are cut: 0x0A01 in 4 digits gives 0A01, 0x1234 in 2 gives 34.
std::string hexText(unsigned value, std::size_t digits) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string text(digits, '0');
    for (std::size_t i = digits; i > 0; --i) {
        text[i - 1] = Digits[value & 0xFU];
        value >>= 4;
    }
    return text;
}

// `value` with its last `decimals` digits after the decimal point: 1234, 2 gives 12.34.
std::string decimalText(long long value, int decimals) {
    if (decimals == 0) {
        return std::to_string(value);
    }
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // The sign is taken off before dividing, because a quotient of 0 would lose it: -5 with 2
    // decimals splits into 0 and 5 and must still read -0.05.
    const long long magnitude = value < 0 ? -value : value;
    std::string fraction = std::to_string(magnitude % scale);
    // The remainder has lost its leading zeros: 1205 with 2 decimals leaves 5, which without the
    // padding would read 12.5 instead of 12.05. It is below the scale, so it never has more digits
    // than `decimals`.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return (value < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

// The NoValue checks must come before the scaling, or the marker would be shown as a measurement.
// Registers other than these two are shown raw and unsigned.
std::string registerText(std::size_t address, std::uint16_t raw, const Wording& wording) {
    if (address == MoistureRegister && raw == NoValue) {
        return wording.translate("core", "水分 无数值");
    }
    if (address == VoltageRegister && raw == NoValue) {
        return wording.translate("core", "电压 无数值");
    }
    if (address == MoistureRegister) {
        // Moisture is signed, in hundredths: raw 0xFF85 is -123 and reads -1.23.
        return fill(wording.translate("core", "水分 %1 %"),
                    {decimalText(static_cast<std::int16_t>(raw), 2)});
    }
    if (address == VoltageRegister) {
        // The raw value is in thousandths of a volt; adding 5 rounds to the nearest hundredth:
        // 12345 gives 1235, shown as 12.35. The sum is done in int, so 65535 does not wrap.
        const long long hundredthsOfVolt = (raw + 5) / 10;
        return fill(wording.translate("core", "电压 %1 V"), {decimalText(hundredthsOfVolt, 2)});
    }
    return fill(wording.translate("core", "寄存器%1 = %2"),
                {std::to_string(address), std::to_string(raw)});
}

// The registers of a function 3 frame, as many as both its byte count and its length hold.
std::string registerValues(std::span<const std::uint8_t> frame, std::uint16_t start,
                           const Wording& wording) {
    // Without this check the unsigned subtraction below would wrap to a huge length.
    if (frame.size() < RegisterFrameOverhead) {
        return {};
    }
    const std::size_t carried = frame.size() - RegisterFrameOverhead;
    // A byte count of 14 with only 9 bytes carried gives 4 registers; the odd byte is ignored, and
    // the loop never reads past the data.
    const std::size_t count = std::min<std::size_t>(frame[ByteCountIndex], carried) / 2;
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        if (!text.empty()) {
            text += ", ";
        }
        const std::uint16_t raw = wordAt(frame, FirstRegisterIndex + 2 * k);
        // The reply carries no register addresses, so the numbering rests on the caller's `start`.
        text += registerText(start + k, raw, wording);
    }
    return text;
}

// The raw value appears in each of the three forms; the scaled one is added in brackets only for a
// known setting with decimals.
std::string writeMeaning(const SensorRequest& request, const Wording& wording) {
    const std::string station = std::to_string(request.station);
    const std::string address = hexText(request.address, 4);
    const std::string value = std::to_string(request.value);
    const auto setting =
        std::find_if(std::begin(Settings), std::end(Settings),
                     [&](const Setting& s) { return s.address == request.address; });
    if (setting == std::end(Settings)) {
        return fill(wording.translate("core", "写 站%1 寄存器0x%2 = %3"),
                    {station, address, value});
    }
    const std::string name = wording.translate("core", setting->name);
    if (setting->decimals == 0) {
        return fill(wording.translate("core", "写 站%1 %2 (寄存器0x%3) = %4"),
                    {station, name, address, value});
    }
    // The same 16 bits read differently by setting: 65436 written to a signed one with 2 decimals
    // is -100, shown as -1.00.
    const long long scaled = setting->isSigned
                                 ? static_cast<long long>(static_cast<std::int16_t>(request.value))
                                 : static_cast<long long>(request.value);
    return fill(wording.translate("core", "写 站%1 %2 (寄存器0x%3) = %4 (%5)"),
                {station, name, address, value, decimalText(scaled, setting->decimals)});
}

// The meaning is a catalogue key too, so it is translated before it goes into the translated
// template.
std::string exceptionText(std::uint8_t code, const Wording& wording) {
    return fill(wording.translate("core", "异常 %1: %2"),
                {hexText(code, 2), wording.translate("core", exceptionMeaning(code))});
}

// Rounds to the nearest millisecond instead of cutting off: 30.6 ms gives 31. An exact half goes
// to the even number.
std::string millisecondsText(LineDuration duration) {
    return std::to_string(std::chrono::round<std::chrono::milliseconds>(duration).count());
}

std::string answeredMeaning(const Exchange& exchange, const Wording& wording) {
    const auto& reply = exchange.reply;
    switch (exchange.kind) {
    case ExchangeKind::Read:
        // The start address is known only from the request.
        return registerValues(reply, sensorRequest(exchange.request).address, wording);
    case ExchangeKind::AddressRead:
        if (reply.empty()) {
            return {};
        }
        // The answering station's own address is the first byte of the reply.
        return fill(wording.translate("core", "地址 %1"), {std::to_string(reply[0])});
    case ExchangeKind::Write:
        // The echoed value takes two bytes, so both must be there.
        if (reply.size() < EchoValueIndex + 2) {
            return {};
        }
        return fill(wording.translate("core", "回显 = %1"),
                    {std::to_string(wordAt(reply, EchoValueIndex))});
    case ExchangeKind::AddressChange:
        if (reply.size() <= NewAddressIndex) {
            return {};
        }
        return fill(wording.translate("core", "新地址 %1"),
                    {std::to_string(reply[NewAddressIndex])});
    default:
        return {};
    }
}

} // namespace

std::string requestMeaning(std::span<const std::uint8_t> request, const Wording& wording) {
    const SensorRequest fields = sensorRequest(request);
    const std::string station = std::to_string(fields.station);
    switch (fields.kind) {
    case ExchangeKind::Read:
        // For a read, the request's value field holds the number of registers.
        return fill(wording.translate("core", "读 站%1 寄存器%2 起 %3 个"),
                    {station, std::to_string(fields.address), std::to_string(fields.value)});
    case ExchangeKind::AddressRead:
        return wording.translate("core", "读地址");
    case ExchangeKind::Write:
        return writeMeaning(fields, wording);
    case ExchangeKind::AddressChange:
        // The station the request is sent to is the old address.
        return fill(wording.translate("core", "改地址 %1→%2"),
                    {station, std::to_string(newAddress(fields))});
    default:
        // Below two bytes there is no function code to show, so the length is given instead.
        if (request.size() < 2) {
            return fill(wording.translate("core", "其他请求 (%1 字节)"),
                        {std::to_string(request.size())});
        }
        return fill(wording.translate("core", "其他请求 站%1 功能码 0x%2"),
                    {station, hexText(fields.function, 2)});
    }
}

std::string replyMeaning(const Exchange& exchange, const Wording& wording) {
    switch (exchange.outcome) {
    case Outcome::Answered:
        return answeredMeaning(exchange, wording);
    case Outcome::Exception:
        return exceptionText(exchange.exceptionCode, wording);
    case Outcome::Late:
        // A late reply may be a normal one or an exception; a code other than 0 marks the
        // exception.
        if (exchange.exceptionCode != 0) {
            return exceptionText(exchange.exceptionCode, wording);
        }
        return answeredMeaning(exchange, wording);
    case Outcome::Upload:
        // An upload answers no request that could give a start address, so its registers are
        // numbered from 0.
        return registerValues(exchange.reply, 0, wording);
    default:
        return {};
    }
}

std::string statusText(const Exchange& exchange, const Wording& wording) {
    const auto& reply = exchange.reply;
    const std::string replyBytes = std::to_string(reply.size());
    switch (exchange.outcome) {
    case Outcome::Answered:
        // The round trip is optional; without one the time is left out.
        if (!exchange.roundTrip) {
            return fill(wording.translate("core", "回复 %1 字节"), {replyBytes});
        }
        return fill(wording.translate("core", "回复 %1 字节 · %2 ms"),
                    {replyBytes, millisecondsText(*exchange.roundTrip)});
    case Outcome::Late:
        // A late reply with no round trip recorded shows 0 ms.
        return fill(wording.translate("core", "迟到的回复 %1 字节 · %2 ms"),
                    {replyBytes, millisecondsText(exchange.roundTrip.value_or(LineDuration{}))});
    case Outcome::Exception:
        return exceptionText(exchange.exceptionCode, wording);
    case Outcome::WrongStation:
        if (reply.empty()) {
            return wording.translate("core", "来自他站的回复");
        }
        return fill(wording.translate("core", "来自站 %1 的回复"), {std::to_string(reply[0])});
    case Outcome::BadCrc:
        return wording.translate("core", "CRC 错误");
    case Outcome::CutShort: {
        // The expected length is worked out from the request and the bytes that did arrive, and
        // may be unknown. When known, 9 bytes of 19 read as 9/19.
        const auto expected = replyLength(sensorRequest(exchange.request), reply);
        if (!expected) {
            return fill(wording.translate("core", "回复不完整 (%1 字节)"), {replyBytes});
        }
        return fill(wording.translate("core", "回复不完整 (%1/%2 字节)"),
                    {replyBytes, std::to_string(*expected)});
    }
    case Outcome::NoReply:
        return fill(wording.translate("core", "无回复 (超时 %1 ms)"),
                    {millisecondsText(exchange.replyTimeout)});
    case Outcome::Upload: {
        // An upload without a whole register is named by the bare word, with no dangling
        // separator.
        const std::string values = registerValues(reply, 0, wording);
        if (values.empty()) {
            return wording.translate("core", "上传");
        }
        return fill(wording.translate("core", "上传 · %1"), {values});
    }
    case Outcome::Noise:
        return fill(wording.translate("core", "噪声 %1 字节"), {replyBytes});
    }
    // Every outcome returns above; this serves only a value outside the enumeration.
    return {};
}

// These names are not translated, so files and scripts read the same in every display language.
std::string_view outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Answered:
        return "answered";
    case Outcome::Late:
        return "late";
    case Outcome::Exception:
        return "exception";
    case Outcome::WrongStation:
        return "wrongstation";
    case Outcome::BadCrc:
        return "badcrc";
    case Outcome::CutShort:
        return "cutshort";
    case Outcome::NoReply:
        return "noreply";
    case Outcome::Upload:
        return "upload";
    case Outcome::Noise:
        return "noise";
    }
    return {};
}

// Takes no Wording: the caller gets the catalogue key and translates it where another language is
// shown.
std::string_view outcomeWord(Outcome outcome) {
    switch (outcome) {
    case Outcome::Answered:
        return translatable("core", "已回复");
    case Outcome::Late:
        return translatable("core", "迟到的回复");
    case Outcome::Exception:
        return translatable("core", "异常");
    case Outcome::WrongStation:
        return translatable("core", "站号不符");
    case Outcome::BadCrc:
        return translatable("core", "CRC 错误");
    case Outcome::CutShort:
        return translatable("core", "不完整");
    case Outcome::NoReply:
        return translatable("core", "无回复");
    case Outcome::Upload:
        return translatable("core", "上传");
    case Outcome::Noise:
        return translatable("core", "噪声");
    }
    return {};
}

} // namespace kv7000
