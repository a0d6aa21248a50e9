#pragma once

#include <chrono>

namespace kv7000 {

// The monitor measures the line on a clock that never jumps, passed in by the caller.
using LineClock = std::chrono::steady_clock;
using LineTime = LineClock::time_point;
using LineDuration = LineClock::duration;

} // namespace kv7000
