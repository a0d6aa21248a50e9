/*
 * Turns the text of a port entry into a transport, host and port, and back into text. Parsing goes
 * from left to right, scheme, slashes, host, port, and stops at the first problem, so the person
 * is told of one thing at a time. The scheme table serves both directions: the parser looks names
 * up in it and the writer takes them from it. Nothing is resolved or connected here; a host is
 * judged by its characters alone.
 */
#include "transport/network_entry.h"

#include "monitor/wording.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kv7000 {
namespace {

struct Scheme {
    std::string_view name;
    Transport transport;
};

// Names must be in lower case, since sameName() lowers only what the person typed. A transport
// without a row here cannot be parsed, and its name comes out empty.
constexpr std::array Schemes{
    Scheme{"tcp", Transport::Tcp},
    Scheme{"rfc2217", Transport::Rfc2217},
    Scheme{"modbus-tcp", Transport::ModbusTcp},
};

bool isSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the first argument is lowered, so the order matters: typed text first, table name second.
// The sizes are compared first because std::equal reads as many characters from b as a has.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == y; });
}

// A host name or IPv4 address: no brackets, no blanks, nothing that belongs to a path or a user.
bool isPlainHost(std::string_view host) {
    // The cast keeps bytes above 127, as in a UTF-8 name, from being negative where char is
    // signed; they would then count as blanks and be refused.
    return std::none_of(host.begin(), host.end(), [](char c) {
        return c == '[' || c == ']' || c == '/' || c == '\\' || c == '@' || c == ':' ||
               static_cast<unsigned char>(c) <= ' ';
    });
}

// Tests the characters and asks for one ':' at least, not the grammar of an address: "1:2" passes.
// The ':' requirement turns away an IPv4 address in brackets.
bool isIpv6Text(std::string_view address) {
    const bool allowed = std::all_of(address.begin(), address.end(), [](char c) {
        return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f') || c == ':' ||
               c == '.';
    });
    return allowed && address.find(':') != std::string_view::npos;
}

ParsedEntry problem(EntryProblem what) {
    return {std::nullopt, what};
}

} // namespace

bool isNetworkEntry(std::string_view text) {
    const std::size_t colon = text.find(':');
    // The colon's index is the length of the scheme, so "C:" gives 1 and stays a path. "host:502"
    // does pass, with "host" as its scheme, and the parser then reports an unknown scheme.
    if (colon == std::string_view::npos || colon < 2) {
        return false;
    }
    const std::string_view scheme = text.substr(0, colon);
    const char first = lower(scheme.front());
    return first >= 'a' && first <= 'z' &&
           std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter);
}

ParsedEntry parseNetworkEntry(std::string_view text) {
    if (!isNetworkEntry(text)) {
        return problem(EntryProblem::UnknownScheme);
    }
    // isNetworkEntry() has made sure that there is a colon, so this find cannot fail.
    const std::size_t colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    const auto scheme = std::find_if(Schemes.begin(), Schemes.end(),
                                     [name](const Scheme& s) { return sameName(name, s.name); });
    if (scheme == Schemes.end()) {
        return problem(EntryProblem::UnknownScheme);
    }
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return problem(EntryProblem::NoSlashes);
    }
    rest.remove_prefix(2);

    NetworkEntry entry;
    entry.transport = scheme->transport;
    std::string_view portText;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            return problem(EntryProblem::BadBrackets);
        }
        const std::string_view address = rest.substr(1, close - 1);
        if (address.empty()) {
            return problem(EntryProblem::EmptyHost);
        }
        if (!isIpv6Text(address)) {
            return problem(EntryProblem::BadBrackets);
        }
        entry.host = std::string(address);
        rest.remove_prefix(close + 1);
        if (!rest.starts_with(':')) {
            // After the bracket only ':' may follow: "[::1]" lacks its port, while "[::1]502" has
            // something else in the port's place.
            return problem(rest.empty() ? EntryProblem::MissingPort : EntryProblem::BadPort);
        }
        portText = rest.substr(1);
    } else {
        // The last colon parts host from port, so "a::1:502" gives the host "a::1", whose own
        // colons then show that brackets are needed. Without a colon the host is the whole rest,
        // which is why an empty rest is reported as a missing host before a missing port.
        const std::size_t portColon = rest.rfind(':');
        const std::string_view host = rest.substr(0, portColon);
        if (host.empty()) {
            return problem(EntryProblem::EmptyHost);
        }
        if (portColon == std::string_view::npos) {
            return problem(EntryProblem::MissingPort);
        }
        if (!isPlainHost(host)) {
            // An IPv6 address without brackets cannot be told from its port.
            return problem(host.find(':') != std::string_view::npos ? EntryProblem::BadBrackets
                                                                    : EntryProblem::BadHost);
        }
        entry.host = std::string(host);
        portText = rest.substr(portColon + 1);
    }
    if (portText.empty()) {
        return problem(EntryProblem::MissingPort);
    }
    // Checked ahead of the conversion so that signs, blanks and letters are reported as no number,
    // which leaves from_chars only the range to fail on.
    if (!std::all_of(portText.begin(), portText.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return problem(EntryProblem::BadPort);
    }
    // Wider than the port itself, so that 65536 is seen as too large and not cut to 0. A number
    // too long even for this type makes from_chars return an error and gets the same answer.
    // Leading zeros are accepted: "00502" is 502.
    unsigned long port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 ||
        port > 65535) {
        return problem(EntryProblem::PortOutOfRange);
    }
    entry.port = static_cast<std::uint16_t>(port);
    return {std::move(entry), EntryProblem::None};
}

std::string networkEntryText(const NetworkEntry& entry) {
    std::string text(transportName(entry.transport));
    text += "://";
    // A parsed host or IPv4 address holds no colon, so a colon means IPv6. The brackets were taken
    // off in parsing and must come back, or the text could not be parsed again.
    const bool ipv6 = entry.host.find(':') != std::string::npos;
    text += ipv6 ? "[" + entry.host + "]" : entry.host;
    text += ':';
    text += std::to_string(entry.port);
    return text;
}

std::string_view transportName(Transport transport) {
    for (const Scheme& scheme : Schemes) {
        if (scheme.transport == transport) {
            return scheme.name;
        }
    }
    return {};
}

const char* entryProblemText(EntryProblem problem) {
    switch (problem) {
    case EntryProblem::None:
        return "";
    case EntryProblem::UnknownScheme:
        return translatable("core", "未知的网络类型，请用 tcp://、rfc2217:// 或 modbus-tcp://");
    case EntryProblem::NoSlashes:
        return translatable("core", "网络端口的写法是 类型://主机:端口");
    case EntryProblem::EmptyHost:
        return translatable("core", "缺少主机名或地址");
    case EntryProblem::BadHost:
        return translatable("core", "主机名含有不允许的字符");
    case EntryProblem::BadBrackets:
        return translatable("core", "IPv6 地址须写在方括号内，如 [2001:db8::1]:4001");
    case EntryProblem::MissingPort:
        return translatable("core", "缺少端口号，如 :4001");
    case EntryProblem::BadPort:
        return translatable("core", "端口号须为数字");
    case EntryProblem::PortOutOfRange:
        break;
    }
    // The last problem leaves the switch to end here, so a value outside the enum gets a text too
    // and not a null pointer.
    return translatable("core", "端口号须在 1 到 65535 之间");
}

} // namespace kv7000
