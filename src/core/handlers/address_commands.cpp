#include "handlers/address_commands.h"

#include "form/tool.h"
#include "handlers/send_request.h"
#include "input/operator_numbers.h"
#include "monitor/wording.h"
#include "protocol/request_frame.h"

#include <cstdint>

namespace kv7000 {
namespace {

constexpr const char* BadPresentAddress = translatable("core", "你输入的原设备地址格式有误!");
constexpr const char* BadNewAddress = translatable("core", "你输入的目标设备地址格式有误!");
constexpr const char* ZeroAddress = translatable("core", "请指定正确的设备地址，正确值范围为1-250");
constexpr const char* AddressOutOfRange =
    translatable("core", "请指定正确的设备地址，正确值范围为1-250!");

constexpr std::size_t PresentField = 0;
constexpr std::size_t NewField = 1;
constexpr double HighestNewAddress = 250.0;

// The sensor answers the change with q 06 01 q and its CRC.
constexpr std::int16_t ChangeReplyLength = 6;
// One register: address, function, byte count, two value bytes and the CRC.
constexpr std::int16_t ReadReplyLength = 7;
// The address is the reply's first byte, so the event need not wait for the whole reply.
constexpr int ReadReceiveThreshold = 6;

} // namespace

void cmdChangeID_Click(Tool& tool) {
    const auto& fields = tool.window.txtSetID;
    const auto present = numbers::parse(fields[PresentField].text);
    if (!present) {
        tool.MsgBox(BadPresentAddress);
        return;
    }
    const auto target = numbers::parse(fields[NewField].text);
    if (!target) {
        tool.MsgBox(BadNewAddress);
        return;
    }
    const double presentAddress = numbers::roundDown(*present);
    const double newAddress = numbers::roundDown(*target);
    if (presentAddress == 0.0 || newAddress == 0.0) {
        tool.MsgBox(ZeroAddress);
        return;
    }
    if (newAddress > HighestNewAddress) {
        tool.MsgBox(AddressOutOfRange);
        return;
    }
    // An address travels as one byte: a present address of 251 to 255 is still sent, but a
    // negative address or one above 255 cannot be.
    const auto station = numbers::toByte(presentAddress);
    const auto value = numbers::toByte(newAddress);
    if (!station || !value) {
        tool.MsgBox(AddressOutOfRange);
        return;
    }

    sendAddressChange(tool, *station, *value);
}

void cmdReadAdd_Click(Tool& tool) {
    sendAddressRead(tool);
}

bool sendAddressChange(Tool& tool, std::uint8_t presentAddress, std::uint8_t newAddress) {
    return sendRequest(tool, addressChangeRequest(presentAddress, newAddress),
                       {.cmdKind = cmd_kind::AddressChange,
                        .replyLength = ChangeReplyLength,
                        .receiveThreshold = ChangeReplyLength});
}

bool sendAddressRead(Tool& tool, bool toListeners) {
    return sendRequest(tool, addressReadRequest(),
                       {.cmdKind = cmd_kind::AddressReadOrWrite,
                        .replyLength = ReadReplyLength,
                        .receiveThreshold = ReadReceiveThreshold,
                        .toListeners = toListeners});
}

} // namespace kv7000
