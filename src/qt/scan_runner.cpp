/*
 * Starting, cancelling, a timeout and a port event all end in follow(), which announces progress
 * and sets the timer for the finder's next deadline. The timer is single-shot and leads back
 * through step(), so the loop lasts while the finder names a deadline. Once it names none, the
 * search counts as over.
 */
#include "qt/scan_runner.h"

#include <chrono>

namespace kv7000 {

ScanRunner::ScanRunner(SerialPort& port, QObject* parent)
    : QObject(parent)
    , m_finder(port, [] { return LineClock::now(); }) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScanRunner::step);
    m_finder.setAfterPortEvent([this] { follow(); });
}

void ScanRunner::start(FinderOptions options) {
    m_running = true;
    m_finder.start(std::move(options), LineClock::now());
    follow();
}

void ScanRunner::cancel() {
    m_finder.cancel();
    follow();
}

void ScanRunner::setOnExchange(std::function<void(const Exchange&)> onExchange) {
    m_finder.setOnExchange(std::move(onExchange));
}

void ScanRunner::step() {
    m_finder.advance(LineClock::now());
    follow();
}

void ScanRunner::follow() {
    emit progressed();
    if (const auto deadline = m_finder.nextDeadline()) {
        // Rounded up: a timer that fires early would only be set again.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*deadline - LineClock::now());
        m_timer.start(std::max(left, std::chrono::milliseconds{0}));
        return;
    }
    m_timer.stop();
    // Cleared before the signal, so a slot that calls start() from finished() keeps its own true.
    if (m_running) {
        m_running = false;
        emit finished();
    }
}

} // namespace kv7000
