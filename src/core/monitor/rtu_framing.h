#pragma once

#include "monitor/line_time.h"
#include "monitor/sensor_request.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kv7000 {

// The Modbus RTU rules that tell where a frame on the line ends and how long it takes there.

inline constexpr std::size_t MaxFrameBytes = 256;
// station | function | CRC low-order byte | CRC high-order byte
inline constexpr std::size_t MinFrameBytes = 4;
// station | function | 0x80 | exception code | CRC low-order byte | CRC high-order byte
inline constexpr std::size_t ExceptionFrameBytes = 5;
inline constexpr std::uint8_t ExceptionFlag = 0x80;

// Length of the normal reply the request asks for: a read of n registers 5 + 2n (n from 1 to 125),
// a write its 8-byte echo, the address change 6 bytes (new address | 06 | 01 | new address | CRC).
// Nothing when the request does not tell it.
std::optional<std::size_t> expectedReplyLength(const SensorRequest& request);

// The longest reply the request can get, normal or exception; the longest frame when unknown.
std::size_t longestReplyLength(const SensorRequest& request);

// Length of the reply to `request` that begins with `head`: an exception's when it is one, else
// the expected length, else what the head itself tells; nothing while that is not known.
std::optional<std::size_t> replyLength(const SensorRequest& request,
                                       std::span<const std::uint8_t> head);

// Length of a frame from its first bytes: 5 + byte count for function 3, 8 for function 6, 5 for
// an exception. Nothing while the head is too short, or when the function has no such rule.
std::optional<std::size_t> frameLength(std::span<const std::uint8_t> head);

// Whether a frame with this head can only end at a silence: its function gives no length that a
// frame can have.
bool endsAtSilence(std::span<const std::uint8_t> head);

// A frame of at least 4 bytes whose last two are the CRC of the others, low-order byte first.
bool crcValid(std::span<const std::uint8_t> frame);

// A function 3 frame as long as its byte count says, with a valid CRC.
bool isRegisterFrame(std::span<const std::uint8_t> frame);

// Time of one character at 8N1 (10 bits). Baud rates below 1 count as 1.
LineDuration characterTime(int baud);

// The silence that ends a frame: 3.5 characters, fixed at 1.75 ms above 19200 baud.
LineDuration frameSilence(int baud);

// Time that `bytes` characters take on the line.
LineDuration wireTime(std::size_t bytes, int baud);

} // namespace kv7000
