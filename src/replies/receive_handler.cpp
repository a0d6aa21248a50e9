/*
 * Counts a port event and, when it brings received bytes, takes them from the port, shows them as
 * a dump and lets the current command kind decide whether one byte is shown as the sensor address.
 */
#include "replies/receive_handler.h"

#include "modbus/hex_text.h"
#include "shell/tool.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kv7000 {
namespace {

// Reply bytes read under the address codes.
constexpr std::size_t AddressChangeReplyAddress = 3; // q 06 01 q: the new address
constexpr std::size_t AddressReadReplyAddress = 0;   // the sensor answers from its own address

// A reply too short to hold the index leaves both fields as they were. The byte is shown in
// decimal, so 0x1F reads "31".
void showAddress(Tool& tool, const std::vector<std::uint8_t>& take, std::size_t index) {
    if (index >= take.size()) {
        return;
    }
    const std::string address = std::to_string(take[index]);
    tool.window.txtSetID[0].text = address;
    tool.window.txtStationID.text = address;
}

} // namespace

void MSComm1_OnComm(Tool& tool, int commEvent) {
    auto& state = tool.state;
    // The count stays at 2147483647 once there instead of overflowing.
    if (state.RecvCount < std::numeric_limits<std::int32_t>::max()) {
        ++state.RecvCount;
    }
    tool.window.lblErrCounter.caption = std::to_string(state.RecvCount);
    if (commEvent != comm_event::Receive) {
        return;
    }

    const std::vector<std::uint8_t> take = tool.MSComm1.Input();
    // The bytes must be taken before this, as emptying the buffer first would lose them.
    tool.MSComm1.setInBufferCount(0);
    tool.window.txtState.text = receiveDump(take);

    switch (state.CmdKind) {
    case cmd_kind::AddressChange:
        showAddress(tool, take, AddressChangeReplyAddress);
        break;
    case cmd_kind::AddressReadOrWrite:
        showAddress(tool, take, AddressReadReplyAddress);
        break;
    default:
        break;
    }
    tool.window.indicator.raise(IndicatorImage::imgConnected);
}

} // namespace kv7000
