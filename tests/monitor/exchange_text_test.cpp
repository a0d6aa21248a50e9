/*
 * Pins the exact wording given to traffic on the line: what a request asks, what a reply tells,
 * and the short status of a whole exchange. Each of these has a table of cases that feeds one
 * parameterised test, which compares the complete string. Requests go in as bare bytes, while
 * replies and statuses need an Exchange, built by ended() and completed by exceptionExchange() or
 * withTimes() where an outcome needs more fields. A closing test covers the names and words of the
 * outcomes themselves.
 */
#include "line_bytes.h"
#include "monitor/exchange_text.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;
using testing::frame;
using testing::hex;

struct RequestCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits or underscores.
    const char* name;
    // Built with frame() where the CRC is to be computed, with hex() where the bytes must stay
    // exactly as written, as in the one-byte request.
    testing::Bytes request;
    const char* meaning;
};

// The leading colons are needed: inside kv7000 a plain testing means kv7000::testing, the
// namespace of the byte helpers, and not GoogleTest's.
class RequestMeaning : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestMeaning, SaysWhatTheRequestAsks) {
    EXPECT_EQ(requestMeaning(GetParam().request), GetParam().meaning);
}

// The setting rows show the raw register value and, for two registers, the scaled one in brackets.
// The range coefficient is unsigned with four decimals: EA 60 is 60000, so 6.0000 and not a
// negative number. The moisture offset is signed with two decimals: FF 9C is printed raw as 65436
// but scaled as -100 / 100 = -1.00. A write to 0x0B00 and a read by station FA have wordings of
// their own.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestMeaning,
    ::testing::Values(
        RequestCase{"Read", hex("01 03 00 00 00 07 04 08 00"), "读 站1 寄存器0 起 7 个"},
        RequestCase{"ReadFromRegister300", frame("02 03 01 2C 00 02"), "读 站2 寄存器300 起 2 个"},
        RequestCase{"RangeCoefficient", frame("FA 06 0A 01 2E E0"),
                    "写 站250 量程系数 (寄存器0x0A01) = 12000 (1.2000)"},
        RequestCase{"RangeCoefficientAboveSignedRange", frame("FA 06 0A 01 EA 60"),
                    "写 站250 量程系数 (寄存器0x0A01) = 60000 (6.0000)"},
        RequestCase{"MoistureOffset", frame("FA 06 0A 02 01 F4"),
                    "写 站250 水分偏移量 (寄存器0x0A02) = 500 (5.00)"},
        RequestCase{"NegativeMoistureOffset", frame("FA 06 0A 02 FF 9C"),
                    "写 站250 水分偏移量 (寄存器0x0A02) = 65436 (-1.00)"},
        RequestCase{"SleepTime", hex("FA 06 0A 03 00 0A EF 9E"),
                    "写 站250 休眠时间 (寄存器0x0A03) = 10"},
        RequestCase{"WakeTime", frame("FA 06 0A 04 00 0A"),
                    "写 站250 醒来时间 (寄存器0x0A04) = 10"},
        RequestCase{"Mode", frame("FA 06 0A 05 00 01"), "写 站250 模式设置 (寄存器0x0A05) = 1"},
        RequestCase{"DaOutputMinimum", frame("FA 06 0A 06 02 EE"),
                    "写 站250 DA输出最小值 (寄存器0x0A06) = 750"},
        RequestCase{"OtherRegisterWrite", frame("01 06 01 00 00 05"), "写 站1 寄存器0x0100 = 5"},
        RequestCase{"AddressChange", frame("01 06 0B 00 00 11"), "改地址 1→17"},
        RequestCase{"AddressRead", hex("FA 03 00 00 00 01 91 81"), "读地址"},
        RequestCase{"OtherFunction", frame("01 10 00 00 00 01 02 00 05"),
                    "其他请求 站1 功能码 0x10"},
        RequestCase{"SingleByte", hex("01"), "其他请求 (1 字节)"}),
    [](const auto& row) { return std::string(row.param.name); });

// Fills in what every case needs and leaves the exception code and the times at their defaults.
// The outcome is taken as given and not worked out from the bytes, so a row has to pair bytes and
// outcome sensibly itself.
Exchange ended(ExchangeKind kind, testing::Bytes request, testing::Bytes reply, Outcome outcome) {
    Exchange exchange;
    exchange.kind = kind;
    exchange.request = std::move(request);
    exchange.reply = std::move(reply);
    exchange.outcome = outcome;
    return exchange;
}

struct ReplyCase {
    const char* name;
    Exchange exchange;
    const char* meaning;
};

// The reply carries code 02 whatever code is passed in. The row with 0x0C therefore also shows
// that the text follows the exceptionCode field and not the reply's third byte.
Exchange exceptionExchange(std::uint8_t code) {
    Exchange exchange = ended(ExchangeKind::Read, hex("01 03 00 00 00 07 04 08 00"),
                              frame("01 83 02"), Outcome::Exception);
    exchange.exceptionCode = code;
    return exchange;
}

class ReplyMeaning : public ::testing::TestWithParam<ReplyCase> {};

// An empty meaning is a valid expectation: a reply with a bad CRC must yield no text at all, even
// though its bytes could be read as a register value.
TEST_P(ReplyMeaning, SaysWhatTheReplyTells) {
    EXPECT_EQ(replyMeaning(GetParam().exchange), GetParam().meaning);
}

// Register 0 is signed moisture in hundredths and register 1 voltage in thousandths shown with two
// decimals: 04 D2 is 1234, so 12.34 %, and 0C E9 is 3305, so 3.305 rounds to 3.31 V. FF FF means
// no value in either, while FF FE is still the number -0.02. Numbering starts at the request's
// first register, or at 0 for an upload, which has no request. Where the byte count promises 14
// bytes and only two precede the CRC, one value is told and the CRC is not taken for another.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyMeaning,
    ::testing::Values(
        ReplyCase{"MoistureAndVoltage",
                  ended(ExchangeKind::Read, frame("01 03 00 00 00 03"),
                        frame("01 03 06 04 D2 13 88 27 10"), Outcome::Answered),
                  "水分 12.34 %, 电压 5.00 V, 寄存器2 = 10000"},
        ReplyCase{"NegativeMoistureAndRoundedVoltage",
                  ended(ExchangeKind::Read, frame("01 03 00 00 00 02"),
                        frame("01 03 04 FF FE 0C E9"), Outcome::Answered),
                  "水分 -0.02 %, 电压 3.31 V"},
        ReplyCase{"NoValueIsSaidSoNotAsANumber",
                  ended(ExchangeKind::Read, frame("01 03 00 00 00 02"),
                        frame("01 03 04 FF FF FF FF"), Outcome::Answered),
                  "水分 无数值, 电压 无数值"},
        ReplyCase{"NoValueOfAnUpload",
                  ended(ExchangeKind::Upload, {}, frame("01 03 04 FF FF 13 88"), Outcome::Upload),
                  "水分 无数值, 电压 5.00 V"},
        ReplyCase{"LateReplyAtItsOwnRegisters",
                  ended(ExchangeKind::Read, frame("01 03 00 03 00 02"),
                        frame("01 03 04 01 F4 00 0A"), Outcome::Late),
                  "寄存器3 = 500, 寄存器4 = 10"},
        ReplyCase{"RegistersFromTheRequestsStart",
                  ended(ExchangeKind::Read, frame("01 03 00 02 00 02"),
                        frame("01 03 04 2E E0 00 0A"), Outcome::Answered),
                  "寄存器2 = 12000, 寄存器3 = 10"},
        ReplyCase{"ByteCountBeyondTheFrameReadsOnlyWhatIsThere",
                  ended(ExchangeKind::Read, frame("01 03 00 00 00 07"), frame("01 03 0E 04 D2"),
                        Outcome::Answered),
                  "水分 12.34 %"},
        ReplyCase{"WriteEcho",
                  ended(ExchangeKind::Write, frame("FA 06 0A 03 00 0A"), frame("01 06 0A 03 00 0A"),
                        Outcome::Answered),
                  "回显 = 10"},
        ReplyCase{"AddressChange",
                  ended(ExchangeKind::AddressChange, frame("01 06 0B 00 00 11"),
                        frame("11 06 01 11"), Outcome::Answered),
                  "新地址 17"},
        ReplyCase{"AddressRead",
                  ended(ExchangeKind::AddressRead, frame("FA 03 00 00 00 01"),
                        frame("11 03 02 00 11"), Outcome::Answered),
                  "地址 17"},
        ReplyCase{"Exception", exceptionExchange(0x02), "异常 02: 非法数据地址"},
        ReplyCase{"UnknownException", exceptionExchange(0x0C), "异常 0C: 未知异常"},
        ReplyCase{"Upload",
                  ended(ExchangeKind::Upload, {}, frame("01 03 04 04 D2 13 88"), Outcome::Upload),
                  "水分 12.34 %, 电压 5.00 V"},
        ReplyCase{"BadCrcTellsNothing",
                  ended(ExchangeKind::Read, frame("01 03 00 00 00 02"), hex("01 03 04 04 D2"),
                        Outcome::BadCrc),
                  ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct StatusCase {
    const char* name;
    Exchange exchange;
    const char* status;
};

// Takes the exchange by value, so it can wrap ended() directly in a table row. The round trip is
// nullopt when no reply came, and then the status names the timeout instead.
Exchange withTimes(Exchange exchange, std::optional<LineDuration> roundTrip, LineDuration timeout) {
    exchange.roundTrip = roundTrip;
    exchange.replyTimeout = timeout;
    return exchange;
}

class StatusText : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusText, TellsTheExchangeInAFewWords) {
    EXPECT_EQ(statusText(GetParam().exchange), GetParam().status);
}

// Six bytes of request, the CRC 04 08 and one more zero byte. The full answer to seven registers
// is 3 + 2 * 7 + 2 = 19 bytes, the length that the status rows below count against.
const testing::Bytes read7 = hex("01 03 00 00 00 07 04 08 00");

// testing::Bytes(19) is nineteen zero bytes, enough where the status tells only the length or the
// outcome. Times are rounded to whole milliseconds, not cut off: 249.6 ms reads as 250, 31.4 ms as
// 31. The expected length of a reply cut short depends on what did arrive: after 01 03 0E it is 3
// of 19, but 01 83 already marks an exception, so it is 2 of 5.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StatusText,
    ::testing::Values(
        StatusCase{
            "Answered",
            withTimes(ended(ExchangeKind::Read, read7, testing::Bytes(19), Outcome::Answered),
                      31'400us, 229ms),
            "回复 19 字节 · 31 ms"},
        StatusCase{"Late",
                   withTimes(ended(ExchangeKind::Read, read7, testing::Bytes(19), Outcome::Late),
                             240'200us, 229ms),
                   "迟到的回复 19 字节 · 240 ms"},
        StatusCase{"NoReply",
                   withTimes(ended(ExchangeKind::Read, read7, {}, Outcome::NoReply), std::nullopt,
                             249'600us),
                   "无回复 (超时 250 ms)"},
        StatusCase{"BadCrc", ended(ExchangeKind::Read, read7, testing::Bytes(19), Outcome::BadCrc),
                   "CRC 错误"},
        StatusCase{"Exception", exceptionExchange(0x02), "异常 02: 非法数据地址"},
        StatusCase{"WrongStation",
                   ended(ExchangeKind::Read, read7, frame("11 83 02"), Outcome::WrongStation),
                   "来自站 17 的回复"},
        StatusCase{"CutShort", ended(ExchangeKind::Read, read7, hex("01 03 0E"), Outcome::CutShort),
                   "回复不完整 (3/19 字节)"},
        StatusCase{"CutShortException",
                   ended(ExchangeKind::Read, read7, hex("01 83"), Outcome::CutShort),
                   "回复不完整 (2/5 字节)"},
        StatusCase{"Upload",
                   ended(ExchangeKind::Upload, {}, frame("01 03 04 04 D2 13 88"), Outcome::Upload),
                   "上传 · 水分 12.34 %, 电压 5.00 V"},
        StatusCase{"Noise", ended(ExchangeKind::Noise, {}, hex("41 42 43 44 45"), Outcome::Noise),
                   "噪声 5 字节"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OutcomeNames, ScriptNamesAndDistinctWords) {
    // The names are compared letter by letter, the words only for being present and distinct. A
    // new outcome needs a row here, since nothing else in this test would notice that it is
    // absent.
    const std::pair<Outcome, const char*> names[] = {
        {Outcome::Answered, "answered"},
        {Outcome::Exception, "exception"},
        {Outcome::WrongStation, "wrongstation"},
        {Outcome::BadCrc, "badcrc"},
        {Outcome::CutShort, "cutshort"},
        {Outcome::NoReply, "noreply"},
        {Outcome::Upload, "upload"},
        {Outcome::Noise, "noise"},
        {Outcome::Late, "late"},
    };
    // Holds views and not copies, so the text behind each outcomeWord() result must outlive the
    // call that returned it.
    std::set<std::string_view> words;
    for (const auto& [outcome, name] : names) {
        EXPECT_EQ(outcomeName(outcome), name);
        EXPECT_FALSE(outcomeWord(outcome).empty()) << name;
        words.insert(outcomeWord(outcome));
    }
    // A set drops duplicates, so two outcomes sharing a word would leave it smaller than the
    // table.
    EXPECT_EQ(words.size(), std::size(names));
}

} // namespace
} // namespace kv7000
