#pragma once

#include <deque>
#include <functional>

namespace kv7000 {

// Keeps handlers from starting inside one another. A modal message box runs a nested event loop,
// so timer ticks and port events can arrive while a handler waits for the operator: a tick then
// is dropped (ticks never pile up message boxes), and a port event is delivered once the running
// handler has finished.
class EventGate {
public:
    // An operator's action or a tick of the polling timer: runs at once, or is dropped while a
    // handler runs (only a modal box can let one in then, and the operator cannot click behind it).
    void run(const std::function<void()>& handler);
    // An event of the serial port: runs at once, or after the running handler.
    void portEvent(std::function<void()> handler);

    bool busy() const { return m_running; }

    // Runs after every handler that ran, once the gate is idle again: the presenter refreshes
    // the window from the model there.
    void setAfterHandlers(std::function<void()> callback) { m_afterHandlers = std::move(callback); }

private:
    void runNow(const std::function<void()>& handler);

    bool m_running = false;
    std::deque<std::function<void()>> m_deferred;
    std::function<void()> m_afterHandlers;
};

} // namespace kv7000
