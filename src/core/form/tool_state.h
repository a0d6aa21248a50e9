#pragma once

#include "monitor/line_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv7000 {

// Codes of the reply awaited, kept in ToolState::CmdKind.
namespace cmd_kind {
inline constexpr std::int16_t None = 0;
inline constexpr std::int16_t RegisterRead = 1; // also the listen mode
inline constexpr std::int16_t AddressChange = 5;
inline constexpr std::int16_t AddressReadOrWrite = 6; // address read or parameter write
} // namespace cmd_kind

// The window-level variables shared by every handler; zero, false or empty before start-up.
struct ToolState {
    std::int16_t CommNum = 0;
    std::int16_t CommRate = 0;
    std::int16_t HiByte = 0; // low-order byte of the last CRC (0 to 255), sent first
    std::uint8_t LoByte = 0; // high-order byte of the last CRC, sent second
    std::int16_t CmdKind = cmd_kind::None;
    std::int16_t ReplyLength = 0;
    std::string CmdText;
    std::int32_t RecvCount = 0;
    bool CommReady = false;
    // The request whose reply is awaited, as it went out; set with CmdKind by every request and
    // emptied by the listen mode, where frames come unasked.
    std::vector<std::uint8_t> pendingRequest;
    // Until when the reply to the last single read may still be coming in: none once a receive
    // event has taken it or another request or the listen mode has followed.
    std::optional<LineTime> readReplyDue;

    // Keeps the CRC of the request just built, as the window's variables hold it.
    void keepCrc(std::uint16_t crc) {
        HiByte = static_cast<std::int16_t>(crc & 0xFF);
        LoByte = static_cast<std::uint8_t>(crc >> 8);
    }
};

} // namespace kv7000
