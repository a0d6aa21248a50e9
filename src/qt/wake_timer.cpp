/*
 * Advances the wake queue whenever its deadline comes, then arms the single-shot timer again,
 * because advancing can change the next deadline.
 */
#include "qt/wake_timer.h"

#include "qt/deadline.h"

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
    armFor(m_timer, m_queue.nextDeadline());
}

} // namespace kv7000
