/*
 * A producer thread in run() reads the device into m_waiting, and take() empties it from the other
 * side. One mutex guards the waiting bytes, the failure and both flags, while the blocking read
 * runs outside it. m_room holds the producer back when the buffer is full.
 */
#include "qt/serial_reader.h"

#include <algorithm>
#include <utility>

namespace kv7000 {
namespace {

// The most one read asks for: a few replies' worth, so a burst is taken in few reads.
constexpr std::size_t ChunkBytes = 4096;

} // namespace

// A capacity of 0 becomes 1, or the thread would wait for room forever.
SerialReader::SerialReader(Device device, std::function<void()> wake, std::size_t capacity)
    : m_device(std::move(device))
    , m_wake(std::move(wake))
    , m_capacity(std::max<std::size_t>(capacity, 1))
    , m_thread([this] { run(); }) {}

SerialReader::~SerialReader() {
    stop();
}

void SerialReader::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The thread may be blocked in either place, waiting for room or inside the read, so both are
    // woken before the join.
    m_room.notify_all();
    m_device.interrupt();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

SerialReader::Taken SerialReader::take() {
    Taken taken;
    {
        const std::lock_guard lock(m_mutex);
        m_woken = false;
        taken.bytes = std::exchange(m_waiting, {});
        taken.failure = std::exchange(m_failure, std::nullopt);
    }
    m_room.notify_all();
    return taken;
}

void SerialReader::run() {
    std::vector<std::uint8_t> buffer(std::min(ChunkBytes, m_capacity));
    for (;;) {
        std::size_t room = 0;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [this] { return m_stopping || m_waiting.size() < m_capacity; });
            if (m_stopping) {
                return;
            }
            // With a capacity of 10000 and 8000 waiting, 2000 may be read. The figure stays valid
            // without the lock, since only this thread adds bytes.
            room = std::min(buffer.size(), m_capacity - m_waiting.size());
        }
        const ReadResult result = m_device.read(std::span(buffer).first(room));
        bool wake = false;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
            const auto count = std::min(result.count, room);
            m_waiting.insert(m_waiting.end(), buffer.begin(),
                             buffer.begin() + static_cast<std::ptrdiff_t>(count));
            if (result.failure) {
                m_failure = result.failure;
            }
            if (count > 0 || result.failure) {
                wake = !std::exchange(m_woken, true);
            }
        }
        if (wake) {
            m_wake();
        }
        if (result.failure) {
            return;
        }
    }
}

} // namespace kv7000
