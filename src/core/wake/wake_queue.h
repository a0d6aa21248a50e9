#pragma once

#include "form/tool.h"
#include "monitor/line_time.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv7000 {

enum class WakeOutcome { Confirmed, Exception, Mismatch, Expired, Cancelled };

// A request that waits for a sleeping sensor to wake.
struct QueuedRequest {
    SentRequest request;
    LineTime queuedAt;
    int tries = 1; // the operator's own send is the first; 0 while held back
    bool onTheWire = false;
    std::uint64_t id = 0;
};

// How a waiting request ended; `detail` holds the exception's code, or why it was cancelled.
struct EndedRequest {
    QueuedRequest request;
    WakeOutcome outcome = WakeOutcome::Confirmed;
    std::uint8_t exceptionCode = 0;
    std::string detail;
};

// Requests that wait for a sleeping sensor to wake. While waiting is on, every request the
// operator sends stays here until the sensor confirms it: a write when its echo matches, a read
// when its reply came. Unanswered, it is sent again: the head every probe interval while nothing is
// heard, and the whole queue one after another as soon as the sensor is heard (an upload, or an
// answered probe), so that all of it goes out inside one awake window. Each send first restores
// what the tool's state awaited when the request first went out, so the receive handler meets the
// reply exactly as it would have then. A request the operator makes while another is on the wire
// is held back and sent once that one's reply or timeout has come and the line is quiet, so that
// requests never leave back to back. Off, it does nothing at all. The caller calls advance() at
// nextDeadline().
class WakeQueue {
public:
    static constexpr std::chrono::milliseconds DefaultProbeInterval{500};
    static constexpr std::chrono::milliseconds MinProbeInterval{50};
    static constexpr std::chrono::milliseconds MaxProbeInterval{60000};
    static constexpr std::chrono::seconds DefaultExpiry{600};
    static constexpr std::chrono::seconds MinExpiry{1};
    static constexpr std::chrono::seconds MaxExpiry{24 * 60 * 60};
    // Between a reply and the next request, so the receive handler meets the reply first.
    static constexpr std::chrono::milliseconds NextRequestGap{10};

    using Clock = std::function<LineTime()>;

    WakeQueue(Tool& tool, Clock clock);

    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    // False (and kept) outside their ranges.
    bool setProbeInterval(std::chrono::milliseconds interval);
    bool setExpiry(std::chrono::seconds expiry);
    std::chrono::milliseconds probeInterval() const { return m_probeInterval; }
    std::chrono::seconds expiry() const { return m_expiry; }

    // Ends every waiting request as cancelled, or the one with this id; false when that one has
    // already ended.
    void cancelAll(const std::string& reason);
    bool cancel(std::uint64_t id, const std::string& reason);

    // Sends what is due, ends what expired, and cancels everything once the port is closed.
    void advance(LineTime now);
    std::optional<LineTime> nextDeadline() const;

    const std::deque<QueuedRequest>& waiting() const { return m_waiting; }
    // Since when the oldest request waits; none while nothing waits.
    std::optional<LineTime> waitingSince() const;

    void setOnEnded(std::function<void(const EndedRequest&)> onEnded) {
        m_onEnded = std::move(onEnded);
    }

private:
    void takeSent(const SentRequest& sent);
    bool hold(const SentRequest& sent);
    void replaceOlder(const SentRequest& sent);
    void takeExchange(const Exchange& exchange);
    void takeLateReply(const Exchange& exchange);
    void takeAnswer(std::size_t index, const Exchange& exchange);
    void scheduleAfterAnswer(const Exchange& exchange);
    bool lineBusy() const;
    // The gap before the next request: at least the line's silence.
    std::chrono::nanoseconds quietGap() const;
    std::optional<std::size_t> firstHeld() const;
    void end(std::size_t index, WakeOutcome outcome, std::uint8_t code, std::string detail);
    void send(std::size_t index, LineTime now);
    std::optional<std::size_t> onTheWire() const;
    // The next request of the awake window not yet tried in it.
    std::optional<std::size_t> nextInWindow() const;

    Tool& m_tool;
    Clock m_clock;
    bool m_enabled = false;
    std::chrono::milliseconds m_probeInterval = DefaultProbeInterval;
    std::chrono::seconds m_expiry = DefaultExpiry;
    std::deque<QueuedRequest> m_waiting;
    // While the sensor is heard, the requests already sent in this awake window.
    bool m_awake = false;
    std::vector<std::uint64_t> m_triedInWindow;
    std::uint64_t m_nextId = 1;
    std::optional<LineTime> m_nextSend;
    bool m_sending = false; // set while this queue itself sends, so its own send is not queued
    std::function<void(const EndedRequest&)> m_onEnded;
};

// The outcome as scripts print it: confirmed, exception NN, mismatch, expired, cancelled.
std::string wakeOutcomeText(const EndedRequest& ended);

} // namespace kv7000
