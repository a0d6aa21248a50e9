#pragma once

#include "transport/link_codec.h"

#include <optional>

namespace kv7000 {

namespace mbap {
// MBAP header: transaction id (2), protocol id (2, always 0), length (2: unit id and PDU), unit id.
inline constexpr std::size_t TransactionAt = 0;
inline constexpr std::size_t ProtocolAt = 2;
inline constexpr std::size_t LengthAt = 4;
inline constexpr std::size_t UnitAt = 6;
inline constexpr std::size_t HeaderBytes = 7;
// A PDU holds 1 to 253 bytes, so the length field counts 2 to 254.
inline constexpr std::size_t MinLength = 2;
inline constexpr std::size_t MaxLength = 254;
} // namespace mbap

// Modbus TCP to a gateway that converts it to RTU. Each write of the form (one RTU request:
// station, PDU, CRC) becomes one MBAP frame with the next transaction id and the station as unit
// id, the CRC left off; a request that is no whole RTU frame with a valid CRC is not sent, as a
// sensor would ignore it. Each MBAP reply to the request outstanding becomes the RTU frame (unit
// id, PDU, CRC), so that everything above the port sees the line; a reply with another transaction
// id, or a second one, is dropped and counted. A header that cannot be MBAP loses the stream's
// framing: what is held and the rest of its chunk are dropped and counted, and reading starts again
// with the next chunk. At most one frame (260 bytes) is held.
class MbapLink final : public LinkCodec {
public:
    std::vector<std::uint8_t> setLine(const LineSettings&) override { return {}; }
    std::vector<std::uint8_t> outgoing(std::span<const std::uint8_t> bytes) override;
    LinkIncoming incoming(std::span<const std::uint8_t> bytes) override;
    LinkReadiness readiness() const override { return LinkReadiness::Ready; }
    std::string failure(const Wording&) const override { return {}; }
    LinkCounters counters() const override { return m_counters; }

private:
    // Judges what is held once its header or its whole frame is there; false when the header
    // cannot be MBAP. Bytes are held up to the end of one frame only, so a frame is always all
    // that is held.
    bool takeFrame(std::vector<std::uint8_t>& rtu);

    std::uint16_t m_lastTransaction = 0;
    std::optional<std::uint16_t> m_outstanding;
    std::vector<std::uint8_t> m_held;
    LinkCounters m_counters;
};

} // namespace kv7000
