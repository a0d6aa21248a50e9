// The wake queue under any clicks of the operator, any bytes from the line at any times, cancels,
// port switches and hang-ups: it must neither crash nor grow, nothing may be sent once the port is
// closed, a write may be confirmed only after its echo came, and the exchange counters add up.

#include "fuzz_tool.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "wake/wake_queue.h"

#include <algorithm>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

using namespace kv7000;
using namespace kv7000::fuzzing;

namespace {

constexpr std::size_t LongestChunk = 64;
// One waiting request a setting register, a read and an address command at most.
constexpr std::size_t MostWaiting = 10;
// A write's function, register and value, as its echo repeats them.
constexpr std::size_t EchoFirst = 1;
// Exclusive end: bytes 1 to 5 are compared, so the station in byte 0 and the CRC after the value
// play no part in a match.
constexpr std::size_t EchoEnd = 6;

// Looks for the echo anywhere in the bytes heard so far, across chunk borders, so an echo that
// arrived in pieces still counts. The length test keeps the iterators inside the request; a
// shorter one never matches.
bool contains(const std::vector<std::uint8_t>& heard, const std::vector<std::uint8_t>& request) {
    if (request.size() < EchoEnd) {
        return false;
    }
    return std::search(heard.begin(), heard.end(), request.begin() + EchoFirst,
                       request.begin() + EchoEnd) != heard.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    testing::FakeSerialPort port;
    CountingOutlet messages;
    Tool tool(port, messages);
    connectHandlers(tool);
    Form_Load(tool);
    WakeQueue queue(tool, [&port] { return port.now; });
    queue.setEnabled(true);
    std::vector<std::uint8_t> heard;
    // Set in the callback and checked by the loop and the REQUIRE after it, so the property is
    // reported from this function and not from inside the queue.
    bool broken = false;
    queue.setOnEnded([&](const EndedRequest& ended) {
        const auto& bytes = ended.request.request.bytes;
        // Only a confirmed write (function 0x06) is checked against its echo; other requests pass
        // without a check.
        if (ended.outcome == WakeOutcome::Confirmed && bytes.size() > 1 && bytes[1] == 0x06 &&
            !contains(heard, bytes)) {
            broken = true;
        }
    });

    while (input.remaining_bytes() > 0 && !broken) {
        // Time moves before the action, by 0 to 600 ms, so clicks, bytes and cancels can fall on
        // either side of a deadline.
        port.now += std::chrono::milliseconds{input.ConsumeIntegralInRange<int>(0, 600)};
        const std::size_t writtenBefore = port.written.size();
        const bool openBefore = port.PortOpen();
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: {
            // The value fields lie two places after the button numbers: setting 3 fills
            // txtValue[5] and clicks cmdSet(3).
            const int setting = input.ConsumeIntegralInRange<int>(0, 5);
            tool.window.txtValue[static_cast<std::size_t>(setting + 2)].text =
                std::to_string(input.ConsumeIntegralInRange<int>(0, 3));
            click(tool, "cmdSet(" + std::to_string(setting) + ")");
            break;
        }
        case 1:
            click(tool, input.PickValueInArray({"comDoOnce", "cmdReadAdd", "cmdChangeID"}));
            break;
        case 2:
            if (!port.written.empty()) {
                // A copy, because deliver may lead to another request being written, and a
                // reference into port.written might not survive its growth.
                const auto echo = port.written[input.ConsumeIntegralInRange<std::size_t>(
                    0, port.written.size() - 1)];
                // Recorded before the delivery, since a request that ends during deliver is
                // checked against heard at that moment.
                heard.insert(heard.end(), echo.begin(), echo.end());
                port.deliver(echo);
            }
            break;
        case 3: {
            const auto chunk = input.ConsumeBytes<std::uint8_t>(
                input.ConsumeIntegralInRange<std::size_t>(1, LongestChunk));
            // Bytes sent at a closed port do not count as heard, so they cannot justify a
            // confirmation.
            if (port.PortOpen()) {
                heard.insert(heard.end(), chunk.begin(), chunk.end());
            }
            port.deliver(chunk);
            break;
        }
        case 4:
            if (!queue.waiting().empty()) {
                queue.cancel(queue
                                 .waiting()[input.ConsumeIntegralInRange<std::size_t>(
                                     0, queue.waiting().size() - 1)]
                                 .id,
                             "operator");
            } else {
                // With nothing waiting, an arbitrary id is cancelled, which has to be harmless
                // too.
                queue.cancel(input.ConsumeIntegral<std::uint64_t>(), "operator");
            }
            break;
        case 5:
            tool.gate.run([&] {
                tool.window.Combo2.setSelectedIndex(input.ConsumeIntegralInRange<int>(0, 5));
            });
            break;
        case 6:
            port.setPortOpen(false);
            port.raiseEvent(comm_event::DeviceLost);
            break;
        case 7:
            click(tool, "cmdCom");
            break;
        // Choices 8 and 9 both land here, so deadlines are worked off twice as often as one of the
        // other actions is chosen. If the port was closed before this step, neither advance may
        // write a request.
        default:
            tool.monitor.advance(port.now);
            queue.advance(port.now);
            REQUIRE(openBefore || port.written.size() == writtenBefore);
            break;
        }
        REQUIRE(queue.waiting().size() <= MostWaiting);
        // Keeps a long run bounded: past 65536 bytes the oldest 32768 go, and the newest, where a
        // recent echo lies, stay.
        if (heard.size() > 1 << 16) {
            heard.erase(heard.begin(), heard.begin() + (1 << 15));
        }
    }
    REQUIRE(!broken);
    // An hour lets an exchange still open reach its end. The outcomes add up to the requests only
    // when none is outstanding.
    port.now += std::chrono::hours{1};
    tool.monitor.advance(port.now);
    queue.advance(port.now);
    const auto& counters = tool.monitor.counters();
    REQUIRE(counters.answered + counters.late + counters.noReply + counters.badCrc +
                counters.exceptions + counters.wrongStation ==
            counters.requests);
    return 0;
}
