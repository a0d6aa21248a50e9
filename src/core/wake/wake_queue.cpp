#include "wake/wake_queue.h"

#include "monitor/rtu_framing.h"
#include "monitor/sensor_request.h"
#include "monitor/wording.h"

#include <algorithm>
#include <cstdio>

namespace kv7000 {
namespace {

constexpr int EmptyBuffer = 0;
constexpr int TakeAllWaiting = 0;
constexpr int ByteArrayInput = 1;
constexpr int NoReceiveEvents = 0;

// A newer request takes the place of an older one that would do the same: a write to the same
// register, or any read (a newer read asks for what the operator wants to see now).
bool replaces(const SentRequest& newer, const SentRequest& older) {
    const SensorRequest a = sensorRequest(newer.bytes);
    const SensorRequest b = sensorRequest(older.bytes);
    if (a.kind != b.kind) {
        return false;
    }
    switch (a.kind) {
    case ExchangeKind::Write:
    case ExchangeKind::AddressChange:
        return a.station == b.station && a.address == b.address;
    case ExchangeKind::Read:
    case ExchangeKind::AddressRead:
        return true;
    default:
        return newer.bytes == older.bytes;
    }
}

// The echo's register and value, after its station and before its CRC.
constexpr std::size_t EchoFirst = 1;
constexpr std::size_t EchoEnd = 6;

// A write is confirmed by an echo of its function, register and value (a sensor asked at the
// service address answers from its own); other answers by coming at all.
bool confirms(const Exchange& exchange) {
    if (exchange.kind != ExchangeKind::Write) {
        return true;
    }
    const auto& reply = exchange.reply;
    const auto& request = exchange.request;
    return reply.size() == request.size() && request.size() >= EchoEnd &&
           std::equal(request.begin() + EchoFirst, request.begin() + EchoEnd,
                      reply.begin() + EchoFirst);
}

} // namespace

WakeQueue::WakeQueue(Tool& tool, Clock clock)
    : m_tool(tool)
    , m_clock(std::move(clock)) {
    m_tool.addRequestListener([this](const SentRequest& sent) { takeSent(sent); });
    m_tool.setRequestHolder([this](const SentRequest& sent) { return hold(sent); });
    m_tool.addExchangeListener([this](const Exchange& exchange) { takeExchange(exchange); });
    m_tool.addLineChangeListener([this](const std::string& reason) { cancelAll(reason); });
}

void WakeQueue::setEnabled(bool enabled) {
    if (m_enabled && !enabled) {
        cancelAll(translatable("core", "等待已关闭"));
    }
    m_enabled = enabled;
}

bool WakeQueue::setProbeInterval(std::chrono::milliseconds interval) {
    if (interval < MinProbeInterval || interval > MaxProbeInterval) {
        return false;
    }
    m_probeInterval = interval;
    return true;
}

bool WakeQueue::setExpiry(std::chrono::seconds expiry) {
    if (expiry < MinExpiry || expiry > MaxExpiry) {
        return false;
    }
    m_expiry = expiry;
    return true;
}

void WakeQueue::replaceOlder(const SentRequest& sent) {
    for (std::size_t i = m_waiting.size(); i > 0; --i) {
        if (replaces(sent, m_waiting[i - 1].request)) {
            end(i - 1, WakeOutcome::Cancelled, 0, translatable("core", "被新的请求取代"));
        }
    }
}

void WakeQueue::takeSent(const SentRequest& sent) {
    if (!m_enabled || m_sending) {
        return;
    }
    replaceOlder(sent);
    // Whatever else was on the wire was just cut off by this request.
    for (QueuedRequest& waiting : m_waiting) {
        waiting.onTheWire = false;
    }
    const LineTime now = m_clock();
    m_waiting.push_back(QueuedRequest{sent, now, 1, true, m_nextId++});
    m_triedInWindow.push_back(m_waiting.back().id);
    if (!m_awake) {
        m_nextSend = now + m_probeInterval;
    }
}

bool WakeQueue::hold(const SentRequest& sent) {
    if (!m_enabled || m_sending || !lineBusy()) {
        return false;
    }
    replaceOlder(sent);
    m_waiting.push_back(QueuedRequest{sent, m_clock(), 0, false, m_nextId++});
    return true;
}

void WakeQueue::takeExchange(const Exchange& exchange) {
    if (exchange.outcome == Outcome::Late) {
        takeLateReply(exchange);
    } else if (const auto index = onTheWire();
               index && exchange.request == m_waiting[*index].request.bytes) {
        takeAnswer(*index, exchange);
    } else if (!m_waiting.empty() && exchange.request.empty() && crcValid(exchange.reply)) {
        // The sensor is awake (an upload, or a frame of its own): everything goes out now, one
        // after another; a request on the wire that it missed goes again in this window.
        m_awake = true;
        m_triedInWindow.clear();
        if (!onTheWire()) {
            m_nextSend = m_clock() + quietGap();
        }
    }
    // What was held back goes out once the line is free.
    if (firstHeld() && !lineBusy()) {
        const LineTime soon = m_clock() + quietGap();
        m_nextSend = m_nextSend ? std::min(*m_nextSend, soon) : soon;
    }
}

// A reply after the timeout answers the waiting request it was sent for.
void WakeQueue::takeLateReply(const Exchange& exchange) {
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].tries > 0 && exchange.request == m_waiting[i].request.bytes) {
            takeAnswer(i, exchange);
            return;
        }
    }
}

void WakeQueue::takeAnswer(std::size_t index, const Exchange& exchange) {
    m_waiting[index].onTheWire = false;
    const bool exception = exchange.outcome == Outcome::Exception ||
                           (exchange.outcome == Outcome::Late && exchange.exceptionCode != 0);
    const bool answered =
        exchange.outcome == Outcome::Answered || exchange.outcome == Outcome::Late;
    if (exception) {
        m_awake = true;
        end(index, WakeOutcome::Exception, exchange.exceptionCode, {});
    } else if (answered) {
        m_awake = true;
        end(index, confirms(exchange) ? WakeOutcome::Confirmed : WakeOutcome::Mismatch, 0, {});
    }
    scheduleAfterAnswer(exchange);
}

void WakeQueue::scheduleAfterAnswer(const Exchange& exchange) {
    if (m_waiting.empty()) {
        m_awake = false;
        m_nextSend.reset();
        return;
    }
    if (m_awake && nextInWindow()) {
        m_nextSend = m_clock() + quietGap();
        return;
    }
    // The window is over (or the sensor was never heard): probe with the head again.
    m_awake = false;
    m_triedInWindow.clear();
    m_nextSend = exchange.sent + m_probeInterval;
}

void WakeQueue::advance(LineTime now) {
    if (m_waiting.empty()) {
        return;
    }
    if (!m_tool.MSComm1.PortOpen()) {
        cancelAll(translatable("core", "串口已关闭"));
        return;
    }
    for (std::size_t i = m_waiting.size(); i > 0; --i) {
        if (now - m_waiting[i - 1].queuedAt >= m_expiry) {
            end(i - 1, WakeOutcome::Expired, 0, {});
        }
    }
    if (m_waiting.empty() || lineBusy() || !m_nextSend || now < *m_nextSend) {
        return;
    }
    auto index = firstHeld();
    if (!index) {
        index = m_awake ? nextInWindow() : std::optional<std::size_t>{0};
    }
    m_nextSend.reset();
    send(index.value_or(0), now);
}

std::optional<LineTime> WakeQueue::nextDeadline() const {
    if (m_waiting.empty()) {
        return std::nullopt;
    }
    LineTime deadline = m_waiting.front().queuedAt + m_expiry;
    for (const QueuedRequest& waiting : m_waiting) {
        deadline = std::min(deadline, waiting.queuedAt + m_expiry);
    }
    // While the line is busy, the end of its exchange wakes the queue.
    if (m_nextSend && !lineBusy()) {
        deadline = std::min(deadline, *m_nextSend);
    }
    // The port may be closed behind the queue's back; look at it now and then.
    return std::min(deadline, m_clock() + m_probeInterval);
}

std::optional<LineTime> WakeQueue::waitingSince() const {
    if (m_waiting.empty()) {
        return std::nullopt;
    }
    return m_waiting.front().queuedAt;
}

void WakeQueue::cancelAll(const std::string& reason) {
    while (!m_waiting.empty()) {
        end(0, WakeOutcome::Cancelled, 0, reason);
    }
    m_awake = false;
    m_nextSend.reset();
}

bool WakeQueue::cancel(std::uint64_t id, const std::string& reason) {
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].id == id) {
            end(i, WakeOutcome::Cancelled, 0, reason);
            return true;
        }
    }
    return false;
}

void WakeQueue::end(std::size_t index, WakeOutcome outcome, std::uint8_t code, std::string detail) {
    EndedRequest ended{m_waiting[index], outcome, code, std::move(detail)};
    m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_onEnded) {
        m_onEnded(ended);
    }
}

void WakeQueue::send(std::size_t index, LineTime now) {
    QueuedRequest& waiting = m_waiting[index];
    const SentRequest& request = waiting.request;
    // Nothing else may run meanwhile. A box the operator has open does not stop it: every box is
    // the last thing its handler does to the tool's state, so the send cannot pull anything from
    // under it.
    m_tool.gate.runBeside([this, &waiting, &request] {
        auto& port = m_tool.MSComm1;
        auto& state = m_tool.state;
        port.setInBufferCount(EmptyBuffer);
        port.setInputLen(TakeAllWaiting);
        port.setInputMode(ByteArrayInput);
        port.setRThreshold(NoReceiveEvents);
        state.CmdKind = request.cmdKind;
        state.ReplyLength = request.replyLength;
        state.CmdText = request.cmdText;
        state.pendingRequest = request.bytes;
        state.readReplyDue.reset();
        m_tool.window.txtCommand.text = request.cmdText;
        m_tool.window.txtState.text.clear();
        port.setRThreshold(request.receiveThreshold);
        waiting.onTheWire = true;
        ++waiting.tries;
        m_sending = true;
        if (!port.Output(request.bytes)) {
            waiting.onTheWire = false;
        }
        m_sending = false;
    });
    m_triedInWindow.push_back(waiting.id);
    if (!waiting.onTheWire) {
        m_nextSend = now + m_probeInterval;
    }
}

bool WakeQueue::lineBusy() const {
    return onTheWire().has_value() || m_tool.monitor.awaitingReply();
}

std::chrono::nanoseconds WakeQueue::quietGap() const {
    return std::max<std::chrono::nanoseconds>(NextRequestGap,
                                              frameSilence(m_tool.monitor.baudRate()));
}

std::optional<std::size_t> WakeQueue::firstHeld() const {
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].tries == 0) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> WakeQueue::onTheWire() const {
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].onTheWire) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> WakeQueue::nextInWindow() const {
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        if (std::find(m_triedInWindow.begin(), m_triedInWindow.end(), m_waiting[i].id) ==
            m_triedInWindow.end()) {
            return i;
        }
    }
    return std::nullopt;
}

std::string wakeOutcomeText(const EndedRequest& ended) {
    switch (ended.outcome) {
    case WakeOutcome::Confirmed:
        return "confirmed";
    case WakeOutcome::Exception: {
        char text[16];
        std::snprintf(text, sizeof text, "exception %02X", ended.exceptionCode);
        return text;
    }
    case WakeOutcome::Mismatch:
        return "mismatch";
    case WakeOutcome::Expired:
        return "expired";
    case WakeOutcome::Cancelled:
        break;
    }
    return "cancelled";
}

} // namespace kv7000
