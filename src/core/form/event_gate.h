#pragma once

#include <cstddef>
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
    // Work beside the form's handlers (the wake queue's sends): runs at once even while a handler
    // waits in a modal box, since a box is the last thing its handler does to the tool's state;
    // port events it causes wait for the running handler as any others do.
    void runBeside(const std::function<void()>& work);
    // An event of the serial port: `handle` runs at once, or after the running handler. Events
    // that come meanwhile are coalesced, so that memory stays flat however many come: the first
    // receive event waits to run whole, every other one only waits to be counted by `count`. That
    // is all an event other than a receive does, and a later receive event would find the bytes
    // taken by the first.
    void portEvent(int commEvent, std::function<void()> handle, std::function<void()> count);

    bool busy() const { return m_running; }
    // Port events waiting behind the running handler: to run whole (at most one), to be counted.
    std::size_t deferredWhole() const { return m_deferredReceive ? 1 : 0; }
    std::size_t deferredCounts() const { return m_deferredCounts; }

    // Runs after every handler that ran, once the gate is idle again: the presenter refreshes
    // the window from the model there.
    void setAfterHandlers(std::function<void()> callback) { m_afterHandlers = std::move(callback); }

private:
    void runNow(const std::function<void()>& handler);

    bool m_running = false;
    std::function<void()> m_deferredReceive;
    std::function<void()> m_count;
    std::size_t m_deferredCounts = 0;
    std::function<void()> m_afterHandlers;
};

} // namespace kv7000
