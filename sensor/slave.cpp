#include "sensor/slave.h"

#include "sensor/crc16.h"
#include "sensor/line_timing.h"

#include <algorithm>

namespace kv7000::sensor {

namespace {

// Request: address | function | word 1 high, low | word 2 high, low | CRC low, high.
// Word 1 is the start register (03) or the register (06); word 2 the count (03) or value (06).
constexpr std::size_t RequestSize = 8;
constexpr std::size_t AddressAt = 0;
constexpr std::size_t FunctionAt = 1;
constexpr std::size_t FirstWordAt = 2;
constexpr std::size_t SecondWordAt = 4;

constexpr std::uint8_t ReadHoldingRegisters = 0x03;
constexpr std::uint8_t WriteSingleRegister = 0x06;
constexpr std::uint8_t ExceptionFlag = 0x80;

constexpr std::uint8_t IllegalFunction = 0x01;
constexpr std::uint8_t IllegalDataAddress = 0x02;
constexpr std::uint8_t IllegalDataValue = 0x03;

constexpr std::uint16_t MaxReadCount = 125;
// 0x0A01..0x0A06 write registers 2..7.
constexpr std::uint16_t FirstSettingAddress = 0x0A01;
constexpr std::uint16_t LastSettingAddress = 0x0A06;
constexpr std::size_t FirstSettingRegister = index(Register::RangeCoefficient);
constexpr std::uint16_t StationAddressRegister = 0x0B00;
// Reply to an address change: new address | 06 | 01 | new address | CRC.
constexpr std::uint8_t AddressChangeMarker = 0x01;
// An upload carries registers 0..6.
constexpr std::uint16_t UploadRegisterCount = 7;
// One step of the sleep time is ten sensor seconds.
constexpr int SensorSecondsPerSleepStep = 10;

std::uint16_t wordAt(std::span<const std::uint8_t> frame, std::size_t at) {
    return static_cast<std::uint16_t>((frame[at] << 8) | frame[at + 1]);
}

void appendWord(Slave::Bytes& frame, std::uint16_t value) {
    frame.push_back(static_cast<std::uint8_t>(value >> 8));
    frame.push_back(static_cast<std::uint8_t>(value & 0xFFU));
}

} // namespace

Slave::Slave(const SlaveSettings& settings, Clock::time_point start)
    : m_address(settings.address)
    , m_registers(settings.registers, settings.drift, start)
    , m_sensorSecond(std::max(settings.sensorSecond, std::chrono::milliseconds(1)))
    , m_faults(settings.faults)
    , m_ownBaud(settings.ownBaud)
    , m_lastByte(start)
    , m_sleeping(settings.sleeping)
    // The first wake is due at once, so that the first advance() makes its upload.
    , m_fallAsleep(start)
    , m_wakeUp(start) {
    scheduleUpload(start);
}

std::vector<Slave::Bytes> Slave::receive(std::span<const std::uint8_t> bytes,
                                         Clock::time_point now) {
    std::vector<Bytes> replies = advance(now);
    if (!lineAtOwnBaud()) { // bytes at another rate are noise to it and break a frame begun
        m_pending.clear();
        return replies;
    }
    if (bytes.empty() || !m_awake) { // asleep, the line is dead to it
        return replies;
    }
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    m_lastByte = now;
    scan(now, replies);
    return replies;
}

std::vector<Slave::Bytes> Slave::advance(Clock::time_point now) {
    if (!m_pending.empty() && now - m_lastByte >= silenceTime(m_baud)) {
        m_pending.clear();
    }
    std::vector<Bytes> frames;
    const bool woke = m_sleeping && followSleepCycle(now);
    // An upload at a rate the line is not set to is lost.
    const bool heard = !m_faults.noReply && lineAtOwnBaud();
    if (woke && m_registers.stored(Register::Mode) == UploadMode && heard) {
        frames.push_back(uploadFrame(now));
    }
    if (m_nextUpload && now >= *m_nextUpload) {
        if (heard) {
            frames.push_back(uploadFrame(now));
        }
        const auto interval = wakeDuration();
        // A late wake-up sends one frame, not a burst of the ones it missed.
        m_nextUpload = std::max(*m_nextUpload + interval, now + interval);
    }
    return frames;
}

std::optional<Slave::Clock::time_point> Slave::nextDeadline() const {
    std::optional<Clock::time_point> deadline = m_nextUpload;
    const auto include = [&deadline](Clock::time_point at) {
        deadline = deadline ? std::min(*deadline, at) : at;
    };
    if (m_sleeping) {
        include(m_awake ? m_fallAsleep : m_wakeUp);
    }
    if (!m_pending.empty()) {
        include(m_lastByte + silenceTime(m_baud));
    }
    return deadline;
}

void Slave::setBaud(int baud) {
    if (baud > 0) {
        m_baud = baud;
    }
}

void Slave::setRegister(Register reg, std::uint16_t value, Clock::time_point now) {
    m_registers.store(reg, value);
    if (reg == Register::Mode || reg == Register::WakeTime) {
        scheduleUpload(now);
    }
}

void Slave::scan(Clock::time_point now, std::vector<Bytes>& replies) {
    std::size_t at = 0;
    while (m_pending.size() - at >= RequestSize) {
        const auto candidate = std::span<const std::uint8_t>(m_pending).subspan(at, RequestSize);
        if (!hasValidCrc(candidate)) {
            ++at;
            continue;
        }
        if (auto reply = answer(candidate, now)) {
            replies.push_back(std::move(*reply));
        }
        at += RequestSize;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
}

std::optional<Slave::Bytes> Slave::answer(std::span<const std::uint8_t> request,
                                          Clock::time_point now) {
    if (request.size() < RequestSize) {
        return std::nullopt;
    }
    const std::uint8_t address = request[AddressAt];
    if (address != m_address && address != ServiceAddress) {
        return std::nullopt;
    }
    const std::uint8_t function = request[FunctionAt];
    Bytes reply;
    if (m_faults.floodBytes > 0) {
        reply = flood();
    } else if (m_faults.exceptionCode != 0) {
        reply = exception(function, m_faults.exceptionCode);
    } else if (function == ReadHoldingRegisters) {
        reply = readRegisters(wordAt(request, FirstWordAt), wordAt(request, SecondWordAt), now);
    } else if (function == WriteSingleRegister) {
        reply = writeRegister(wordAt(request, FirstWordAt), wordAt(request, SecondWordAt), now);
    } else {
        reply = exception(function, IllegalFunction);
    }
    if (m_faults.noReply) {
        return std::nullopt;
    }
    return reply;
}

Slave::Bytes Slave::readRegisters(std::uint16_t start, std::uint16_t count, Clock::time_point now) {
    if (count == 0 || count > MaxReadCount) {
        return exception(ReadHoldingRegisters, IllegalDataAddress);
    }
    Bytes reply{m_address, ReadHoldingRegisters, static_cast<std::uint8_t>(2 * count)};
    for (std::uint32_t address = start; address < start + count; ++address) {
        appendWord(reply, address < RegisterCount
                              ? m_registers.read(static_cast<std::uint16_t>(address), now)
                              : 0);
    }
    return finish(std::move(reply));
}

Slave::Bytes Slave::writeRegister(std::uint16_t address, std::uint16_t value,
                                  Clock::time_point now) {
    if (address >= FirstSettingAddress && address <= LastSettingAddress) {
        const std::size_t target = FirstSettingRegister + (address - FirstSettingAddress);
        if ((m_faults.notKeptRegisters >> target & 1U) == 0) {
            setRegister(static_cast<Register>(target), value, now);
        }
        Bytes reply{m_address, WriteSingleRegister};
        appendWord(reply, address);
        appendWord(reply, value);
        return finish(std::move(reply));
    }
    if (address == StationAddressRegister) {
        if (value < 1 || value > HighestAddress) {
            return exception(WriteSingleRegister, IllegalDataValue);
        }
        m_address = static_cast<std::uint8_t>(value);
        return finish({m_address, WriteSingleRegister, AddressChangeMarker, m_address});
    }
    return exception(WriteSingleRegister, IllegalDataAddress);
}

Slave::Bytes Slave::exception(std::uint8_t function, std::uint8_t code) {
    return finish({m_address, static_cast<std::uint8_t>(function | ExceptionFlag), code});
}

Slave::Bytes Slave::flood() {
    Bytes bytes(m_faults.floodBytes);
    std::uniform_int_distribution<unsigned> byte(0, UINT8_MAX);
    std::generate(bytes.begin(), bytes.end(),
                  [&] { return static_cast<std::uint8_t>(byte(m_random)); });
    return bytes;
}

Slave::Bytes Slave::uploadFrame(Clock::time_point now) {
    Bytes frame{m_address, ReadHoldingRegisters, 2 * UploadRegisterCount};
    for (std::uint16_t i = 0; i < UploadRegisterCount; ++i) {
        appendWord(frame, m_registers.read(i, now));
    }
    return finish(std::move(frame));
}

Slave::Bytes Slave::finish(Bytes frame) const {
    appendCrc(frame);
    if (m_faults.badCrc) {
        frame[frame.size() - 2] ^= 0xFFU;
    }
    return frame;
}

void Slave::scheduleUpload(Clock::time_point now) {
    // A sleeping slave uploads when it wakes instead.
    if (m_sleeping || m_registers.stored(Register::Mode) != UploadMode) {
        m_nextUpload.reset();
        return;
    }
    m_nextUpload = now + wakeDuration();
}

// Moves the sleep cycle on to `now`; true when the slave woke on the way and is still awake.
bool Slave::followSleepCycle(Clock::time_point now) {
    bool woke = false;
    for (;;) {
        if (now >= m_fallAsleep && m_wakeUp > m_fallAsleep) {
            m_awake = false;
            m_pending.clear();
        }
        if (now < m_wakeUp) {
            return woke && m_awake;
        }
        // A late call walks through the cycles it missed, so that every sleep among them counts;
        // each lasts at least a millisecond.
        wakeUp(m_wakeUp);
        woke = true;
    }
}

// Starts the cycle due at `at` with the wake and sleep times stored now.
void Slave::wakeUp(Clock::time_point at) {
    m_fallAsleep = at + wakeDuration();
    m_wakeUp = m_fallAsleep + sleepDuration();
    m_awake = true;
}

std::chrono::milliseconds Slave::wakeDuration() const {
    // A wake time of 0 would upload without pause or wake for no time at all; the sensor stays
    // awake at least one second.
    return std::max<std::uint16_t>(m_registers.stored(Register::WakeTime), 1) * m_sensorSecond;
}

bool Slave::lineAtOwnBaud() const {
    return !m_ownBaud || *m_ownBaud == m_baud;
}

std::chrono::milliseconds Slave::sleepDuration() const {
    return m_registers.stored(Register::SleepTime) * SensorSecondsPerSleepStep * m_sensorSecond;
}

} // namespace kv7000::sensor
