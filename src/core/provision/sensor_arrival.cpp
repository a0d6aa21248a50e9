/*
 * Polls the service address and reports when a sensor answers on a bench that was empty. advance()
 * sends a probe once m_probeAt is due, and takeExchange() takes its outcome and sets the time of
 * the next; in between m_probeAt is empty, so one probe is out at a time.
 */
#include "provision/sensor_arrival.h"

#include "form/tool.h"
#include "handlers/address_commands.h"

namespace kv7000 {

SensorArrival::SensorArrival(Tool& tool, Clock clock)
    : m_tool(tool)
    , m_clock(std::move(clock)) {
    m_tool.addExchangeListener([this](const Exchange& exchange) { takeExchange(exchange); });
}

void SensorArrival::start() {
    m_watching = true;
    m_sawNobody = false;
    m_probe.clear();
    m_probeAt = m_clock();
}

void SensorArrival::stop() {
    m_watching = false;
    m_probe.clear();
    m_probeAt.reset();
}

void SensorArrival::advance(LineTime now) {
    if (!m_watching || !m_probeAt || now < *m_probeAt) {
        return;
    }
    // A message box is open: probe when it has been acknowledged.
    if (m_tool.gate.busy()) {
        m_probeAt = now + ProbeInterval;
        return;
    }
    m_probeAt.reset();
    bool sent = false;
    m_tool.gate.run([&] { sent = sendAddressRead(m_tool, false); });
    if (!sent) {
        m_sawNobody = true;
        m_probeAt = now + ProbeInterval;
        return;
    }
    m_probe = m_tool.state.pendingRequest;
}

std::optional<LineTime> SensorArrival::nextDeadline() const {
    return m_watching ? m_probeAt : std::nullopt;
}

void SensorArrival::takeExchange(const Exchange& exchange) {
    if (!m_watching || m_probe.empty() || exchange.request != m_probe) {
        return;
    }
    m_probe.clear();
    // A sensor left connected answers with m_sawNobody still false and is passed over. Once a
    // probe has failed, the next answer counts as an arrival.
    if (exchange.outcome == Outcome::Answered && m_sawNobody) {
        // Stopping first lets the callback call start() again without having it undone.
        stop();
        if (m_onArrived) {
            m_onArrived();
        }
        return;
    }
    m_sawNobody = exchange.outcome != Outcome::Answered;
    // Counted from the sending, not the outcome: a probe sent at 10.0 s is followed by one due at
    // 10.5 s.
    m_probeAt = exchange.sent + ProbeInterval;
}

} // namespace kv7000
