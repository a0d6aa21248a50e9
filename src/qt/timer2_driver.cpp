/*
 * Mirrors the Timer2 model onto a QTimer whose timeouts call tick().
 */
#include "qt/timer2_driver.h"

#include "form/tool.h"
#include "handlers/wiring.h"

namespace kv7000 {

Timer2Driver::Timer2Driver(Tool& tool, QObject* parent)
    : QObject(parent)
    , m_tool(tool) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(m_tool); });
}

void Timer2Driver::sync() {
    const auto& model = m_tool.window.Timer2;
    if (!model.ticks()) {
        m_timer.stop();
        return;
    }
    // Starting a running timer begins its interval again, so repeated syncs would keep postponing
    // the tick.
    if (!m_timer.isActive() || m_timer.interval() != model.interval) {
        m_timer.start(model.interval);
    }
}

} // namespace kv7000
