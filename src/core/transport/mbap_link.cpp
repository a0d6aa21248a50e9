/*
 * Translates between RTU frames and MBAP frames, with one request outstanding at a time. A request
 * is checked, loses its CRC and gets a header whose transaction id is remembered. Incoming bytes
 * are gathered to a header, then to a whole frame, and a matching reply goes up as RTU with a CRC
 * computed anew. The held bytes and the outstanding id live from call to call, so chunks must come
 * in the order of the connection.
 */
#include "transport/mbap_link.h"

#include "protocol/crc16.h"
#include "protocol/reply_layout.h"

namespace kv7000 {
namespace {

// Station and function, then the CRC.
constexpr std::size_t MinRtuFrame = 4;
constexpr std::size_t CrcBytes = 2;

// The CRC travels low byte first, unlike the words of the MBAP header. A frame under two bytes
// would make the subtraction wrap, so outgoing() tests the size before it calls this.
bool hasValidCrc(std::span<const std::uint8_t> frame) {
    const std::uint16_t crc = crc16Modbus(frame.first(frame.size() - CrcBytes));
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

} // namespace

std::vector<std::uint8_t> MbapLink::outgoing(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < MinRtuFrame || bytes.size() - CrcBytes > mbap::MaxLength ||
        !hasValidCrc(bytes)) {
        ++m_counters.unsentRequests;
        return {};
    }
    // The ids start at 1 and wrap from 65535 to 0, so 0 is a usable id and only the empty optional
    // means none. A new request replaces the old id: a late reply to the earlier one then counts
    // as mismatched.
    const std::uint16_t transaction = ++m_lastTransaction;
    m_outstanding = transaction;
    // An 8-byte request has length 6 and goes out as 12 bytes: six of header, then station and
    // PDU.
    const auto length = static_cast<std::uint16_t>(bytes.size() - CrcBytes);
    std::vector<std::uint8_t> frame{
        static_cast<std::uint8_t>(transaction >> 8), static_cast<std::uint8_t>(transaction), 0, 0,
        static_cast<std::uint8_t>(length >> 8),      static_cast<std::uint8_t>(length)};
    frame.insert(frame.end(), bytes.begin(), bytes.end() - CrcBytes);
    return frame;
}

LinkIncoming MbapLink::incoming(std::span<const std::uint8_t> bytes) {
    LinkIncoming in;
    // Taken a frame's worth at a time, so that a flood never makes the held bytes grow.
    while (!bytes.empty()) {
        // The need is at least 1, so the loop moves on: takeFrame() judges the length as soon as
        // the seventh byte is in, and the smallest one it accepts, 2, makes a frame of 8 bytes.
        const std::size_t need =
            m_held.size() < mbap::HeaderBytes
                ? mbap::HeaderBytes - m_held.size()
                : mbap::UnitAt + wordAt(m_held, mbap::LengthAt) - m_held.size();
        const std::size_t take = std::min(need, bytes.size());
        m_held.insert(m_held.end(), bytes.begin(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (!takeFrame(in.data)) {
            // The framing is lost: the rest of this chunk is dropped with it.
            break;
        }
    }
    return in;
}

bool MbapLink::takeFrame(std::vector<std::uint8_t>& rtu) {
    if (m_held.size() < mbap::HeaderBytes) {
        return true;
    }
    const std::uint16_t length = wordAt(m_held, mbap::LengthAt);
    if (wordAt(m_held, mbap::ProtocolAt) != 0 || length < mbap::MinLength ||
        length > mbap::MaxLength) {
        ++m_counters.malformedFrames;
        m_held.clear();
        return false;
    }
    const std::size_t whole = mbap::UnitAt + length;
    if (m_held.size() < whole) {
        return true;
    }
    if (m_outstanding && wordAt(m_held, mbap::TransactionAt) == *m_outstanding) {
        m_outstanding.reset();
        const auto frame = std::span(m_held).subspan(mbap::UnitAt, length);
        const std::uint16_t crc = crc16Modbus(frame);
        rtu.insert(rtu.end(), frame.begin(), frame.end());
        rtu.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        rtu.push_back(static_cast<std::uint8_t>(crc >> 8));
    } else {
        ++m_counters.mismatchedReplies;
    }
    m_held.clear();
    return true;
}

} // namespace kv7000
