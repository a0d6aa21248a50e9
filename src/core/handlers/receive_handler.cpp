#include "handlers/receive_handler.h"

#include "form/tool.h"
#include "handlers/register_decoding.h"
#include "handlers/reply_frame.h"
#include "monitor/sensor_request.h"
#include "protocol/hex_text.h"
#include "protocol/reply_layout.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace kv7000 {
namespace {

// Reply bytes read under the address codes.
constexpr std::size_t AddressReadReplyAddress = 0; // the sensor answers from its own address

constexpr std::size_t CrcSize = 2;

// Whether a reply is laid out as registers: a write's echo answering a read sent with function
// code 6 is a valid reply, but has no byte count.
bool holdsRegisters(std::span<const std::uint8_t> reply) {
    return reply.size() == FirstRegisterIndex + reply[ByteCountIndex] + CrcSize;
}

// The register the reply's first register is: the start that the pending read carried on the
// wire. A frame the sensor uploads by itself (no request) starts at register 0.
std::size_t firstRegister(std::span<const std::uint8_t> request) {
    return request.empty() ? 0 : sensorRequest(request).address;
}

// Writes each register of the reply into the field of the register it is, and colours the field
// at its position in the reply black.
void showRegisters(Tool& tool, std::span<const std::uint8_t> reply) {
    const std::size_t first = firstRegister(tool.state.pendingRequest);
    const std::size_t registers = reply[ByteCountIndex] / RegisterBytes;
    auto& fields = tool.window.txtValue;
    for (std::size_t k = 0; k < registers; ++k) {
        const std::size_t high = FirstRegisterIndex + RegisterBytes * k;
        const auto raw = static_cast<std::uint16_t>(reply[high] * 256 + reply[high + 1]);
        if (const auto text = registerValueText(first + k, raw)) {
            fields[first + k].text = *text;
        }
        if (k < fields.size()) {
            fields[k].textColour = Black;
        }
    }
}

void showAddress(Tool& tool, std::span<const std::uint8_t> reply, std::size_t index) {
    const std::string address = std::to_string(reply[index]);
    tool.window.txtSetID[0].text = address;
    tool.window.txtStationID.text = address;
}

// Decodes a reply to the pending request by CmdKind; whether the code decodes anything.
bool decode(Tool& tool, std::span<const std::uint8_t> reply) {
    switch (tool.state.CmdKind) {
    case cmd_kind::RegisterRead:
        if (!holdsRegisters(reply)) {
            return false;
        }
        showRegisters(tool, reply);
        return true;
    case cmd_kind::AddressChange:
        showAddress(tool, reply, NewAddressIndex);
        return true;
    case cmd_kind::AddressReadOrWrite:
        showAddress(tool, reply, AddressReadReplyAddress);
        return true;
    default:
        return false;
    }
}

} // namespace

void countPortEvent(Tool& tool) {
    auto& state = tool.state;
    if (state.RecvCount < std::numeric_limits<std::int32_t>::max()) {
        ++state.RecvCount;
    }
    tool.window.lblErrCounter.caption = std::to_string(state.RecvCount);
}

void MSComm1_OnComm(Tool& tool, int commEvent) {
    countPortEvent(tool);
    if (commEvent != comm_event::Receive) {
        return;
    }

    // Enough bytes came to meet the threshold: a read's reply is no longer on its way.
    tool.state.readReplyDue.reset();
    const std::vector<std::uint8_t> take = tool.MSComm1.Input();
    tool.MSComm1.setInBufferCount(0);
    tool.window.txtState.text = receiveDump(take);

    // Only a valid reply to what was asked is decoded: noise, a cut or corrupted frame, another
    // station's frame or an exception shows in the dump alone and leaves the indicator as it was.
    const auto reply = replyFrame(tool.state.pendingRequest, take);
    if (reply && decode(tool, *reply)) {
        tool.window.indicator.raise(IndicatorImage::imgConnected);
    }
}

} // namespace kv7000
