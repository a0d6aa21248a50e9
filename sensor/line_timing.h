#pragma once

#include <algorithm>
#include <chrono>

namespace kv7000::sensor {

// One character on the tool's 8N1 line: start bit, 8 data bits, stop bit.
inline constexpr int BitsPerCharacter = 10;
// Modbus RTU ends a frame after 3.5 silent characters, but never sooner than this.
inline constexpr std::chrono::microseconds MinimumSilence{2000};

constexpr std::chrono::microseconds characterTime(int baud) {
    return std::chrono::microseconds(BitsPerCharacter * 1'000'000LL / std::max(baud, 1));
}

constexpr std::chrono::microseconds silenceTime(int baud) {
    const std::chrono::microseconds threeAndAHalf(BitsPerCharacter * 3'500'000LL /
                                                  std::max(baud, 1));
    return std::max(threeAndAHalf, MinimumSilence);
}

} // namespace kv7000::sensor
