#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kv7000 {

namespace telnet {
// Commands (RFC 854), each after IAC.
inline constexpr std::uint8_t Se = 240;
inline constexpr std::uint8_t Sb = 250;
inline constexpr std::uint8_t Will = 251;
inline constexpr std::uint8_t Wont = 252;
inline constexpr std::uint8_t Do = 253;
inline constexpr std::uint8_t Dont = 254;
inline constexpr std::uint8_t Iac = 255;
// Options.
inline constexpr std::uint8_t Binary = 0;          // RFC 856
inline constexpr std::uint8_t SuppressGoAhead = 3; // RFC 858
inline constexpr std::uint8_t ComPortOption = 44;  // RFC 2217
// The longest subnegotiation kept; a longer one is dropped. COM port control needs 5 bytes, a
// signature text a few dozen.
inline constexpr std::size_t MaxSubnegotiation = 256;
} // namespace telnet

// Each 0xFF of the data doubled, so the peer reads it as data and not as a command.
std::vector<std::uint8_t> telnetEscape(std::span<const std::uint8_t> data);

// What the decoder refused or could not use; each counts one occurrence.
struct TelnetCounters {
    std::uint64_t refusedOptions = 0;           // an option offered or asked for that we refuse
    std::uint64_t ignoredCommands = 0;          // IAC with a command that means nothing here
    std::uint64_t abandonedSubnegotiations = 0; // too long, or broken off by another command
};

// A finished subnegotiation of an option: IAC SB option payload IAC SE, IAC IAC unescaped.
struct Subnegotiation {
    std::uint8_t option = 0;
    std::vector<std::uint8_t> payload;
};

// What a chunk of received bytes holds.
struct TelnetReceived {
    std::vector<std::uint8_t> data;   // the bytes of the line, unescaped
    std::vector<std::uint8_t> answer; // to send back: answers to the peer's option requests
    std::vector<Subnegotiation> subnegotiations;
    // Options whose state changed: the peer agreed to or refused what we asked.
    std::vector<std::uint8_t> changedOptions;
};

// The Telnet byte stream of a client that wants a transparent 8-bit line. It splits what arrives
// into data, option negotiation and subnegotiations; a sequence cut between two chunks is taken
// up where it stopped. It agrees to the options it is given and refuses every other once (and
// only counts a repeated request, so a hostile peer cannot make it talk without end). Memory is
// bounded: a subnegotiation longer than MaxSubnegotiation is dropped and the bytes up to its end
// are discarded.
class TelnetDecoder {
public:
    // `localOptions`: what we will do (answer DO with WILL); `remoteOptions`: what we let the peer
    // do (answer WILL with DO).
    TelnetDecoder(const std::vector<std::uint8_t>& localOptions,
                  const std::vector<std::uint8_t>& remoteOptions);

    // IAC WILL or IAC DO for an option we want, marking it asked; nothing when already on or asked.
    std::vector<std::uint8_t> askLocal(std::uint8_t option);
    std::vector<std::uint8_t> askRemote(std::uint8_t option);

    void receive(std::span<const std::uint8_t> bytes, TelnetReceived& out);

    bool localEnabled(std::uint8_t option) const { return m_local[option] == State::Yes; }
    bool remoteEnabled(std::uint8_t option) const { return m_remote[option] == State::Yes; }
    // The peer answered our WILL with DONT (or took an agreed option back).
    bool localRefused(std::uint8_t option) const { return m_localRefused[option]; }
    const TelnetCounters& counters() const { return m_counters; }

private:
    enum class State : std::uint8_t { No, Asked, Yes };
    enum class Parse : std::uint8_t {
        Data,
        Command,
        Option,
        Sub,
        SubCommand,
        SubDiscard,
        SubDiscardCommand
    };

    void command(std::uint8_t byte, TelnetReceived& out);
    void option(std::uint8_t byte, TelnetReceived& out);
    void endSubnegotiation(TelnetReceived& out);
    void refuseOnce(std::uint8_t verb, std::uint8_t option, std::array<bool, 256>& answered,
                    TelnetReceived& out);

    std::array<bool, 256> m_localAllowed{};
    std::array<bool, 256> m_remoteAllowed{};
    std::array<State, 256> m_local{};
    std::array<State, 256> m_remote{};
    std::array<bool, 256> m_localRefused{};
    std::array<bool, 256> m_refusedLocalAnswered{};
    std::array<bool, 256> m_refusedRemoteAnswered{};
    Parse m_parse = Parse::Data;
    std::uint8_t m_verb = 0;
    std::vector<std::uint8_t> m_sub;
    TelnetCounters m_counters;
};

} // namespace kv7000
