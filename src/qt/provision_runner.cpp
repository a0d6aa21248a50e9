/*
 * Connects the run and the arrival watch to Qt timers and signals. A timer advances its own part
 * when a deadline comes, exchanges on the line reach the parts through their listeners, and after
 * either the timers are set again. Both endings are passed on as queued signals.
 */
#include "qt/provision_runner.h"

#include "form/tool.h"
#include "qt/deadline.h"

namespace kv7000 {

ProvisionRunner::ProvisionRunner(Tool& tool, WakeQueue* wake, const Wording& wording,
                                 QObject* parent)
    : QObject(parent)
    , m_run(
          tool, wake, [] { return LineClock::now(); }, wording)
    , m_arrival(tool, [] { return LineClock::now(); }) {
    for (QTimer* timer : {&m_runTimer, &m_arrivalTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_runTimer, &QTimer::timeout, this, [this] {
        m_run.advance(LineClock::now());
        rearm();
    });
    connect(&m_arrivalTimer, &QTimer::timeout, this, [this] {
        m_arrival.advance(LineClock::now());
        rearm();
    });
    // After the run's and the watch's own listeners, which were added first.
    tool.addExchangeListener([this](const Exchange&) { rearm(); });
    // Told after the exchange that ended it; the window may start the next run from there.
    m_run.setOnEnded([this](const ProvisionResult&) {
        // Queued, so receivers run from the event loop once the current exchange's listeners have
        // returned, not in the middle of them.
        QMetaObject::invokeMethod(
            this, [this] { emit ended(); }, Qt::QueuedConnection);
    });
    m_arrival.setOnArrived([this] {
        QMetaObject::invokeMethod(
            this, [this] { emit arrived(); }, Qt::QueuedConnection);
    });
}

bool ProvisionRunner::start(ProvisionPlan plan) {
    // The watch ends before the run begins, and stays off even if the start is refused.
    m_arrival.stop();
    const bool started = m_run.start(std::move(plan));
    rearm();
    return started;
}

void ProvisionRunner::watchForNextSensor(bool on) {
    // A request during a run is dropped, not remembered; the caller has to repeat it afterwards.
    if (on && !m_arrival.watching() && !m_run.running()) {
        m_arrival.start();
    } else if (!on) {
        m_arrival.stop();
    }
    rearm();
}

void ProvisionRunner::cancel() {
    m_run.cancel();
    rearm();
}

void ProvisionRunner::rearm() {
    armFor(m_runTimer, m_run.nextDeadline());
    armFor(m_arrivalTimer, m_arrival.nextDeadline());
}

} // namespace kv7000
