/*
 * Plays a sensor on simulated time: nothing happens until run() is called, and the port's `now` is
 * its only clock. run() first hears new writes, then queues due uploads, then delivers the chunks
 * whose time has come. Replies and uploads both pass through send(), which cuts them into timed
 * chunks in `m_outgoing` and moves `m_lineFreeAt` on, and that time in turn decides whether the
 * next request is heard. All random choices come from one seeded generator, so changing the number
 * or order of draws changes every later event of a seed.
 */
#include "scheduled_sensor.h"

#include <algorithm>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t RequestBytes = 8;
// The setting registers 0x0A01 to 0x0A06 that the sensor echoes.
constexpr std::uint16_t FirstSetting = 0x0A01;
constexpr std::uint16_t LastSetting = 0x0A06;
constexpr std::uint16_t AddressRegister = 0x0B00;
constexpr auto Sleep = 1300ms;
constexpr auto Awake = 900ms;

std::uint16_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return static_cast<std::uint16_t>(bytes[index] << 8 | bytes[index + 1]);
}

} // namespace

// The CRC goes out low byte first, unlike the register words: 01 03 00 00 00 0A gives 0xCDC5 and
// is sent with C5 CD at its end.
std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> bytes) {
    unsigned crc = 0xFFFF;
    for (const unsigned byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1;
        }
    }
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

// Starting at the current size of `written` makes the sensor ignore whatever was sent before it
// existed.
ScheduledSensor::ScheduledSensor(FakeSerialPort& port, std::uint32_t seed, Timing timing)
    : m_port(port)
    , m_random(seed)
    , m_timing(timing)
    , m_heard(port.written.size())
    , m_lineFreeAt(port.now)
    , m_nextUpload(port.now + timing.uploadEvery) {}

// Register 7 holds 0x1777. As 0x111 is odd, the values stay distinct over all 16-bit addresses
// even after the sum wraps.
std::uint16_t ScheduledSensor::registerValue(std::size_t address) {
    return static_cast<std::uint16_t>(0x1000 + 0x111 * address);
}

void ScheduledSensor::run() {
    while (m_heard < m_port.written.size()) {
        hear(m_port.written[m_heard++]);
    }
    // With a zero period `m_nextUpload` would never move on and the loop below would not end.
    if (m_timing.uploadEvery > 0ms) {
        while (m_nextUpload <= m_port.now) {
            if (!asleepAt(m_nextUpload)) {
                send(registerFrame(0, 7), m_nextUpload);
            }
            m_nextUpload += m_timing.uploadEvery;
        }
    }
    // Chunks are delivered one at a time: each may make the tool write, which the next run hears.
    const auto due = std::find_if(m_outgoing.begin(), m_outgoing.end(),
                                  [this](const Chunk& chunk) { return chunk.at > m_port.now; });
    // Due chunks leave the queue before the first delivery, since deliver() runs foreign handlers.
    std::vector<Chunk> now(m_outgoing.begin(), due);
    m_outgoing.erase(m_outgoing.begin(), due);
    for (const Chunk& chunk : now) {
        m_port.deliver(chunk.bytes);
    }
}

void ScheduledSensor::hear(const std::vector<std::uint8_t>& request) {
    // Like a simple slave it has one frame buffer: while a reply is still to go out, a further
    // request is lost.
    if (request.size() != RequestBytes || asleepAt(m_port.now) || m_lineFreeAt > m_port.now) {
        return;
    }
    const std::uint8_t station = request[0];
    if (station != Station && station != 0xFA) {
        return;
    }
    // The longest delay must be at least 2 ms, or the distribution's range is invalid.
    std::uniform_int_distribution<long long> delay(2, m_timing.longestDelay.count());
    const LineTime from = m_port.now + std::chrono::milliseconds{delay(m_random)};
    const std::uint16_t address = wordAt(request, 2);
    const std::uint16_t value = wordAt(request, 4);
    // 125 registers make 250 data bytes, which still fits the reply's one-byte length.
    if (request[1] == 0x03 && value >= 1 && value <= 125) {
        send(registerFrame(address, value), from);
    } else if (request[1] == 0x06 && address >= FirstSetting && address <= LastSetting) {
        std::uint16_t echoed = value;
        if (std::bernoulli_distribution(m_timing.clipsWrites)(m_random)) {
            echoed = static_cast<std::uint16_t>(value + 1);
        }
        // Records the value sent back, not the one asked for: a clipped write of 3 is stored as 4.
        // The line is free here, so the echo starts exactly at `from`.
        m_echoes.emplace(std::pair{address, echoed}, from);
        send(withCrc({Station, 0x06, request[2], request[3], static_cast<std::uint8_t>(echoed >> 8),
                      static_cast<std::uint8_t>(echoed & 0xFF)}),
             from);
    } else if (request[1] == 0x06 && address == AddressRegister) {
        send(withCrc({request[5], 0x06, 0x01, request[5]}), from);
    } else {
        // Also answers reads of 0 or more than 125 registers and writes to other registers;
        // function 0x03 comes back as 0x83.
        send(withCrc({Station, static_cast<std::uint8_t>(request[1] | 0x80), 0x01}), from);
    }
}

// The frame leaves once the line is free, in pieces split at random bytes with gaps between.
void ScheduledSensor::send(std::vector<std::uint8_t> frame, LineTime from) {
    LineTime at = std::max(from, m_lineFreeAt);
    std::uniform_int_distribution<int> pieces(1, m_timing.piecesAtMost);
    std::uniform_int_distribution<long long> gap(0, m_timing.longestGap.count());
    std::vector<std::size_t> cuts;
    // Cuts lie strictly inside the frame, and repeats are dropped below, so no piece is empty.
    // Cuts 6, 3, 6 of a 9-byte frame become ends 3, 6, 9: three pieces of three bytes.
    std::uniform_int_distribution<std::size_t> cut(1, frame.size() - 1);
    for (int i = pieces(m_random); i > 1; --i) {
        cuts.push_back(cut(m_random));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    cuts.push_back(frame.size());
    std::size_t begin = 0;
    for (const std::size_t end : cuts) {
        const Chunk chunk{at,
                          {frame.begin() + static_cast<std::ptrdiff_t>(begin),
                           frame.begin() + static_cast<std::ptrdiff_t>(end)}};
        // Inserting after equal times keeps pieces with a zero gap in frame order; run() relies on
        // the queue being sorted.
        const auto place =
            std::upper_bound(m_outgoing.begin(), m_outgoing.end(), at,
                             [](LineTime time, const Chunk& other) { return time < other.at; });
        m_outgoing.insert(place, chunk);
        begin = end;
        at += std::chrono::milliseconds{gap(m_random)};
    }
    m_lineFreeAt = at + 2ms;
}

bool ScheduledSensor::asleepAt(LineTime time) const {
    // Counted from the clock's epoch, each 2200 ms cycle sleeps for its first 1300 ms: at 3500 ms
    // the remainder is 1300, so the sensor is awake.
    return m_timing.sleeps && time.time_since_epoch() % (Sleep + Awake) < Sleep;
}

std::vector<std::uint8_t> ScheduledSensor::registerFrame(std::uint16_t first,
                                                         std::uint16_t count) const {
    std::vector<std::uint8_t> frame{Station, 0x03, static_cast<std::uint8_t>(2 * count)};
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint16_t value = registerValue(first + k);
        frame.push_back(static_cast<std::uint8_t>(value >> 8));
        frame.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return withCrc(std::move(frame));
}

} // namespace kv7000::testing
