/*
 * Appends what arrives and hands it all over at once.
 */
#include "qt/serial_receiver.h"

#include <utility>

namespace kv7000 {

void SerialReceiver::arrive(std::span<const std::uint8_t> bytes) {
    m_waiting.insert(m_waiting.end(), bytes.begin(), bytes.end());
    if (m_waiting.size() > Capacity) {
        // With 16380 waiting, 10 more make 16390, so the oldest 6 go.
        m_waiting.erase(m_waiting.begin(), m_waiting.end() - static_cast<std::ptrdiff_t>(Capacity));
    }
}

std::vector<std::uint8_t> SerialReceiver::take() {
    return std::exchange(m_waiting, {});
}

} // namespace kv7000
