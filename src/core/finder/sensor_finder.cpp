#include "finder/sensor_finder.h"

#include "input/port_numbering.h"
#include "monitor/reply_timeout.h"
#include "monitor/rtu_framing.h"
#include "protocol/reply_layout.h"
#include "protocol/request_frame.h"

#include <algorithm>

namespace kv7000 {
namespace {

// Registers 0 (moisture) and 1 (supply voltage) take four bytes.
constexpr std::size_t ValueBytes = 4;
// station | 0x83 | exception code | CRC
constexpr std::size_t ExceptionCodeIndex = 2;
constexpr std::uint8_t ReadException = ReadHoldingRegisters | ExceptionFlag;

// The line is always 8N1.
std::string lineSettings(int baud) {
    return std::to_string(baud) + ",N,8,1";
}

RequestFrame closed(RequestFrame frame) {
    closeFrame(frame);
    return frame;
}

// A device's exception reply to the search's reads.
bool isReadException(std::span<const std::uint8_t> frame) {
    return frame.size() == ExceptionFrameBytes && frame[FunctionIndex] == ReadException &&
           crcValid(frame);
}

} // namespace

SensorFinder::SensorFinder(SerialPort& port, Clock clock)
    : m_port(port)
    , m_clock(std::move(clock)) {
    m_monitor.setOnExchange([this](const Exchange& exchange) {
        if (m_onExchange) {
            Exchange searched = exchange;
            searched.search = true;
            m_onExchange(searched);
        }
    });
}

SensorFinder::~SensorFinder() {
    if (searching()) {
        end();
    }
    if (m_ownsPort) {
        m_port.setOnComm({});
        m_port.setLineObserver(nullptr);
    }
}

void SensorFinder::start(FinderOptions options, LineTime now) {
    if (searching()) {
        end();
    }
    m_options = std::move(options);
    m_cancelled = false;
    m_fractionAtEnd = 1.0;
    m_results = {};
    m_portDone.assign(m_options.ports.size(), false);
    m_started = now;
    m_lastCall = now;
    m_sweep = 1;
    m_portIndex = 0;
    m_phase = Phase::Probing;
    // Installed once and kept to the end: replacing the handler from inside a receive event would
    // destroy the function that is running.
    if (!m_ownsPort) {
        m_port.setOnComm([this](int commEvent) { portEvent(commEvent); });
        m_port.setLineObserver(&m_monitor);
        m_ownsPort = true;
    }
    if (m_options.ports.empty() || m_options.bauds.empty()) {
        end();
        return;
    }
    beginPort(now);
}

void SensorFinder::bytesArrived(std::span<const std::uint8_t> bytes, LineTime now) {
    if (!searching()) {
        return;
    }
    m_lastCall = now;
    // Every frame is recorded where it was heard before the search moves on.
    bool answered = false;
    for (const Bytes& frame : takeFrames(bytes)) {
        answered = record(frame) || answered;
    }
    if (answered) {
        moveOn(now);
    }
}

void SensorFinder::portEvent(int commEvent) {
    if (searching()) {
        if (commEvent == comm_event::Receive) {
            bytesArrived(m_port.Input(), m_clock());
        } else if (!m_port.PortOpen()) {
            portLost(m_clock());
        }
    }
    if (m_afterPortEvent) {
        m_afterPortEvent();
    }
}

// The port closed under the search: the device went away or its connection failed. What was found
// there stays, and the port is not probed on at every baud rate.
void SensorFinder::portLost(LineTime now) {
    const FinderPort& port = currentPort();
    const std::string reason = m_port.lastError();
    m_results.lost.push_back(
        {port.number, port.device, reason.empty() ? "the device went away" : reason});
    m_portDone[m_portIndex] = true;
    nextPort(now);
}

void SensorFinder::advance(LineTime now) {
    m_monitor.advance(now);
    if (!searching() || now < m_deadline) {
        return;
    }
    m_lastCall = now;
    if (m_phase == Phase::Sweeping) {
        nextStation(now);
    } else if (++m_baudIndex < m_options.bauds.size()) {
        probe(now);
    } else {
        nextPort(now);
    }
}

std::optional<LineTime> SensorFinder::nextDeadline() const {
    if (!searching()) {
        return std::nullopt;
    }
    const auto watched = m_monitor.nextDeadline();
    return watched ? std::min(m_deadline, *watched) : m_deadline;
}

void SensorFinder::cancel() {
    if (searching()) {
        m_cancelled = true;
        end();
    }
}

void SensorFinder::setAfterPortEvent(std::function<void()> callback) {
    m_afterPortEvent = std::move(callback);
}

void SensorFinder::setOnExchange(std::function<void(const Exchange&)> onExchange) {
    m_onExchange = std::move(onExchange);
}

bool SensorFinder::searching() const {
    return m_phase == Phase::Probing || m_phase == Phase::Sweeping;
}

FinderProgress SensorFinder::progress() const {
    FinderProgress progress;
    progress.sweep = m_sweep;
    if (m_phase == Phase::Ended) {
        progress.fraction = m_fractionAtEnd;
        return progress;
    }
    if (!searching()) {
        return progress;
    }
    progress.port = currentPort().number;
    progress.device = currentPort().device;
    progress.baud = currentBaud();
    if (m_phase == Phase::Sweeping) {
        progress.station = m_station;
    }
    progress.fraction = fractionDone();
    return progress;
}

double SensorFinder::fractionDone() const {
    if (m_options.keepTryingFor && m_options.keepTryingFor->count() > 0) {
        const std::chrono::duration<double> passed = m_lastCall - m_started;
        const std::chrono::duration<double> whole = *m_options.keepTryingFor;
        return std::min(passed / whole, 1.0);
    }
    return probeShare();
}

// Each port of the sweep counts its baud rates and, with the station sweep, its stations; a
// port that ends early counts whole.
double SensorFinder::probeShare() const {
    const std::size_t stations =
        m_options.sweepStations ? std::size_t{LastSweepStation - FirstSweepStation + 1} : 0;
    const std::size_t perPort = m_options.bauds.size() + stations;
    std::size_t done = m_portIndex * perPort;
    if (m_phase == Phase::Sweeping) {
        done += m_options.bauds.size() + std::size_t{m_station} - FirstSweepStation;
    } else {
        done += m_baudIndex;
    }
    return static_cast<double>(done) / static_cast<double>(m_options.ports.size() * perPort);
}

void SensorFinder::beginPort(LineTime now) {
    m_phase = Phase::Probing;
    m_baudIndex = 0;
    probe(now);
}

void SensorFinder::probe(LineTime now) {
    if (const auto failure = openAtCurrentBaud()) {
        const FinderPort& port = currentPort();
        m_results.unopened.push_back({port.number, port.device, *failure});
        m_portDone[m_portIndex] = true;
        nextPort(now);
        return;
    }
    static const RequestFrame ServiceProbe = closed(addressReadRequest());
    send(ServiceProbe, DefaultTurnaroundMargin, now);
}

// The reason when the port cannot be opened at the baud rate.
std::optional<std::string> SensorFinder::openAtCurrentBaud() {
    if (m_port.PortOpen()) {
        m_port.setPortOpen(false);
    }
    const int number = currentPort().number;
    if (number < 1 || number > PortCount ||
        !m_port.setCommPort(static_cast<std::int16_t>(number))) {
        return "not a port of the port list";
    }
    if (!m_port.setSettings(lineSettings(currentBaud()))) {
        return "the port refuses " + lineSettings(currentBaud());
    }
    if (!m_port.setPortOpen(true)) {
        return m_port.lastError();
    }
    m_port.setInputLen(0);
    m_port.setInputMode(1);
    m_port.setRThreshold(1);
    return std::nullopt;
}

void SensorFinder::askStation(LineTime now) {
    send(closed(registerReadRequest(m_station, ReadHoldingRegisters, 0, 1)), SweepMargin, now);
}

void SensorFinder::send(std::span<const std::uint8_t> request, std::chrono::milliseconds margin,
                        LineTime now) {
    // What was heard for the request before goes; a late reply to it that comes from now on
    // still counts, as a frame from its own station.
    m_port.setInBufferCount(0);
    m_heard.clear();
    // The monitor judges the request by the same timeout as the search.
    m_monitor.setTurnaroundMargin(margin);
    const bool sent = m_port.Output(request);
    m_deadline = now + replyTimeout(request, currentBaud(), margin) + m_port.linkDelay();
    if (!sent && !m_port.PortOpen()) {
        portLost(now);
    }
}

void SensorFinder::moveOn(LineTime now) {
    if (m_phase == Phase::Sweeping) {
        nextStation(now);
        return;
    }
    m_portDone[m_portIndex] = true;
    if (m_options.sweepStations) {
        m_phase = Phase::Sweeping;
        m_station = FirstSweepStation;
        askStation(now);
        return;
    }
    nextPort(now);
}

void SensorFinder::nextStation(LineTime now) {
    if (m_station == LastSweepStation) {
        nextPort(now);
        return;
    }
    ++m_station;
    askStation(now);
}

void SensorFinder::nextPort(LineTime now) {
    if (const auto next = portToSearch(m_portIndex + 1)) {
        m_portIndex = *next;
        beginPort(now);
        return;
    }
    const auto first = portToSearch(0);
    const bool timeLeft =
        m_options.keepTryingFor && now - m_started < LineDuration{*m_options.keepTryingFor};
    if (first && timeLeft) {
        ++m_sweep;
        m_portIndex = *first;
        beginPort(now);
        return;
    }
    end();
}

std::optional<std::size_t> SensorFinder::portToSearch(std::size_t from) const {
    for (std::size_t index = from; index < m_portDone.size(); ++index) {
        if (!m_portDone[index]) {
            return index;
        }
    }
    return std::nullopt;
}

void SensorFinder::end() {
    m_fractionAtEnd = m_cancelled && searching() ? fractionDone() : 1.0;
    m_phase = Phase::Ended;
    m_heard.clear();
    if (m_port.PortOpen()) {
        m_port.setPortOpen(false);
    }
    // Nothing more can come on the closed port: what the monitor still waits for ends, each at
    // its own deadline, so that the last probe is logged too.
    for (auto deadline = m_monitor.nextDeadline(); deadline; deadline = m_monitor.nextDeadline()) {
        m_monitor.advance(*deadline);
    }
}

// Appends the bytes and takes out every register frame they complete. Each possible frame is
// judged once, when its last byte arrives, so that a flood of bytes costs no more than its length.
std::vector<SensorFinder::Bytes> SensorFinder::takeFrames(std::span<const std::uint8_t> bytes) {
    const std::size_t judged = m_heard.size();
    m_heard.insert(m_heard.end(), bytes.begin(), bytes.end());
    std::vector<Bytes> frames;
    std::size_t taken = 0;
    for (std::size_t at = 0; at + MinFrameBytes <= m_heard.size(); ++at) {
        const auto rest = std::span<const std::uint8_t>(m_heard).subspan(at);
        const auto length = frameLength(rest);
        if (!length || *length > rest.size() || at + *length <= judged) {
            continue;
        }
        const auto frame = rest.first(*length);
        if (isRegisterFrame(frame) || isReadException(frame)) {
            frames.emplace_back(frame.begin(), frame.end());
            taken = at + *length;
            at = taken - 1;
        }
    }
    // A frame that starts further back than the longest frame has been judged whole already.
    const std::size_t keep = MaxFrameBytes - 1;
    if (m_heard.size() - taken > keep) {
        taken = m_heard.size() - keep;
    }
    m_heard.erase(m_heard.begin(), m_heard.begin() + static_cast<std::ptrdiff_t>(taken));
    return frames;
}

// Records the device that sent the frame; whether it answers the request on the line.
bool SensorFinder::record(std::span<const std::uint8_t> frame) {
    const FinderPort& port = currentPort();
    FoundSensor sensor{port.number,         port.device,  currentBaud(),
                       frame[StationIndex], std::nullopt, std::nullopt};
    if (isReadException(frame)) {
        sensor.exceptionCode = frame[ExceptionCodeIndex];
    } else if (frame[ByteCountIndex] >= ValueBytes) {
        sensor.values =
            SensorValues{wordAt(frame, FirstRegisterIndex), wordAt(frame, FirstRegisterIndex + 2)};
    }
    auto& sensors = m_results.sensors;
    const auto known = std::find_if(sensors.begin(), sensors.end(), [&](const FoundSensor& s) {
        return s.port == sensor.port && s.address == sensor.address;
    });
    if (known == sensors.end()) {
        sensors.push_back(sensor);
    } else if (!sensor.exceptionCode) {
        known->exceptionCode.reset();
        if (!known->values) {
            known->values = sensor.values;
        }
    }
    // Any station answers the service probe; a station of the sweep answers for itself.
    return m_phase == Phase::Probing || sensor.address == m_station;
}

} // namespace kv7000
