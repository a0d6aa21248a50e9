// The Telnet and RFC 2217 decoder under any bytes from the network, cut into chunks anywhere:
// it never holds more than one subnegotiation, every data byte it gives is one the peer sent
// (no more data than input), it answers no more than it is asked, and a link that failed stays
// failed.

#include "fuzz_tool.h"
#include "transport/rfc2217_link.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace kv7000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the chunk length, the rest is the stream.
    const std::size_t chunk = std::size_t{data[0]} + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    Rfc2217Link link;
    link.setLine(LineSettings{19200, Parity::None, 8, 1});
    std::size_t dataOut = 0;
    std::size_t answers = 0;
    bool failed = false;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const auto in = link.incoming(stream.subspan(at, std::min(chunk, stream.size() - at)));
        dataOut += in.data.size();
        answers += in.answer.size();
        if (failed) {
            REQUIRE(link.readiness() == LinkReadiness::Failed);
        }
        failed = link.readiness() == LinkReadiness::Failed;
    }
    REQUIRE(dataOut <= stream.size());
    // An answer per request at most (a refusal only once per option and direction), and the
    // line's settings once: never more than the peer sent, bar those.
    REQUIRE(answers <= stream.size() + 2 * 256 * 3 + 64);
    const auto escaped = link.outgoing(stream);
    REQUIRE(escaped.size() >= stream.size() && escaped.size() <= 2 * stream.size());
    return 0;
}
