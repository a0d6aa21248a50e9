#pragma once

#include "transport/link_codec.h"
#include "transport/telnet_codec.h"

#include <array>
#include <optional>

namespace kv7000 {

namespace com_port {
// Client commands of the COM port control option (RFC 2217); the server answers each with the
// command + 100 and the value it set.
inline constexpr std::uint8_t SetBaudRate = 1; // 4 bytes, big-endian
inline constexpr std::uint8_t SetDataSize = 2; // 5 to 8
inline constexpr std::uint8_t SetParity = 3;   // 1 none, 2 odd, 3 even, 4 mark, 5 space
inline constexpr std::uint8_t SetStopSize = 4; // 1 one, 2 two, 3 one and a half
inline constexpr std::uint8_t SetControl = 5;  // 8 DTR on, 11 RTS on
inline constexpr std::uint8_t ServerOffset = 100;
inline constexpr std::uint8_t DtrOn = 8;
inline constexpr std::uint8_t RtsOn = 11;
} // namespace com_port

// The subnegotiation IAC SB COM-PORT-OPTION command value... IAC SE, with 0xFF in the value
// escaped.
std::vector<std::uint8_t> comPortCommand(std::uint8_t command, std::span<const std::uint8_t> value);

// RTU over Telnet with COM port control. Opening asks for a binary line both ways and offers COM
// port control; once the server takes it, the baud rate, data size, parity and stop size go to
// the remote port, and the link is ready when the server has confirmed each with the value asked
// (a server that sets another value, or refuses the option, fails the link). DTR and RTS are
// raised as a local port raises them on opening, but not awaited: a server in front of a pty does
// not confirm them. A second setLine before the first was confirmed waits for the answers to both
// and judges only the last.
class Rfc2217Link final : public LinkCodec {
public:
    Rfc2217Link();

    std::vector<std::uint8_t> setLine(const LineSettings& settings) override;
    std::vector<std::uint8_t> outgoing(std::span<const std::uint8_t> bytes) override;
    LinkIncoming incoming(std::span<const std::uint8_t> bytes) override;
    LinkReadiness readiness() const override;
    std::string failure(const Wording& wording) const override;
    LinkCounters counters() const override;

private:
    enum class Failure { None, NoComPortControl, Refused };
    // One setting awaited: the value asked last and how many answers are still to come.
    struct Awaited {
        std::uint32_t value = 0;
        int outstanding = 0;
    };
    static constexpr std::size_t Settings = 4;

    std::vector<std::uint8_t> settingCommands();
    void takeAnswer(const Subnegotiation& sub);

    TelnetDecoder m_telnet;
    bool m_greeted = false;
    std::optional<LineSettings> m_wanted;
    bool m_commandsDue = false; // settings asked for before the server took the option
    std::array<Awaited, Settings> m_awaited{};
    Failure m_failure = Failure::None;
    std::uint8_t m_refusedCommand = 0;
    std::uint32_t m_refusedValue = 0;
    std::uint64_t m_unknownAnswers = 0;
};

} // namespace kv7000
