#pragma once

#include "finder/finder_options.h"
#include "finder/found_sensor.h"
#include "form/serial_port.h"
#include "monitor/exchange_monitor.h"
#include "monitor/line_time.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv7000 {

// What a search is trying at the moment.
struct FinderProgress {
    int port = 0; // 0 before the start and after the end
    std::string device;
    int baud = 0;
    std::optional<std::uint8_t> station; // while it asks the stations one by one
    int sweep = 0; // 1 for the first sweep of the ports; more while it waits for sleeping sensors
    // Share done, 1 at the end: of the probes of the one sweep, or of the time of a search that
    // repeats its sweeps. A cancelled search keeps the share it had reached.
    double fraction = 0.0;
};

// Finds sensors whatever their baud rate and address. On each port, at each baud rate, it sends
// the service-address read (station 250), which every sensor answers from its own address, and
// goes on once that probe's reply timeout has passed, or at once when a sensor answers. Any valid
// register frame heard counts as a sensor found, an upload of a waking sensor too, and so does an
// exception reply to a read (a device that is there but refuses it); garbled and foreign frames
// (bad CRC, other functions) do not. A port that goes away during the search is reported and left.
//
// An exchange monitor of its own watches the search's line, so that every probe, every reply and
// every upload heard can be logged like the form's exchanges, marked as the search's.
//
// It is driven from outside and reads no clock but the one it is given for the port's receive
// events: call start(), then advance() at nextDeadline(). It owns the port from the first start()
// on: its settings, its opening, its receive event and its line observer (until the finder is
// destroyed); it closes the port when a search ends. Give it a port that nothing else uses
// meanwhile.
class SensorFinder {
public:
    using Clock = std::function<LineTime()>;

    // `clock` times the bytes that the port's receive events bring.
    SensorFinder(SerialPort& port, Clock clock);
    ~SensorFinder();
    SensorFinder(const SensorFinder&) = delete;
    SensorFinder& operator=(const SensorFinder&) = delete;

    // Starts a search, ending the one running. Without ports or baud rates it ends at once.
    void start(FinderOptions options, LineTime now);
    // Bytes heard on the line at `now`; the port's receive events bring them here.
    void bytesArrived(std::span<const std::uint8_t> bytes, LineTime now);
    // Goes on when the reply timeout of the request on the line has passed.
    void advance(LineTime now);
    // When advance() has something to do; nothing once the search has ended.
    std::optional<LineTime> nextDeadline() const;
    // Ends the search at once, keeping what it found.
    void cancel();
    // Called after each event of the port has been handled, so that the driver can follow
    // nextDeadline() and show the progress. It must not destroy the finder.
    void setAfterPortEvent(std::function<void()> callback);
    // Called as each exchange on the search's line ends, with `search` set; an exchange still
    // waiting for its reply when a search ends is ended then. It must not destroy the finder.
    void setOnExchange(std::function<void(const Exchange&)> onExchange);

    bool searching() const;
    bool finished() const { return m_phase == Phase::Ended; }
    bool cancelled() const { return m_cancelled; }
    FinderProgress progress() const;
    const FinderResults& results() const { return m_results; }

private:
    enum class Phase { Idle, Probing, Sweeping, Ended };
    using Bytes = std::vector<std::uint8_t>;

    const FinderPort& currentPort() const { return m_options.ports[m_portIndex]; }
    int currentBaud() const { return m_options.bauds[m_baudIndex]; }
    void beginPort(LineTime now);
    void probe(LineTime now);
    std::optional<std::string> openAtCurrentBaud();
    void askStation(LineTime now);
    void send(std::span<const std::uint8_t> request, std::chrono::milliseconds margin,
              LineTime now);
    void portEvent(int commEvent);
    void portLost(LineTime now);
    void moveOn(LineTime now);
    void nextStation(LineTime now);
    void nextPort(LineTime now);
    std::optional<std::size_t> portToSearch(std::size_t from) const;
    void end();
    std::vector<Bytes> takeFrames(std::span<const std::uint8_t> bytes);
    bool record(std::span<const std::uint8_t> frame);
    double fractionDone() const;
    double probeShare() const;

    SerialPort& m_port;
    Clock m_clock;
    std::function<void()> m_afterPortEvent;
    std::function<void(const Exchange&)> m_onExchange;
    ExchangeMonitor m_monitor;
    FinderOptions m_options;
    Phase m_phase = Phase::Idle;
    bool m_cancelled = false;
    double m_fractionAtEnd = 1.0;
    bool m_ownsPort = false;
    std::size_t m_portIndex = 0;
    std::size_t m_baudIndex = 0;
    std::uint8_t m_station = 0;
    int m_sweep = 0;
    // Ports found or unopened: later sweeps leave them out.
    std::vector<bool> m_portDone;
    LineTime m_started;
    LineTime m_lastCall;
    LineTime m_deadline;
    // Bytes heard since the request went out, until they make a frame.
    Bytes m_heard;
    FinderResults m_results;
};

} // namespace kv7000
