/*
 * Builds a new codec at each call to carry RTU over the chosen transport, and turns a codec's
 * counters into one line of text for people.
 */
#include "transport/link_codec.h"

#include "transport/mbap_link.h"
#include "transport/raw_link.h"
#include "transport/rfc2217_link.h"

namespace kv7000 {

std::unique_ptr<LinkCodec> makeLinkCodec(Transport transport) {
    switch (transport) {
    case Transport::Rfc2217:
        return std::make_unique<Rfc2217Link>();
    case Transport::ModbusTcp:
        return std::make_unique<MbapLink>();
    case Transport::Tcp:
        // Plain TCP shares the return below the switch, which also keeps the result non-null for a
        // value outside the enum.
        break;
    }
    return std::make_unique<RawLink>();
}

std::string linkCountersText(const LinkCounters& counters) {
    std::string text;
    const auto add = [&text](const char* name, std::uint64_t value) {
        if (value == 0) {
            return;
        }
        // The blank goes before a name and only once there is text, so skipped zeros leave no
        // stray blanks.
        if (!text.empty()) {
            text += ' ';
        }
        text += name;
        text += '=';
        text += std::to_string(value);
    };
    add("refused_options", counters.refusedOptions);
    add("ignored_commands", counters.ignoredCommands);
    add("abandoned_subnegotiations", counters.abandonedSubnegotiations);
    add("mismatched_replies", counters.mismatchedReplies);
    add("malformed_frames", counters.malformedFrames);
    add("unsent_requests", counters.unsentRequests);
    return text;
}

} // namespace kv7000
