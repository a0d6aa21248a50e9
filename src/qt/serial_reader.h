#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kv7000 {

// Reads a serial device on a thread of its own and hands what arrives to the tool's thread, for a
// system whose reads block (Win32). The reader calls `wake` once when bytes start to wait or the
// device failed; the tool's thread then takes everything that waits with take(). At most
// `capacity` bytes wait: beyond that the reader stops reading until they are taken, and the
// device's own buffer holds the rest. A failed read ends the reading for good, so a device that
// vanished is reported once and never read in a loop.
class SerialReader {
public:
    // What one read gave: how many bytes it put into the buffer (none when it was interrupted or
    // its wait ran out), or the system's reason why the device failed.
    struct ReadResult {
        std::size_t count = 0;
        std::optional<std::string> failure;
    };
    struct Device {
        // Blocks until bytes arrive, the device fails or interrupt() is called; returns at once
        // once interrupt() has been called.
        std::function<ReadResult(std::span<std::uint8_t> into)> read;
        // Called from the tool's thread to end the reading.
        std::function<void()> interrupt;
    };
    struct Taken {
        std::vector<std::uint8_t> bytes;
        // Set once, by the take after the device failed.
        std::optional<std::string> failure;
    };

    // `wake` runs on the reader's thread and must only post to the tool's thread.
    SerialReader(Device device, std::function<void()> wake, std::size_t capacity);
    ~SerialReader();
    SerialReader(const SerialReader&) = delete;
    SerialReader& operator=(const SerialReader&) = delete;

    // Ends the reading; returns once the read under way has returned. Bytes not yet taken stay.
    void stop();
    Taken take();

private:
    void run();

    Device m_device;
    std::function<void()> m_wake;
    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::vector<std::uint8_t> m_waiting;
    std::optional<std::string> m_failure;
    // A wake was sent and nothing has been taken since: one wake-up per batch however it arrives.
    bool m_woken = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kv7000
