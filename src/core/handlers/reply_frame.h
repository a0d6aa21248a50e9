#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kv7000 {

// The frame at the start of a take when it is the reply to `request`: the request's function
// code, from the station addressed (from any station for the service address 250, from the new
// address for an address change), as long as the request asks for (a register reply's byte count
// twice the registers read), with a valid CRC. An empty request stands for the listen mode, where
// any register frame of function 3 is an upload. Nothing for anything else, exception replies
// included.
std::optional<std::span<const std::uint8_t>> replyFrame(std::span<const std::uint8_t> request,
                                                        std::span<const std::uint8_t> take);

} // namespace kv7000
