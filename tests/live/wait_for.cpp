/*
 * Waits by running a nested Qt event loop, so that timers and port events keep being delivered
 * meanwhile.
 */
#include "wait_for.h"

#include <QEventLoop>
#include <QTimer>

namespace kv7000::testing {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked again because the loop ends alike on success and on timeout.
    return done();
}

void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace kv7000::testing
