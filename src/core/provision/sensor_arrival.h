#pragma once

#include "monitor/exchange.h"
#include "monitor/line_time.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace kv7000 {

class Tool;

// Notices the next sensor on a bench: asks the service address every probe interval and tells
// of a sensor that answers after a probe that nobody answered, so that the sensor still connected
// from the last run does not count until it has been taken away. Its probes never wait for a
// wake. Driven as the provisioning run is: call advance() at nextDeadline().
class SensorArrival {
public:
    using Clock = std::function<LineTime()>;
    static constexpr std::chrono::milliseconds ProbeInterval{500};

    SensorArrival(Tool& tool, Clock clock);

    void start();
    void stop();
    bool watching() const { return m_watching; }
    // Whether the last probe went unanswered: the bench is empty.
    bool nobodyAnswers() const { return m_sawNobody; }
    void advance(LineTime now);
    std::optional<LineTime> nextDeadline() const;
    // Called when a sensor has come; the watch has stopped by then.
    void setOnArrived(std::function<void()> onArrived) { m_onArrived = std::move(onArrived); }

private:
    void takeExchange(const Exchange& exchange);

    Tool& m_tool;
    Clock m_clock;
    bool m_watching = false;
    bool m_sawNobody = false;
    std::optional<LineTime> m_probeAt;
    std::vector<std::uint8_t> m_probe; // the probe on the wire
    std::function<void()> m_onArrived;
};

} // namespace kv7000
