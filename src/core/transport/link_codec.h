#pragma once

#include "input/line_settings.h"
#include "monitor/wording.h"
#include "transport/network_entry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kv7000 {

// Where a link stands with the line behind it.
enum class LinkReadiness {
    Waiting, // the remote line has not yet confirmed its settings: the form's bytes wait
    Ready,
    Failed, // the remote side refused what the line needs; failure() says what
};

// What came in on the connection.
struct LinkIncoming {
    std::vector<std::uint8_t> data;   // RTU bytes, as the line would carry them
    std::vector<std::uint8_t> answer; // to send back on the connection at once
};

// Bytes a link refused or dropped, each counted once; the log and the status bar's tool tip show
// them, so a peer that sends junk is seen without a debugger.
struct LinkCounters {
    std::uint64_t refusedOptions = 0;           // Telnet options we refused
    std::uint64_t ignoredCommands = 0;          // Telnet commands that mean nothing to a line
    std::uint64_t abandonedSubnegotiations = 0; // too long, cut off, or not understood
    std::uint64_t mismatchedReplies = 0;        // MBAP replies to no request outstanding
    std::uint64_t malformedFrames = 0;          // MBAP headers that cannot be a frame
    std::uint64_t unsentRequests = 0;           // requests that are no whole RTU frame
    friend bool operator==(const LinkCounters&, const LinkCounters&) = default;
};

// What a network transport does to the bytes between the port and its connection: the transport's
// own part of the byte stream, so that everything above the port sees RTU. One per connection;
// pure functions over bytes, with no clock and no socket.
class LinkCodec {
public:
    virtual ~LinkCodec() = default;

    // The line settings the port opens with: the bytes that ask the remote line for them, when the
    // transport can (RFC 2217); readiness() is Waiting until they are confirmed.
    virtual std::vector<std::uint8_t> setLine(const LineSettings& settings) = 0;
    // One write of the form (a whole request) as it goes on the connection; empty when it cannot
    // go at all (counted).
    virtual std::vector<std::uint8_t> outgoing(std::span<const std::uint8_t> bytes) = 0;
    virtual LinkIncoming incoming(std::span<const std::uint8_t> bytes) = 0;
    virtual LinkReadiness readiness() const = 0;
    // Why readiness() is Failed, in the wording's language; empty otherwise.
    virtual std::string failure(const Wording& wording) const = 0;
    virtual LinkCounters counters() const = 0;
};

std::unique_ptr<LinkCodec> makeLinkCodec(Transport transport);

// "refused_options=1 ..." for every counter that is not zero; empty when all are.
std::string linkCountersText(const LinkCounters& counters);

} // namespace kv7000
