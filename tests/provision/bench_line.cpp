/*
 * Simulates the serial line a millisecond at a time: written requests go to the sensors, and the
 * sensors' frames wait in m_arrivals, sorted by time, until they are due.
 */
#include "bench_line.h"

#include <algorithm>

namespace kv7000::testing {

using namespace std::chrono_literals;

// 8 bytes give 80,000,000 / 9600 = 8333 microseconds before the cast.
LineDuration wireTime(std::size_t bytes) {
    return std::chrono::duration_cast<LineDuration>(
        std::chrono::microseconds(bytes * 10'000'000 / 9600));
}

sensor::Slave& BenchLine::add(const sensor::SlaveSettings& settings,
                              std::optional<std::uint8_t> hearsOnly) {
    // Held by pointer, so the returned reference stays valid when the vector grows.
    m_sensors.push_back({std::make_unique<sensor::Slave>(settings, m_port.now), hearsOnly});
    return *m_sensors.back().slave;
}

void BenchLine::schedule(LineTime start, const std::vector<std::vector<std::uint8_t>>& frames) {
    for (const auto& frame : frames) {
        start += wireTime(frame.size());
        m_arrivals.push_back({start, frame});
    }
    std::stable_sort(m_arrivals.begin(), m_arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
}

void BenchLine::step(const std::function<void()>& afterwards) {
    m_port.now += 1ms;
    const LineTime now = m_port.now;
    // m_heard is an index into the port's written frames, so that list must only grow. It moves on
    // while disconnected too: a request sent then is lost, not heard later.
    for (; m_heard < m_port.written.size(); ++m_heard) {
        const auto& request = m_port.written[m_heard];
        const LineTime heardAt = now + wireTime(request.size());
        for (auto& [slave, hearsOnly] : m_sensors) {
            if (!m_connected || (hearsOnly && request.front() != *hearsOnly)) {
                continue;
            }
            schedule(heardAt, slave->receive(request, now));
        }
    }
    for (auto& sensor : m_sensors) {
        if (m_connected) {
            schedule(now, sensor.slave->advance(now));
        }
    }
    while (!m_arrivals.empty() && m_arrivals.front().at <= now) {
        const auto bytes = m_arrivals.front().bytes;
        m_arrivals.pop_front();
        if (m_connected) {
            m_port.deliver(bytes);
        }
    }
    // Requests written in here are picked up by the next step.
    afterwards();
}

} // namespace kv7000::testing
