/*
 * Answers a script's waits and queries; wait() nests an event loop, so serial and window handlers
 * may run before it returns.
 */
#include "qt/qt_script_host.h"

#include "qt/signal_exit.h"
#include "qt/tool_port.h"

#include <QEventLoop>
#include <QTimer>

namespace kv7000 {

void QtScriptHost::wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

int QtScriptHost::receiveThreshold() const {
    return m_port.RThreshold();
}

bool QtScriptHost::stopped() const {
    return SignalExit::exitCode().has_value();
}

} // namespace kv7000
