#pragma once

#include "wake/wake_queue.h"

#include <QObject>
#include <QTimer>

namespace kv7000 {

// Lets time pass for the wake queue: one timer armed for the queue's next deadline, re-armed after
// every handler and every exchange, when the queue may have something new to do.
class WakeTimer : public QObject {
    Q_OBJECT

public:
    explicit WakeTimer(WakeQueue& queue, QObject* parent = nullptr);
    void rearm();

private:
    WakeQueue& m_queue;
    QTimer m_timer;
};

} // namespace kv7000
