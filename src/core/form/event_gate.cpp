#include "form/event_gate.h"

namespace kv7000 {
namespace {

class RunningFlag {
public:
    explicit RunningFlag(bool& flag)
        : m_flag(flag) {
        m_flag = true;
    }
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

void EventGate::portEvent(std::function<void()> handler) {
    if (m_running) {
        m_deferred.push_back(std::move(handler));
    } else {
        runNow(handler);
    }
}

void EventGate::runNow(const std::function<void()>& handler) {
    if (handler) {
        RunningFlag running(m_running);
        handler();
    }
    while (!m_deferred.empty()) {
        const auto next = std::move(m_deferred.front());
        m_deferred.pop_front();
        RunningFlag running(m_running);
        next();
    }
    if (m_afterHandlers) {
        m_afterHandlers();
    }
}

} // namespace kv7000
