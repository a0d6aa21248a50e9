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
    std::uint64_t late = 0; // answered after their reply timeout, before the next request
};

// Pairs every request written with what came back and tells each ended exchange, so that the
// operator sees the line itself, whatever the handlers make of it. It only watches: it sends
// nothing and cancels nothing. Every call takes the time; call advance() at nextDeadline().
//
// Requests written back to back all wait for their replies; a frame is paired with the oldest
// request it answers (a write with its own echo), never with a later one. A valid frame that
// answers no waiting request is a frame of its own (an upload, or noise) and the wait goes on, so
// an upload crossing a request leaves its reply intact. A reply that comes after its request's
// timeout is that request's late reply: the last request's until the next one is written, an
// earlier one's for one more reply timeout (a slow reply can come after the operator's next
// click); a request still waiting is paired first.
class ExchangeMonitor final : public LineObserver {
public:
    // Each write is one request.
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
    int baudRate() const { return m_baud; }
    // False (and kept) outside 10 to 60000 ms.
    bool setTurnaroundMargin(std::chrono::milliseconds margin);
    std::chrono::milliseconds turnaroundMargin() const { return m_margin; }

    // Called as each exchange ends; it must not feed the monitor.
    void setOnExchange(std::function<void(const Exchange&)> onExchange);

    // Once nothing is pending,
    // answered + late + noReply + badCrc + exceptions + wrongStation == requests.
    const ExchangeCounters& counters() const { return m_counters; }
    std::optional<RoundTripSummary> roundTrips() const { return m_roundTrips.summary(); }
    // Whether a request written still waits for its reply within its timeout.
    bool awaitingReply() const { return !m_pending.empty(); }

    // More requests than this waiting at once: the oldest ends unanswered.
    static constexpr std::size_t MaxWaitingRequests = 32;

private:
    struct Pending {
        SensorRequest request;
        Exchange record;
        LineTime deadline;
        // Once unanswered: until when its late reply may come; none for the last request written.
        std::optional<LineTime> lateUntil;
    };
    // The bytes of the frame arriving now, whoever it belongs to.
    struct Frame {
        std::vector<std::uint8_t> bytes;
        LineTime first;
        LineTime last;
        // Already shown as a cut-short reply: given up, it is not shown again.
        bool shown = false;
    };

    void takeByte(std::uint8_t byte, LineTime at);
    std::optional<std::size_t> frameEnd() const;
    std::optional<LineTime> frameDeadline() const;
    // The oldest waiting request whose reply the frame's head can still be.
    const Pending* replyCandidate() const;
    const Pending* lateCandidate() const;
    void forgetUnanswered(LineTime now);
    void endFrame();
    bool pairWithRequest(std::vector<std::uint8_t>& frame, LineTime last, bool shown);
    void endLate(std::size_t index, std::vector<std::uint8_t>& frame, LineTime last);
    void endWaiting(std::size_t index, Outcome outcome, std::vector<std::uint8_t> reply,
                    LineTime last);
    void endUnanswered(std::size_t index);
    void endUnasked(std::vector<std::uint8_t> bytes, LineTime first);
    void finish(const Exchange& record);

    int m_baud = 9600;
    std::chrono::milliseconds m_margin = DefaultTurnaroundMargin;
    LineLink m_link;
    std::function<void(const Exchange&)> m_onExchange;
    // Requests waiting for their replies, oldest first.
    std::vector<Pending> m_pending;
    // Requests that ended unanswered and may still get a late reply, oldest first.
    std::vector<Pending> m_unanswered;
    Frame m_frame;
    ExchangeCounters m_counters;
    RoundTrips m_roundTrips;
};

} // namespace kv7000
