#pragma once

#include "provision/provisioning_run.h"
#include "provision/sensor_arrival.h"

#include <QObject>
#include <QTimer>

namespace kv7000 {

class Tool;
class WakeQueue;

// Drives a provisioning run and the watch for the next sensor on the event loop: one timer for
// each, armed for its next deadline after every exchange on the line and every step.
class ProvisionRunner : public QObject {
    Q_OBJECT

public:
    ProvisionRunner(Tool& tool, WakeQueue* wake, const Wording& wording, QObject* parent = nullptr);

    ProvisioningRun& run() { return m_run; }
    SensorArrival& arrival() { return m_arrival; }
    // Starts a run; false while one is going on.
    bool start(ProvisionPlan plan);
    void watchForNextSensor(bool on);
    void cancel();

signals:
    void ended();
    void arrived();

private:
    void rearm();

    ProvisioningRun m_run;
    SensorArrival m_arrival;
    QTimer m_runTimer;
    QTimer m_arrivalTimer;
};

} // namespace kv7000
