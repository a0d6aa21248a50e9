#pragma once

#include "monitor/exchange.h"
#include "monitor/line_observer.h"
#include "monitor/reply_timeout.h"
#include "monitor/round_trips.h"
#include "monitor/sensor_request.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kv7000 {

struct ExchangeCounters {
    std::uint64_t requests = 0;
    std::uint64_t answered = 0;
    std::uint64_t noReply = 0; // no reply and cut short
    std::uint64_t badCrc = 0;
    std::uint64_t exceptions = 0;
    std::uint64_t wrongStation = 0;
    std::uint64_t uploads = 0;
};

// Pairs every request written with what came back and tells each ended exchange, so that the
// operator sees the line itself, whatever the handlers make of it. It only watches: it sends
// nothing and cancels nothing. Every call takes the time; call advance() at nextDeadline().
class ExchangeMonitor final : public LineObserver {
public:
    // Each write is one request; a new request ends the exchange before it.
    void bytesWritten(std::span<const std::uint8_t> bytes, LineTime at) override;
    void bytesArrived(std::span<const std::uint8_t> bytes, LineTime at) override;
    void lineOpened(int baud) override {
        setBaudRate(baud);
        m_link = {};
    }
    // Every exchange from now on is marked with the link, and waits its round trip longer.
    void linkChanged(const LineLink& link) override { m_link = link; }

    // Ends the exchange whose reply timeout has passed, and the frame nobody asked for once the
    // line has been quiet long enough.
    void advance(LineTime now);
    // When advance() has something to end; nothing while nothing waits.
    std::optional<LineTime> nextDeadline() const;

    // The line's baud rate, for framing and reply timeouts; false (and kept) when not positive.
    bool setBaudRate(int baud);
    // False (and kept) outside 10 to 60000 ms.
    bool setTurnaroundMargin(std::chrono::milliseconds margin);
    std::chrono::milliseconds turnaroundMargin() const { return m_margin; }

    // Called as each exchange ends; it must not feed the monitor.
    void setOnExchange(std::function<void(const Exchange&)> onExchange);

    // Once nothing is pending, answered + noReply + badCrc + exceptions + wrongStation == requests.
    const ExchangeCounters& counters() const { return m_counters; }
    std::optional<RoundTripSummary> roundTrips() const { return m_roundTrips.summary(); }

private:
    struct Pending {
        SensorRequest request;
        Exchange record;
        LineTime deadline;
        LineTime lastByte;
    };

    void takeReplyByte(std::uint8_t byte, LineTime at);
    void endPending(Outcome outcome);
    void endUnfinishedReply();
    void takeUnaskedByte(std::uint8_t byte, LineTime at);
    void endUnaskedFrame();
    std::optional<LineTime> unaskedDeadline() const;
    void finish(const Exchange& record);

    int m_baud = 9600;
    std::chrono::milliseconds m_margin = DefaultTurnaroundMargin;
    LineLink m_link;
    std::function<void(const Exchange&)> m_onExchange;
    std::optional<Pending> m_pending;
    // Bytes nobody asked for, until they make a frame.
    std::vector<std::uint8_t> m_unasked;
    LineTime m_unaskedFirst;
    LineTime m_unaskedLast;
    ExchangeCounters m_counters;
    RoundTrips m_roundTrips;
};

} // namespace kv7000
