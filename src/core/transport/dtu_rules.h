#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv7000 {

// How a DTU's identity is read from the first bytes of its connection.
enum class RegistrationKind {
    FirstPacket, // the whole first packet as text, a trailing CR/LF dropped
    Bytes,       // the first N bytes as text
    Hex,         // the first N bytes, written as hex digits
};

// Registrations and identities are short (an IMEI, an ICCID, a configured text): anything longer
// is not one, and a connection cannot make the listener hold more.
inline constexpr std::size_t MaxRegistrationBytes = 64;
inline constexpr std::size_t MaxHeartbeatBytes = 64;

struct RegistrationRule {
    RegistrationKind kind = RegistrationKind::FirstPacket;
    std::size_t count = 0; // N of Bytes and Hex: 1 to MaxRegistrationBytes
    friend bool operator==(const RegistrationRule&, const RegistrationRule&) = default;
};

// The operator's rules for the DTUs that call the listener. One set for all connections.
struct DtuRules {
    RegistrationRule registration;
    // Taken off the front of the identity; a registration without it is refused.
    std::string prefix;
    // When set, only these identities are accepted.
    std::optional<std::set<std::string>> allowed;
    // Packets that equal these bytes are heartbeats; none when empty.
    std::vector<std::uint8_t> heartbeat;
    // The DTU sends its registration again before every packet: it is taken off each one.
    bool repeatedRegistration = false;
};

// "first", "bytes:N" or "hex:N"; nothing when the text is none of them or N is out of range.
std::optional<RegistrationRule> parseRegistrationRule(std::string_view text);
std::string registrationRuleText(const RegistrationRule& rule);

// "TEXT" or "hex:HEX" (digits in pairs, blanks allowed between them); nothing when empty, too
// long or not hex.
std::optional<std::vector<std::uint8_t>> parseHeartbeat(std::string_view text);
std::string heartbeatText(std::span<const std::uint8_t> heartbeat);

// Whether a text can be a DTU's identity: 1 to 2 * MaxRegistrationBytes printable ASCII
// characters, no blank at either end.
bool isValidIdentity(std::string_view identity);

// The identities of an allow-list file: one a line, blanks around it dropped; empty lines and
// lines starting with '#' skipped. `badLine` is the first line (from 1) that is no identity, 0
// when every line is fine.
std::set<std::string> parseAllowList(std::string_view text, std::size_t* badLine);

} // namespace kv7000
