// The receive handler under any bytes from the line, any pending request and code, any start
// field and any receive counter: it must neither crash nor read past what it was given, and only
// a valid reply to the pending request may reach the window.

#include "fuzz_tool.h"
#include "handlers/receive_handler.h"
#include "handlers/reply_frame.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "protocol/request_frame.h"

#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <string>

using namespace kv7000;
using namespace kv7000::fuzzing;

namespace {

// Start texts longer than this read like any other text that is not a number.
constexpr std::size_t MostStartTextBytes = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    testing::FakeSerialPort port;
    CountingOutlet messages;
    Tool tool(port, messages);
    connectHandlers(tool);
    Form_Load(tool);

    tool.state.CmdKind = input.ConsumeIntegral<std::int16_t>();
    tool.state.RecvCount = input.ConsumeIntegral<std::int32_t>();
    const bool receiveEvent = input.ConsumeBool();
    // Any other reason is only counted; keep it clear of the receive event's number.
    const int commEvent =
        receiveEvent ? comm_event::Receive : input.ConsumeIntegral<std::uint16_t>() | 0x10000;
    const std::size_t requestBytes = input.ConsumeIntegralInRange<std::size_t>(0, RequestFrameSize);
    tool.window.txtStartID.text = input.ConsumeRandomLengthString(MostStartTextBytes);
    tool.state.pendingRequest = input.ConsumeBytes<std::uint8_t>(requestBytes);
    tool.window.indicator.raise(IndicatorImage::ImgYellow);
    const auto bytes = input.ConsumeRemainingBytes<std::uint8_t>();
    port.fill(bytes);
    const std::size_t received = bytes.size();
    const std::int32_t countBefore = tool.state.RecvCount;

    MSComm1_OnComm(tool, commEvent);

    // Every event is counted, up to the largest count the counter holds.
    const std::int32_t expected =
        countBefore == std::numeric_limits<std::int32_t>::max() ? countBefore : countBefore + 1;
    REQUIRE(tool.state.RecvCount == expected);
    REQUIRE(tool.window.lblErrCounter.caption == std::to_string(expected));
    REQUIRE(messages.shown == 0);
    if (receiveEvent) {
        // Every byte taken is shown as a blank and two hex digits.
        REQUIRE(tool.window.txtState.text.size() == 3 * received);
        REQUIRE(port.receiveBuffer().empty());
    }
    const bool decoded = tool.window.indicator.top() == IndicatorImage::imgConnected ||
                         tool.window.txtSetID[0].text != "1";
    REQUIRE(!decoded || (receiveEvent && replyFrame(tool.state.pendingRequest, bytes)));
    return 0;
}
