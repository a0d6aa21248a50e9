#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv7000 {

// How a port entry reaches the sensor over the network.
enum class Transport {
    Tcp,       // RTU frames as they are over a TCP connection
    Rfc2217,   // RTU over Telnet with COM port control: the remote line is set from here
    ModbusTcp, // MBAP frames to a gateway that converts them to RTU
};

// A port entry that names a place on the network: SCHEME://HOST:PORT. Entries of other forms
// (a DTU's identity, say) get a scheme of their own in the table of network_entry.cpp.
struct NetworkEntry {
    Transport transport = Transport::Tcp;
    std::string host; // a name, an IPv4 address, or an IPv6 address without its brackets
    std::uint16_t port = 0;
    friend bool operator==(const NetworkEntry&, const NetworkEntry&) = default;
};

// Why a text is not a network entry that can be used.
enum class EntryProblem {
    None,
    UnknownScheme,
    NoSlashes, // SCHEME: without the // before the host
    EmptyHost,
    BadHost,     // a character no host name holds: blanks, '@', '/', brackets
    BadBrackets, // an IPv6 address whose brackets do not close, or hold no address
    MissingPort,
    BadPort,        // not a decimal number
    PortOutOfRange, // 0 or above 65535
};

struct ParsedEntry {
    std::optional<NetworkEntry> entry;
    EntryProblem problem = EntryProblem::None;
};

// Whether a port entry names a place on the network rather than a device: it starts with a
// scheme (a letter, then letters, digits, '+', '-' or '.') of two characters or more and a ':'.
// A single letter and ':' is a Windows drive; a path starts with '/' or '\'.
bool isNetworkEntry(std::string_view text);

ParsedEntry parseNetworkEntry(std::string_view text);

// The entry as it is written: SCHEME://HOST:PORT, an IPv6 address in brackets.
std::string networkEntryText(const NetworkEntry& entry);

// The scheme's name: "tcp", "rfc2217", "modbus-tcp".
std::string_view transportName(Transport transport);

// A person's words for the problem, the core's Chinese (translatable); empty for None.
const char* entryProblemText(EntryProblem problem);

} // namespace kv7000
