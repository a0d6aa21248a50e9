/*
 * Lets one handler run at a time, guarded by a single running flag. Whatever arrives meanwhile is
 * dropped, run beside it or deferred, depending on the entry point used. runNow() works off the
 * deferred port events before it calls the after-handlers callback.
 */
#include "form/event_gate.h"

#include "form/serial_port.h"

#include <utility>

namespace kv7000 {
namespace {

class RunningFlag {
public:
    explicit RunningFlag(bool& flag)
        : m_flag(flag) {
        m_flag = true;
    }
    // Also clears the flag when a handler throws, so the gate does not stay busy.
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

void EventGate::run(const std::function<void()>& handler) {
    if (!m_running) {
        runNow(handler);
    }
}

void EventGate::runBeside(const std::function<void()>& work) {
    if (!m_running) {
        runNow(work);
    } else if (work) {
        work();
    }
}

void EventGate::portEvent(int commEvent, std::function<void()> handle,
                          std::function<void()> count) {
    if (!m_running) {
        runNow(handle);
    } else if (commEvent == comm_event::Receive && !m_deferredReceive) {
        m_deferredReceive = std::move(handle);
    } else {
        // Only the latest callback is kept, and it runs once for each event counted.
        m_count = std::move(count);
        ++m_deferredCounts;
    }
}

void EventGate::runNow(const std::function<void()>& handler) {
    if (handler) {
        RunningFlag running(m_running);
        handler();
    }
    // The deferred events may let further events in (a box of their own), so the loop runs
    // until none is left.
    while (m_deferredCounts > 0 || m_deferredReceive) {
        // The handler's own flag is down by now; without this one an arriving event would start a
        // nested run.
        RunningFlag running(m_running);
        if (m_deferredCounts > 0) {
            --m_deferredCounts;
            if (m_count) {
                m_count();
            }
        } else {
            // Emptying the slot first lets a receive event that arrives during this call wait in
            // its turn.
            const auto receive = std::exchange(m_deferredReceive, nullptr);
            receive();
        }
    }
    if (m_afterHandlers) {
        m_afterHandlers();
    }
}

} // namespace kv7000
