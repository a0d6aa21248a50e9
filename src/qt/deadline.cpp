/*
 * Turns an optional deadline into a QTimer wait.
 */
#include "qt/deadline.h"

#include <algorithm>
#include <chrono>

namespace kv7000 {

void armFor(QTimer& timer, std::optional<LineTime> deadline) {
    if (!deadline) {
        timer.stop();
        return;
    }
    // Rounded up, so 0.4 ms left waits 1 ms, not 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - LineClock::now());
    timer.start(std::max(wait, std::chrono::milliseconds{0}));
}

} // namespace kv7000
