/*
 * Turns the operator's texts for registration rules, heartbeats and allow-lists into values, and
 * writes the first two back as text. A rule or heartbeat that cannot be read whole gives nothing,
 * while an allow-list keeps its good lines and reports the first bad one. The identity test used
 * on allow-list lines is also the one for dtu: entries and arriving registrations, so a change to
 * it shifts what all three accept. No state is kept between calls.
 */
#include "transport/dtu_rules.h"

#include "protocol/hex_text.h"

#include <algorithm>
#include <charconv>

namespace kv7000 {
namespace {

std::optional<std::size_t> count(std::string_view digits) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so "8x" yields 8 with `end` short
    // of the text and is refused; a number too big for size_t comes back as an error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        value < 1 || value > MaxRegistrationBytes) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint8_t> hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<RegistrationRule> parseRegistrationRule(std::string_view text) {
    if (text == "first") {
        return RegistrationRule{};
    }
    for (const auto& [name, kind] : {std::pair{std::string_view("bytes:"), RegistrationKind::Bytes},
                                     std::pair{std::string_view("hex:"), RegistrationKind::Hex}}) {
        if (text.starts_with(name)) {
            if (const auto n = count(text.substr(name.size()))) {
                return RegistrationRule{kind, *n};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string registrationRuleText(const RegistrationRule& rule) {
    switch (rule.kind) {
    case RegistrationKind::FirstPacket:
        break;
    case RegistrationKind::Bytes:
        return "bytes:" + std::to_string(rule.count);
    case RegistrationKind::Hex:
        return "hex:" + std::to_string(rule.count);
    }
    return "first";
}

std::optional<std::vector<std::uint8_t>> parseHeartbeat(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    if (!text.starts_with("hex:")) {
        bytes.assign(text.begin(), text.end());
    } else {
        std::optional<std::uint8_t> high;
        for (const char c : text.substr(4)) {
            // A blank is skipped only while no high digit waits: "hex:0D 0A" gives two bytes, but
            // in "hex:0 D" the blank reaches hexDigit and the whole text is refused.
            if (c == ' ' && !high) {
                continue;
            }
            const auto digit = hexDigit(c);
            if (!digit) {
                return std::nullopt;
            }
            if (high) {
                bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *digit));
                high.reset();
            } else {
                high = digit;
            }
        }
        // A high digit still waiting means an odd number of digits.
        if (high) {
            return std::nullopt;
        }
    }
    if (bytes.empty() || bytes.size() > MaxHeartbeatBytes) {
        return std::nullopt;
    }
    return bytes;
}

std::string heartbeatText(std::span<const std::uint8_t> heartbeat) {
    const bool text = std::all_of(heartbeat.begin(), heartbeat.end(),
                                  [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; });
    // Printable bytes that themselves begin with "hex:" are written as digits, since
    // parseHeartbeat would otherwise take the plain text for hex.
    if (text && !std::string_view(reinterpret_cast<const char*>(heartbeat.data()), heartbeat.size())
                     .starts_with("hex:")) {
        return {heartbeat.begin(), heartbeat.end()};
    }
    std::string hex = "hex:";
    for (const std::uint8_t b : heartbeat) {
        hex += FormatHex(b);
    }
    return hex;
}

bool isValidIdentity(std::string_view identity) {
    // The limit is twice the registration's because the hex rule writes two characters a byte: 64
    // bytes become 128 characters.
    return !identity.empty() && identity.size() <= 2 * MaxRegistrationBytes &&
           identity.front() != ' ' && identity.back() != ' ' &&
           std::all_of(identity.begin(), identity.end(),
                       [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::set<std::string> parseAllowList(std::string_view text, std::size_t* badLine) {
    std::set<std::string> identities;
    *badLine = 0;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        // Without a final newline find gives npos; the minimum makes it the text's length, and the
        // one below keeps the removal from passing the end.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!isValidIdentity(line)) {
            // Skipped lines count in `number` too, so the figure matches what an editor shows;
            // later bad lines leave the first one standing.
            if (*badLine == 0) {
                *badLine = number;
            }
            continue;
        }
        identities.emplace(line);
    }
    return identities;
}

} // namespace kv7000
