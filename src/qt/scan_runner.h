#pragma once

#include "finder/sensor_finder.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace kv7000 {

// Drives a search on the event loop: a timer for each reply timeout, the port's receive events
// in between, times from the steady clock. A view shows finder().progress() and results().
class ScanRunner : public QObject {
    Q_OBJECT

public:
    // The port must not be the one the tool uses meanwhile.
    explicit ScanRunner(SerialPort& port, QObject* parent = nullptr);

    void start(FinderOptions options);
    void cancel();
    const SensorFinder& finder() const { return m_finder; }
    // Told each exchange on the search's line as it ends, marked as the search's.
    void setOnExchange(std::function<void(const Exchange&)> onExchange);

signals:
    // After each step: a probe, a find, the end.
    void progressed();
    // Once, when the search has ended or was cancelled.
    void finished();

private:
    void step();
    void follow();

    SensorFinder m_finder;
    QTimer m_timer;
    bool m_running = false;
};

} // namespace kv7000
