#pragma once

#include <QObject>
#include <QTimer>

namespace kv7000 {

class Tool;

// Drives a real timer from the Timer2 model: after every handler the timer follows the model's
// interval and enabled flag, and each tick reaches the polling step through the event gate.
class Timer2Driver : public QObject {
    Q_OBJECT

public:
    explicit Timer2Driver(Tool& tool, QObject* parent = nullptr);
    void sync();

private:
    Tool& m_tool;
    QTimer m_timer;
};

} // namespace kv7000
