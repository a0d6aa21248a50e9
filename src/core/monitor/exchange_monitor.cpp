#include "monitor/exchange_monitor.h"

#include "monitor/rtu_framing.h"
#include "protocol/reply_layout.h"

#include <algorithm>
#include <utility>

namespace kv7000 {
namespace {

// station | function | 0x80 | exception code | CRC
constexpr std::size_t ExceptionCodeIndex = 2;
// A write's echo: station | 06 | register hi | register lo | value hi | value lo | CRC
constexpr std::size_t EchoRegisterIndex = 2;

bool isExceptionOf(const SensorRequest& request, std::span<const std::uint8_t> frame) {
    return frame.size() > FunctionIndex &&
           frame[FunctionIndex] == (request.function | ExceptionFlag);
}

// The service address is answered by any sensor; a sensor answers an address change from its new
// address, but refuses it from the old one.
bool fromAnsweringStation(const SensorRequest& request, std::uint8_t station, bool exception) {
    if (request.station == ServiceStation) {
        return true;
    }
    if (request.kind == ExchangeKind::AddressChange && !exception) {
        return station == newAddress(request);
    }
    return station == request.station;
}

// Whether a frame that begins with `head` can still be the reply of `request`: the request's
// function or its exception, and for a register reply the byte count the read asks for.
bool canBeReplyOf(const SensorRequest& request, std::span<const std::uint8_t> head) {
    if (head.size() <= FunctionIndex) {
        return true;
    }
    if (isExceptionOf(request, head)) {
        return true;
    }
    if (head[FunctionIndex] != request.function) {
        return false;
    }
    const auto expected = expectedReplyLength(request);
    if (expected && request.function == ReadRegisters && head.size() > ByteCountIndex) {
        return RegisterFrameOverhead + head[ByteCountIndex] == *expected;
    }
    return true;
}

// Whether a whole frame has the shape of the reply of `request`: its function and its length.
bool hasReplyShape(const SensorRequest& request, std::span<const std::uint8_t> frame) {
    if (frame.size() < MinFrameBytes || !canBeReplyOf(request, frame)) {
        return false;
    }
    const auto length = replyLength(request, frame);
    return !length || frame.size() == *length;
}

// How a frame with a valid CRC answers a request, from not at all to exactly.
enum class Match {
    None,
    // Shaped as its reply, but from a station that does not answer it.
    OtherStation,
    // The echo of the request's register with another value.
    OtherValue,
    Exact,
};

Match matchOf(const SensorRequest& request, std::span<const std::uint8_t> frame) {
    if (!hasReplyShape(request, frame)) {
        return Match::None;
    }
    const bool exception = isExceptionOf(request, frame);
    if (!fromAnsweringStation(request, frame[StationIndex], exception)) {
        return Match::OtherStation;
    }
    if (exception || request.kind != ExchangeKind::Write) {
        return Match::Exact;
    }
    // An echo of another register answers another write.
    if (wordAt(frame, EchoRegisterIndex) != request.address) {
        return Match::None;
    }
    return wordAt(frame, EchoValueIndex) == request.value ? Match::Exact : Match::OtherValue;
}

Outcome judged(const SensorRequest& request, std::span<const std::uint8_t> frame, Match match) {
    if (match == Match::OtherStation) {
        return Outcome::WrongStation;
    }
    return isExceptionOf(request, frame) ? Outcome::Exception : Outcome::Answered;
}

} // namespace

void ExchangeMonitor::bytesWritten(std::span<const std::uint8_t> bytes, LineTime at) {
    if (bytes.empty()) {
        return;
    }
    advance(at);
    // Bytes nobody waits for end where a request begins; a reply on its way, late or not, goes on
    // arriving.
    if (!m_frame.bytes.empty() && replyCandidate() == nullptr && lateCandidate() == nullptr) {
        endFrame();
    }
    forgetUnanswered(at);
    // The last request's late reply may come until now; from here on for one more timeout.
    for (Pending& unanswered : m_unanswered) {
        if (!unanswered.lateUntil) {
            unanswered.lateUntil =
                std::max(at, unanswered.deadline + unanswered.record.replyTimeout);
        }
    }
    if (m_pending.size() >= MaxWaitingRequests) {
        endUnanswered(0);
    }
    Pending pending;
    pending.request = sensorRequest(bytes);
    pending.record.kind = pending.request.kind;
    pending.record.station = pending.request.station;
    pending.record.function = pending.request.function;
    pending.record.request.assign(bytes.begin(), bytes.end());
    pending.record.sent = at;
    pending.record.transport = m_link.transport;
    pending.record.replyTimeout = replyTimeout(bytes, m_baud, m_margin) + m_link.roundTrip;
    pending.deadline = at + pending.record.replyTimeout;
    m_pending.push_back(std::move(pending));
    ++m_counters.requests;
}

void ExchangeMonitor::bytesArrived(std::span<const std::uint8_t> bytes, LineTime at) {
    advance(at);
    for (const std::uint8_t byte : bytes) {
        takeByte(byte, at);
    }
}

void ExchangeMonitor::advance(LineTime now) {
    // In time order, so that a frame given up before a timeout is judged while its request waits;
    // at the same time the request ends first, and a reply it leaves unfinished is cut short.
    for (;;) {
        const auto earliest = std::min_element(
            m_pending.begin(), m_pending.end(),
            [](const Pending& a, const Pending& b) { return a.deadline < b.deadline; });
        const auto frameDue = frameDeadline();
        const bool requestDue = earliest != m_pending.end() && now >= earliest->deadline;
        if (frameDue && now >= *frameDue && (!requestDue || *frameDue < earliest->deadline)) {
            endFrame();
        } else if (requestDue) {
            endUnanswered(static_cast<std::size_t>(earliest - m_pending.begin()));
        } else {
            return;
        }
    }
}

std::optional<LineTime> ExchangeMonitor::nextDeadline() const {
    std::optional<LineTime> next = frameDeadline();
    for (const Pending& pending : m_pending) {
        if (!next || pending.deadline < *next) {
            next = pending.deadline;
        }
    }
    return next;
}

bool ExchangeMonitor::setBaudRate(int baud) {
    if (baud < 1) {
        return false;
    }
    m_baud = baud;
    return true;
}

bool ExchangeMonitor::setTurnaroundMargin(std::chrono::milliseconds margin) {
    if (!isValidTurnaroundMargin(margin)) {
        return false;
    }
    m_margin = margin;
    return true;
}

void ExchangeMonitor::setOnExchange(std::function<void(const Exchange&)> onExchange) {
    m_onExchange = std::move(onExchange);
}

void ExchangeMonitor::takeByte(std::uint8_t byte, LineTime at) {
    if (m_frame.bytes.empty()) {
        m_frame.first = at;
    }
    m_frame.bytes.push_back(byte);
    m_frame.last = at;
    const auto end = frameEnd();
    if ((end && m_frame.bytes.size() >= *end) || m_frame.bytes.size() >= MaxFrameBytes) {
        endFrame();
    }
}

// A reply is framed by what its request asks for (an address change's reply is shorter than its
// function says); any other frame by its own head.
std::optional<std::size_t> ExchangeMonitor::frameEnd() const {
    const auto& bytes = m_frame.bytes;
    if (const Pending* candidate = replyCandidate()) {
        return replyLength(candidate->request, bytes);
    }
    if (const Pending* late = lateCandidate()) {
        return replyLength(late->request, bytes);
    }
    return frameLength(bytes);
}

// A frame whose length its head tells waits for the rest as long as a turnaround, a reply at least
// until its request's timeout: adapters deliver one frame in chunks further apart than 3.5
// characters. Any other frame ends at the silence.
std::optional<LineTime> ExchangeMonitor::frameDeadline() const {
    const auto& bytes = m_frame.bytes;
    if (bytes.empty()) {
        return std::nullopt;
    }
    const Pending* candidate = replyCandidate();
    if (!frameEnd() && endsAtSilence(bytes)) {
        return m_frame.last + frameSilence(m_baud);
    }
    const LineTime turnaround = m_frame.last + m_margin;
    return candidate ? std::max(turnaround, candidate->deadline) : turnaround;
}

const ExchangeMonitor::Pending* ExchangeMonitor::replyCandidate() const {
    if (m_frame.bytes.empty() || m_frame.shown) {
        return nullptr;
    }
    for (const Pending& pending : m_pending) {
        if (canBeReplyOf(pending.request, m_frame.bytes)) {
            return &pending;
        }
    }
    return nullptr;
}

const ExchangeMonitor::Pending* ExchangeMonitor::lateCandidate() const {
    if (m_frame.bytes.empty()) {
        return nullptr;
    }
    for (const Pending& unanswered : m_unanswered) {
        if (canBeReplyOf(unanswered.request, m_frame.bytes)) {
            return &unanswered;
        }
    }
    return nullptr;
}

void ExchangeMonitor::forgetUnanswered(LineTime now) {
    std::erase_if(m_unanswered, [now](const Pending& unanswered) {
        return unanswered.lateUntil && now > *unanswered.lateUntil;
    });
}

void ExchangeMonitor::endFrame() {
    // The frame leaves as a copy of its own size, which becomes the exchange's reply; the buffer
    // keeps its room for the next frame, so that a poll does not grow it byte by byte again.
    Frame frame{
        {m_frame.bytes.begin(), m_frame.bytes.end()}, m_frame.first, m_frame.last, m_frame.shown};
    m_frame.bytes.clear();
    m_frame.shown = false;
    const std::span<const std::uint8_t> bytes = frame.bytes;
    forgetUnanswered(frame.last);
    if (crcValid(bytes)) {
        if (pairWithRequest(frame.bytes, frame.last, frame.shown)) {
            return;
        }
    } else if (!frame.shown) {
        // A damaged reply: the oldest waiting request it is shaped for.
        for (std::size_t i = 0; i < m_pending.size(); ++i) {
            if (hasReplyShape(m_pending[i].request, bytes)) {
                endWaiting(i, Outcome::BadCrc, std::move(frame.bytes), frame.last);
                return;
            }
        }
    }
    if (frame.shown) {
        return;
    }
    endUnasked(std::move(frame.bytes), frame.first);
}

// The oldest request the frame answers exactly, else the oldest it answers with another value,
// else the oldest waiting one it is shaped for from another station; at each step a request still
// waiting comes before one that ended unanswered, since an answer in time is the likelier (a
// probe sent again, a proof read after a read that found nobody).
bool ExchangeMonitor::pairWithRequest(std::vector<std::uint8_t>& frame, LineTime last, bool shown) {
    for (const Match wanted : {Match::Exact, Match::OtherValue, Match::OtherStation}) {
        const auto matches = [&](const Pending& p) { return matchOf(p.request, frame) == wanted; };
        const auto late = wanted == Match::OtherStation
                              ? m_unanswered.end()
                              : std::find_if(m_unanswered.begin(), m_unanswered.end(), matches);
        const auto waiting =
            shown ? m_pending.end() : std::find_if(m_pending.begin(), m_pending.end(), matches);
        const bool lateFound = late != m_unanswered.end();
        const bool waitingFound = waiting != m_pending.end();
        if (waitingFound) {
            const auto index = static_cast<std::size_t>(waiting - m_pending.begin());
            const Outcome outcome = judged(waiting->request, frame, wanted);
            endWaiting(index, outcome, std::move(frame), last);
            return true;
        }
        if (lateFound) {
            endLate(static_cast<std::size_t>(late - m_unanswered.begin()), frame, last);
            return true;
        }
    }
    return false;
}

void ExchangeMonitor::endLate(std::size_t index, std::vector<std::uint8_t>& frame, LineTime last) {
    Exchange record = std::move(m_unanswered[index].record);
    m_unanswered.erase(m_unanswered.begin() + static_cast<std::ptrdiff_t>(index));
    record.outcome = Outcome::Late;
    record.reply = std::move(frame);
    record.roundTrip = last - record.sent;
    if ((record.reply[FunctionIndex] & ExceptionFlag) != 0) {
        record.exceptionCode = record.reply[ExceptionCodeIndex];
    }
    finish(record);
}

void ExchangeMonitor::endWaiting(std::size_t index, Outcome outcome,
                                 std::vector<std::uint8_t> reply, LineTime last) {
    Pending pending = std::move(m_pending[index]);
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
    Exchange& record = pending.record;
    record.outcome = outcome;
    record.reply = std::move(reply);
    record.roundTrip = last - record.sent;
    if (outcome == Outcome::Exception) {
        record.exceptionCode = record.reply[ExceptionCodeIndex];
    }
    finish(record);
}

void ExchangeMonitor::endUnanswered(std::size_t index) {
    const bool ownsFrame = replyCandidate() == &m_pending[index];
    const bool lastWritten = index + 1 == m_pending.size();
    Pending pending = std::move(m_pending[index]);
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
    Exchange& record = pending.record;
    if (ownsFrame) {
        // What came so far is shown with it; the rest may still make it a late reply.
        record.outcome = Outcome::CutShort;
        record.reply = m_frame.bytes;
        record.roundTrip = m_frame.last - record.sent;
        m_frame.shown = true;
    } else {
        record.outcome = Outcome::NoReply;
    }
    if (!lastWritten) {
        pending.lateUntil = pending.deadline + record.replyTimeout;
    }
    if (m_unanswered.size() >= MaxWaitingRequests) {
        m_unanswered.erase(m_unanswered.begin());
    }
    m_unanswered.push_back(pending);
    finish(record);
}

void ExchangeMonitor::endUnasked(std::vector<std::uint8_t> bytes, LineTime first) {
    Exchange record;
    const bool upload = isRegisterFrame(bytes);
    record.kind = upload ? ExchangeKind::Upload : ExchangeKind::Noise;
    record.outcome = upload ? Outcome::Upload : Outcome::Noise;
    record.station = bytes.front();
    record.function = bytes.size() > 1 ? bytes[1] : std::uint8_t{0};
    record.reply = std::move(bytes);
    record.sent = first;
    record.transport = m_link.transport;
    finish(record);
}

void ExchangeMonitor::finish(const Exchange& record) {
    switch (record.outcome) {
    case Outcome::Answered:
        ++m_counters.answered;
        if (record.roundTrip) {
            m_roundTrips.add(*record.roundTrip);
        }
        break;
    case Outcome::Exception:
        ++m_counters.exceptions;
        break;
    case Outcome::WrongStation:
        ++m_counters.wrongStation;
        break;
    case Outcome::BadCrc:
        ++m_counters.badCrc;
        break;
    case Outcome::CutShort:
    case Outcome::NoReply:
        ++m_counters.noReply;
        break;
    case Outcome::Late:
        // It was counted unanswered when its timeout passed.
        --m_counters.noReply;
        ++m_counters.late;
        break;
    case Outcome::Upload:
        ++m_counters.uploads;
        break;
    case Outcome::Noise:
        break;
    }
    if (m_onExchange) {
        m_onExchange(record);
    }
}

} // namespace kv7000
