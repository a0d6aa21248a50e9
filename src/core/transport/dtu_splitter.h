#pragma once

#include "transport/dtu_rules.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kv7000 {

// Why the listener closed a DTU's connection. The splitter decides the first four; the listener
// the rest.
enum class DtuClosing {
    None,
    NotText,        // the registration holds bytes that are no printable text
    TooLong,        // the first packet is longer than any registration
    MissingPrefix,  // the registration does not start with the prefix to strip
    NotAllowed,     // the identity is not on the allow-list
    NoRegistration, // nothing registered in the registration time
    Idle,           // not a byte, heartbeats included, in the idle time
    TakenOver,      // a newer connection registered the same identity
    TooManyConnections,
    Dropped, // the DTU or the network ended it
    Stopped, // the listener was stopped
};

// A person's words for the reason, the core's Chinese (translatable); empty for None.
const char* dtuClosingText(DtuClosing closing);

enum class DtuStage { Registering, Registered, Refused };

struct DtuIncoming {
    std::vector<std::uint8_t> data; // the serial line's bytes, as the sensor sent them
    std::size_t heartbeats = 0;     // heartbeat packets taken out
    bool registered = false;        // the connection registered with these bytes
};

// The bytes of one DTU connection, split into its registration, its heartbeats and the serial
// line's bytes. A packet is what arrives in one piece: the first is the registration (the first
// N bytes under bytes:N and hex:N, whatever pieces they come in). After it, heartbeats (and, when
// the DTU repeats it, the registration) are recognised whole at the start or at the end of a
// piece, as DTUs send them in packets of their own that the network may join to a reply; inside
// a piece the bytes are the line's, so a reply that happens to hold them is never cut.
// Holds at most MaxRegistrationBytes between calls. Pure: no clock, no socket.
class DtuSplitter {
public:
    // The rules must outlive the splitter.
    explicit DtuSplitter(const DtuRules& rules)
        : m_rules(&rules) {}

    DtuIncoming incoming(std::span<const std::uint8_t> bytes);

    DtuStage stage() const { return m_stage; }
    // The identity once registered; empty before.
    const std::string& identity() const { return m_identity; }
    // Why the registration was refused; None otherwise.
    DtuClosing refusal() const { return m_refusal; }

private:
    void registerWith(std::span<const std::uint8_t> raw, std::string identity);
    void refuse(DtuClosing reason);
    void packet(std::span<const std::uint8_t> bytes, DtuIncoming& in) const;

    const DtuRules* m_rules;
    DtuStage m_stage = DtuStage::Registering;
    std::vector<std::uint8_t> m_held;         // registration bytes so far, under bytes:N and hex:N
    std::vector<std::uint8_t> m_registration; // as it came, to take off the packets that repeat it
    std::string m_identity;
    DtuClosing m_refusal = DtuClosing::None;
};

} // namespace kv7000
