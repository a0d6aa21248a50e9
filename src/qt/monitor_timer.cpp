#include "qt/monitor_timer.h"

#include <chrono>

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

void MonitorTimer::lineOpened(int baud) {
    m_monitor.lineOpened(baud);
}

void MonitorTimer::rearm() {
    const auto deadline = m_monitor.nextDeadline();
    if (!deadline) {
        m_timer.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - LineClock::now());
    m_timer.start(std::max(wait, std::chrono::milliseconds{0}));
}

} // namespace kv7000
