#include "qt/wake_timer.h"

#include <algorithm>
#include <chrono>

namespace kv7000 {

WakeTimer::WakeTimer(WakeQueue& queue, QObject* parent)
    : QObject(parent)
    , m_queue(queue) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_queue.advance(LineClock::now());
        rearm();
    });
}

void WakeTimer::rearm() {
    const auto deadline = m_queue.nextDeadline();
    if (!deadline) {
        m_timer.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - LineClock::now());
    m_timer.start(std::max(wait, std::chrono::milliseconds{0}));
}

} // namespace kv7000
