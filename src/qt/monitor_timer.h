#pragma once

#include "monitor/exchange_monitor.h"

#include <QObject>
#include <QTimer>

namespace kv7000 {

// Feeds the exchange monitor from the port and lets time pass for it: it stands between the port
// and the monitor as the port's line observer, and after every call arms one timer for the
// monitor's next deadline, so a reply timeout ends its exchange even when nothing else happens.
class MonitorTimer : public QObject, public LineObserver {
    Q_OBJECT

public:
    explicit MonitorTimer(ExchangeMonitor& monitor, QObject* parent = nullptr);

    void bytesWritten(std::span<const std::uint8_t> bytes, LineTime at) override;
    void bytesArrived(std::span<const std::uint8_t> bytes, LineTime at) override;
    void lineOpened(int baud) override;
    void linkChanged(const LineLink& link) override;

private:
    void rearm();

    ExchangeMonitor& m_monitor;
    QTimer m_timer;
};

} // namespace kv7000
