/*
 * Checks how long the monitor waits for a reply, and which turnaround margins it accepts. The
 * timeout cases turn a request written as hex text into bytes and compare the result to the
 * nanosecond at several baud rates. The margin test probes both ends of the allowed range.
 */
#include "line_bytes.h"
#include "monitor/reply_timeout.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;
using testing::hex;

struct TimeoutCase {
    const char* name;
    // Every byte written here counts towards the wire time, including the CRC and a trailing zero.
    const char* request;
    int baud;
    std::chrono::milliseconds margin;
    // Fractions are cut off: 28 characters of 10 bits at 2400 baud take 116'666'666 ns, and the
    // 200 ms margin makes 316'666'666.
    std::chrono::nanoseconds timeout;
};

// Request and longest reply on the wire at 10 bits a character, plus the margin.
const TimeoutCase timeoutCases[] = {
    // 9 + 19 characters
    {"ReadSevenAt2400", "01 03 00 00 00 07 04 08 00", 2400, 200ms, 316'666'666ns},
    {"ReadSevenAt9600", "01 03 00 00 00 07 04 08 00", 9600, 200ms, 229'166'666ns},
    {"ReadSevenAt19200", "01 03 00 00 00 07 04 08 00", 19200, 200ms, 214'583'333ns},
    // 8 + 8 characters
    {"SettingWriteAt9600ShortMargin", "FA 06 0A 03 00 0A EF 9E", 9600, 10ms, 26'666'666ns},
    // 8 + 6 characters
    {"AddressChangeAt4800", "01 06 0B 00 00 02 0A 2F", 4800, 200ms, 229'166'666ns},
    // 8 + 256 characters: nothing tells the reply's length
    {"OtherFunctionAwaitsTheLongestFrame", "01 10 00 00 00 01 02 00", 9600, 200ms, 475'000'000ns},
};

class ReplyTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(ReplyTimeout, IsWireTimeOfBothPlusMargin) {
    const auto& row = GetParam();
    EXPECT_EQ(replyTimeout(hex(row.request), row.baud, row.margin), row.timeout);
}

INSTANTIATE_TEST_SUITE_P(Requests, ReplyTimeout, ::testing::ValuesIn(timeoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Both limits belong to the range, so each is tested together with its neighbour one millisecond
// outside.
TEST(TurnaroundMargin, ValidFromTenMillisecondsToOneMinute) {
    EXPECT_FALSE(isValidTurnaroundMargin(9ms));
    EXPECT_TRUE(isValidTurnaroundMargin(10ms));
    EXPECT_TRUE(isValidTurnaroundMargin(DefaultTurnaroundMargin));
    EXPECT_TRUE(isValidTurnaroundMargin(60000ms));
    EXPECT_FALSE(isValidTurnaroundMargin(60001ms));
    EXPECT_FALSE(isValidTurnaroundMargin(-200ms));
}

} // namespace
} // namespace kv7000
