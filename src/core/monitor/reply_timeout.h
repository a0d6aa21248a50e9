#pragma once

#include "monitor/line_time.h"

#include <chrono>
#include <cstdint>
#include <span>

namespace kv7000 {

// How long the sensor may take to turn a request round, on top of the time on the wire.
inline constexpr std::chrono::milliseconds DefaultTurnaroundMargin{200};
inline constexpr std::chrono::milliseconds MinTurnaroundMargin{10};
inline constexpr std::chrono::milliseconds MaxTurnaroundMargin{60000};

bool isValidTurnaroundMargin(std::chrono::milliseconds margin);

// The time after which a request counts as unanswered: the request and its longest possible reply
// on the wire at the baud rate, plus the turnaround margin. It only classifies; it cancels nothing.
LineDuration replyTimeout(std::span<const std::uint8_t> request, int baud,
                          std::chrono::milliseconds margin);

} // namespace kv7000
