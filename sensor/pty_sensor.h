#pragma once

// A sensor on a pseudo-terminal; POSIX only, as Windows has no ptys.

#include "sensor/faults.h"
#include "sensor/file_descriptor.h"
#include "sensor/register_bank.h"
#include "sensor/slave.h"
#include "sensor/slave_settings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kv7000::sensor {

enum class Direction { Received, Sent };

// Called on the sensor's thread for every chunk of bytes read and every frame sent.
using TraceFunction = std::function<void(Direction, std::span<const std::uint8_t>)>;

struct PtySensorSettings {
    SlaveSettings slave;
    // Emit replies one character at a time at the pace of the line's baud rate, so that the
    // reader meets them in fragments as on a real line.
    bool paced = false;
    TraceFunction trace;
};

// Owns the master side of a raw pty and runs a Slave behind it on its own thread; the tool opens
// slavePath() like any serial device. The constructor opens the pty and starts the thread; stop()
// or the destructor ends the thread and closes the master, so that whoever holds the slave side
// sees the device vanish, as when a USB adapter is pulled. The other members may be called from
// any thread.
class PtySensor {
public:
    // Throws std::system_error when no pty can be opened.
    explicit PtySensor(PtySensorSettings settings);
    ~PtySensor();
    PtySensor(const PtySensor&) = delete;
    PtySensor& operator=(const PtySensor&) = delete;

    const std::string& slavePath() const { return m_slavePath; }
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    std::uint8_t address() const;
    RegisterValues registers() const;
    void setRegister(Register reg, std::uint16_t value);
    Faults faults() const;
    void setFaults(const Faults& faults);
    // Sends raw bytes as if the sensor had sent them: noise, or a frame made by a test.
    void inject(std::vector<std::uint8_t> bytes);

private:
    using Clock = Slave::Clock;
    using Bytes = Slave::Bytes;

    struct Outgoing {
        Bytes bytes;
        std::size_t sent = 0;
        Clock::time_point due; // when the next byte may go out
    };

    void run();
    void wake();
    void takeInput(Clock::time_point now);
    void queue(std::vector<Bytes> frames, Clock::time_point due);
    void collectTimedFrames(Clock::time_point now);
    void writeDue(Clock::time_point now);
    Clock::duration byteInterval() const;
    std::optional<Clock::time_point> nextWake() const;
    int lineBaud() const;

    PtySensorSettings m_settings;
    FileDescriptor m_master;
    FileDescriptor m_wakeRead;
    FileDescriptor m_wakeWrite;
    std::string m_slavePath;

    mutable std::mutex m_mutex; // guards m_slave and m_injected
    Slave m_slave;
    std::vector<Bytes> m_injected;

    // Touched by the sensor's thread only.
    std::deque<Outgoing> m_outgoing;
    bool m_writeBlocked = false; // the line's buffer is full: wait until it takes bytes again
    bool m_hungUp = false;       // nobody has the slave side open

    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace kv7000::sensor
