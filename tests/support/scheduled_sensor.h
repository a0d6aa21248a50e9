#pragma once

#include "fake_serial_port.h"

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace kv7000::testing {

// A sensor behind the fake port whose timing a seed decides: it answers each request it hears
// after a delay that may pass the reply timeout, in pieces split at any byte, or not at all while
// it sleeps; it uploads by itself at times of its own, crossing the requests; now and then it
// echoes a write with another value, as a sensor that clips it. Its frames never overlap on the
// line. Its registers hold fixed values that differ from one another, so that a value read back
// tells which register it came from. A request that comes while a frame of its own is still to go
// out is lost, as on a simple slave with one frame buffer.
class ScheduledSensor {
public:
    struct Timing {
        std::chrono::milliseconds longestDelay{400};
        std::chrono::milliseconds longestGap{15};
        int piecesAtMost = 4;
        bool sleeps = true;                       // asleep 1.3 s of every 2.2 s, hearing nothing
        double clipsWrites = 0.1;                 // share of writes echoed with another value
        std::chrono::milliseconds uploadEvery{0}; // none when zero
    };

    static constexpr std::uint8_t Station = 1;

    ScheduledSensor(FakeSerialPort& port, std::uint32_t seed, Timing timing);

    // What register `address` holds.
    static std::uint16_t registerValue(std::size_t address);

    // Hears what the tool wrote since the last call and sends what is due up to the port's now.
    void run();

    // Every (register, value) it echoed, and each echo's time.
    const std::multimap<std::pair<std::uint16_t, std::uint16_t>, LineTime>& echoes() const {
        return m_echoes;
    }

private:
    struct Chunk {
        LineTime at;
        std::vector<std::uint8_t> bytes;
    };

    void hear(const std::vector<std::uint8_t>& request);
    void send(std::vector<std::uint8_t> frame, LineTime from);
    bool asleepAt(LineTime time) const;
    std::vector<std::uint8_t> registerFrame(std::uint16_t first, std::uint16_t count) const;

    FakeSerialPort& m_port;
    std::mt19937 m_random;
    Timing m_timing;
    std::size_t m_heard = 0;
    std::vector<Chunk> m_outgoing; // in time order
    LineTime m_lineFreeAt{};
    LineTime m_nextUpload{};
    std::multimap<std::pair<std::uint16_t, std::uint16_t>, LineTime> m_echoes;
};

// The frame's bytes followed by their CRC-16/MODBUS, computed apart from the tool's own.
std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> bytes);

} // namespace kv7000::testing
