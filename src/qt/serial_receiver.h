#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kv7000 {

// The receive side of a serial adapter, whatever system call fills it: the bytes that arrived and
// wait for Input, and the receive threshold. Nobody takes the bytes while a message box is open,
// so it keeps only the newest `Capacity`, as a driver's buffer would, and memory stays flat
// whatever arrives.
class SerialReceiver {
public:
    static constexpr std::size_t Capacity = std::size_t{16} * 1024;

    void arrive(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> take();
    void clear() { m_waiting.clear(); }
    std::size_t waiting() const { return m_waiting.size(); }

    // n > 0: a receive event is due once n or more bytes wait; 0 (or less): never.
    void setThreshold(int threshold) { m_threshold = threshold < 0 ? 0 : threshold; }
    int threshold() const { return m_threshold; }
    bool thresholdMet() const {
        return m_threshold > 0 && m_waiting.size() >= static_cast<std::size_t>(m_threshold);
    }

private:
    std::vector<std::uint8_t> m_waiting;
    int m_threshold = 0;
};

} // namespace kv7000
