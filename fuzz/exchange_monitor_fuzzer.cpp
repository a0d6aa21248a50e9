// The exchange monitor under any chunks of bytes at any times, with any requests between them:
// it must neither crash nor grow, every request must end in exactly one counter, and a reply it
// pairs with a request must have that request's shape, so that no point of the data log can come
// from a frame that did not carry its registers.

#include "fuzz_tool.h"
#include "monitor/exchange_monitor.h"
#include "monitor/rtu_framing.h"
#include "protocol/reply_layout.h"

#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

using namespace kv7000;

namespace {

constexpr std::size_t LongestChunk = 300;
constexpr int LongestGapMs = 700;

// Requests the tool sends, so that the fuzzer meets their replies often.
const std::vector<std::vector<std::uint8_t>> Requests = {
    {0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08}, // read 7 from register 0
    {0x01, 0x03, 0x00, 0x03, 0x00, 0x02, 0x34, 0x0B}, // read 2 from register 3
    {0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81}, // address read
    {0xFA, 0x06, 0x0A, 0x01, 0x2E, 0xE0, 0xD2, 0x71}, // range coefficient 1.2
    {0x01, 0x06, 0x0B, 0x00, 0x00, 0x11, 0x4B, 0xE2}, // address 1 to 17
};

void checkPaired(const Exchange& exchange) {
    REQUIRE(exchange.reply.size() <= MaxFrameBytes);
    const bool reply = exchange.outcome == Outcome::Answered || exchange.outcome == Outcome::Late;
    if (exchange.outcome == Outcome::Upload) {
        REQUIRE(exchange.request.empty() && isRegisterFrame(exchange.reply));
    }
    if (!reply) {
        return;
    }
    REQUIRE(!exchange.request.empty() && crcValid(exchange.reply));
    const SensorRequest request = sensorRequest(exchange.request);
    const bool exception = (exchange.reply[FunctionIndex] & ExceptionFlag) != 0;
    if (exception) {
        REQUIRE(exchange.reply[FunctionIndex] == (request.function | ExceptionFlag));
        return;
    }
    REQUIRE(exchange.reply[FunctionIndex] == request.function);
    if (request.kind == ExchangeKind::Read) {
        REQUIRE(exchange.reply.size() == RegisterFrameOverhead + 2 * std::size_t{request.value});
        REQUIRE(exchange.reply[StationIndex] == request.station);
    }
    if (request.kind == ExchangeKind::Write) {
        REQUIRE(exchange.reply.size() == WriteEchoBytes);
        REQUIRE(exchange.reply[2] == exchange.request[2] &&
                exchange.reply[3] == exchange.request[3]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    ExchangeMonitor monitor;
    monitor.setBaudRate(input.PickValueInArray({1200, 2400, 4800, 9600, 19200, 115200}));
    monitor.setOnExchange(checkPaired);
    LineTime now{};
    std::uint64_t written = 0;
    while (input.remaining_bytes() > 0) {
        now += std::chrono::microseconds{input.ConsumeIntegralInRange<int>(0, LongestGapMs * 1000)};
        switch (input.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: {
            const auto& request =
                Requests[input.ConsumeIntegralInRange<std::size_t>(0, Requests.size() - 1)];
            monitor.bytesWritten(request, now);
            ++written;
            break;
        }
        case 1: {
            const auto bytes =
                input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(1, 16));
            monitor.bytesWritten(bytes, now);
            written += bytes.empty() ? 0 : 1;
            break;
        }
        case 2:
            monitor.advance(now);
            break;
        default: {
            const auto chunk = input.ConsumeBytes<std::uint8_t>(
                input.ConsumeIntegralInRange<std::size_t>(1, LongestChunk));
            monitor.bytesArrived(chunk, now);
            break;
        }
        }
        // Once advanced to now, nothing due is left: a timer armed for the next deadline never
        // fires at once again.
        monitor.advance(now);
        const auto deadline = monitor.nextDeadline();
        REQUIRE(!deadline || *deadline > now);
    }
    monitor.advance(now + std::chrono::hours{1});
    REQUIRE(!monitor.nextDeadline());
    const auto& counters = monitor.counters();
    REQUIRE(counters.requests == written);
    REQUIRE(counters.answered + counters.late + counters.noReply + counters.badCrc +
                counters.exceptions + counters.wrongStation ==
            counters.requests);
    return 0;
}
