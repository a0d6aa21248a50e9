#pragma once

#include "transport/link_codec.h"

namespace kv7000 {

// RTU over TCP: the bytes go as they are. The line's settings are the remote side's own.
class RawLink final : public LinkCodec {
public:
    std::vector<std::uint8_t> setLine(const LineSettings&) override { return {}; }
    std::vector<std::uint8_t> outgoing(std::span<const std::uint8_t> bytes) override {
        return {bytes.begin(), bytes.end()};
    }
    LinkIncoming incoming(std::span<const std::uint8_t> bytes) override {
        return {{bytes.begin(), bytes.end()}, {}};
    }
    LinkReadiness readiness() const override { return LinkReadiness::Ready; }
    std::string failure(const Wording&) const override { return {}; }
    LinkCounters counters() const override { return {}; }
};

} // namespace kv7000
