// Any text in any field, then any button or a tick of the polling timer, a few times over. Each
// action that reads fields ends in its message or in a sound request frame, never both and never
// a crash: a write or address command always in exactly one of them while the port is open, a read
// in at most one (a tick sends nothing while polling is held or a reply is still coming in).

#include "fuzz_tool.h"
#include "handlers/reading.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "protocol/crc16.h"

#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace kv7000;
using namespace kv7000::fuzzing;

namespace {

constexpr int MostActions = 4;
constexpr std::size_t MostTextBytes = 128;
constexpr std::size_t FrameSize = 8;
constexpr std::size_t CrcCovered = 6;

// Eight bytes, of which 6 and 7 hold the CRC of bytes 0 to 5, low-order byte first.
bool soundFrame(const std::vector<std::uint8_t>& frame) {
    if (frame.size() != FrameSize) {
        return false;
    }
    const std::uint16_t crc = crc16Modbus(std::span(frame).first(CrcCovered));
    return frame[6] == (crc & 0xFF) && frame[7] == (crc >> 8);
}

bool isWriteOrAddressCommand(std::string_view button) {
    return button.starts_with("cmdSet(") || button == "cmdChangeID" || button == "cmdReadAdd";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string_view> fields = wireNames(WireKind::TextField);
    static const std::vector<std::string_view> buttons = wireNames(WireKind::Button);

    FuzzedDataProvider input(data, size);
    testing::FakeSerialPort port;
    CountingOutlet messages;
    Tool tool(port, messages);
    connectHandlers(tool);
    Form_Load(tool);
    for (const auto& name : fields) {
        if (input.ConsumeBool()) {
            findTextField(tool.window, name)->text = input.ConsumeRandomLengthString(MostTextBytes);
        }
    }

    for (int action = 0; action < MostActions && input.remaining_bytes() > 0; ++action) {
        const auto& field = fields[input.ConsumeIntegralInRange<std::size_t>(0, fields.size() - 1)];
        findTextField(tool.window, field)->text = input.ConsumeRandomLengthString(MostTextBytes);

        const std::size_t choice = input.ConsumeIntegralInRange<std::size_t>(0, buttons.size());
        const bool timerTick = choice == buttons.size();
        const std::string_view button = timerTick ? std::string_view{"Timer2"} : buttons[choice];
        const int shownBefore = messages.shown;
        const std::size_t sentBefore = port.written.size();
        if (timerTick) {
            tick(tool);
        } else {
            click(tool, button);
        }
        const int shown = messages.shown - shownBefore;
        const std::size_t sent = port.written.size() - sentBefore;

        REQUIRE(shown <= 1 && sent <= 1);
        if (isWriteOrAddressCommand(button)) {
            // With the port closed (cmdCom closes it) a sound request shows the red mark only.
            REQUIRE(shown + static_cast<int>(sent) == 1 || (!port.PortOpen() && sent == 0));
            REQUIRE(sent == 0 || soundFrame(port.written.back()));
        } else if (timerTick || button == "comDoOnce") {
            REQUIRE(shown == 0 || sent == 0);
            REQUIRE(sent == 0 || soundFrame(port.written.back()));
        } else if (button == "cmdOneM" && shown == 0) {
            REQUIRE(tool.window.Timer2.interval >= 50 && tool.window.Timer2.interval <= 60001);
        }
    }
    return 0;
}
