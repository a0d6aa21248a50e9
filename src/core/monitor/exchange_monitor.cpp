#include "monitor/exchange_monitor.h"

#include "monitor/rtu_framing.h"

#include <utility>

namespace kv7000 {
namespace {

// station | function | 0x80 | exception code | CRC
constexpr std::size_t ExceptionCodeIndex = 2;

bool isException(const SensorRequest& request, std::span<const std::uint8_t> reply) {
    return reply.size() > 1 && reply[1] == (request.function | ExceptionFlag);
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

// A reply whose length has been reached, or whose length nothing tells.
Outcome judgeReply(const SensorRequest& request, std::span<const std::uint8_t> reply) {
    if (!crcValid(reply)) {
        return Outcome::BadCrc;
    }
    const bool exception = isException(request, reply);
    if (!fromAnsweringStation(request, reply[0], exception)) {
        return Outcome::WrongStation;
    }
    return exception ? Outcome::Exception : Outcome::Answered;
}

} // namespace

void ExchangeMonitor::bytesWritten(std::span<const std::uint8_t> bytes, LineTime at) {
    if (bytes.empty()) {
        return;
    }
    advance(at);
    if (!m_unasked.empty()) {
        endUnaskedFrame();
    }
    if (m_pending) {
        endUnfinishedReply();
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
    m_pending = std::move(pending);
    ++m_counters.requests;
}

void ExchangeMonitor::bytesArrived(std::span<const std::uint8_t> bytes, LineTime at) {
    advance(at);
    for (const std::uint8_t byte : bytes) {
        if (m_pending) {
            takeReplyByte(byte, at);
        } else {
            takeUnaskedByte(byte, at);
        }
    }
}

void ExchangeMonitor::advance(LineTime now) {
    if (m_pending && now >= m_pending->deadline) {
        endUnfinishedReply();
    }
    if (const auto deadline = unaskedDeadline(); deadline && now >= *deadline) {
        endUnaskedFrame();
    }
}

std::optional<LineTime> ExchangeMonitor::nextDeadline() const {
    if (m_pending) {
        return m_pending->deadline;
    }
    return unaskedDeadline();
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

void ExchangeMonitor::takeReplyByte(std::uint8_t byte, LineTime at) {
    auto& reply = m_pending->record.reply;
    reply.push_back(byte);
    m_pending->lastByte = at;
    const auto length = replyLength(m_pending->request, reply);
    if ((length && reply.size() >= *length) || reply.size() >= MaxFrameBytes) {
        endPending(judgeReply(m_pending->request, reply));
    }
}

void ExchangeMonitor::endUnfinishedReply() {
    const auto& reply = m_pending->record.reply;
    if (reply.empty()) {
        endPending(Outcome::NoReply);
    } else if (replyLength(m_pending->request, reply)) {
        endPending(Outcome::CutShort);
    } else {
        endPending(judgeReply(m_pending->request, reply));
    }
}

void ExchangeMonitor::endPending(Outcome outcome) {
    Pending pending = std::move(*m_pending);
    m_pending.reset();
    Exchange& record = pending.record;
    record.outcome = outcome;
    if (!record.reply.empty()) {
        record.roundTrip = pending.lastByte - record.sent;
    }
    if (outcome == Outcome::Exception) {
        record.exceptionCode = record.reply[ExceptionCodeIndex];
    }
    finish(record);
}

void ExchangeMonitor::takeUnaskedByte(std::uint8_t byte, LineTime at) {
    if (m_unasked.empty()) {
        m_unaskedFirst = at;
    }
    m_unasked.push_back(byte);
    m_unaskedLast = at;
    const auto length = frameLength(m_unasked);
    if ((length && m_unasked.size() >= *length) || m_unasked.size() >= MaxFrameBytes) {
        endUnaskedFrame();
    }
}

void ExchangeMonitor::endUnaskedFrame() {
    Exchange record;
    const bool upload = isRegisterFrame(m_unasked);
    record.kind = upload ? ExchangeKind::Upload : ExchangeKind::Noise;
    record.outcome = upload ? Outcome::Upload : Outcome::Noise;
    record.station = m_unasked.front();
    record.function = m_unasked.size() > 1 ? m_unasked[1] : std::uint8_t{0};
    record.reply = std::exchange(m_unasked, {});
    record.sent = m_unaskedFirst;
    record.transport = m_link.transport;
    finish(record);
}

// A frame whose length its head tells waits for the rest as long as a turnaround: adapters deliver
// one frame in chunks further apart than 3.5 characters. Any other frame ends at the silence.
std::optional<LineTime> ExchangeMonitor::unaskedDeadline() const {
    if (m_unasked.empty()) {
        return std::nullopt;
    }
    if (endsAtSilence(m_unasked)) {
        return m_unaskedLast + frameSilence(m_baud);
    }
    return m_unaskedLast + m_margin;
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
