/*
 * Passes line events on to the monitor and keeps one single-shot timer on the monitor's next
 * deadline; when it fires, the monitor is advanced to the present and the timer armed again.
 */
#include "qt/monitor_timer.h"

#include "qt/deadline.h"

namespace kv7000 {

MonitorTimer::MonitorTimer(ExchangeMonitor& monitor, QObject* parent)
    : QObject(parent)
    , m_monitor(monitor) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_monitor.advance(LineClock::now());
        rearm();
    });
}

void MonitorTimer::bytesWritten(std::span<const std::uint8_t> bytes, LineTime at) {
    m_monitor.bytesWritten(bytes, at);
    rearm();
}

void MonitorTimer::bytesArrived(std::span<const std::uint8_t> bytes, LineTime at) {
    m_monitor.bytesArrived(bytes, at);
    rearm();
}

// Passed on without rearming: the timer keeps the deadline it was last given.
void MonitorTimer::lineOpened(int baud) {
    m_monitor.lineOpened(baud);
}

void MonitorTimer::linkChanged(const LineLink& link) {
    m_monitor.linkChanged(link);
}

void MonitorTimer::rearm() {
    armFor(m_timer, m_monitor.nextDeadline());
}

} // namespace kv7000
