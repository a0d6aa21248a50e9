/*
 * Parts a Telnet stream into plain data, option negotiation and subnegotiations, and escapes data
 * for the way out. receive() is a state machine run byte by byte, whose state, verb and partial
 * subnegotiation are kept between calls, so a chunk may end anywhere, even inside a command. Each
 * option has one state for this side and one for the remote side, moved by the ask methods and by
 * the peer's verbs. Replies are only collected in the output; the caller has to send them.
 */
#include "transport/telnet_codec.h"

namespace kv7000 {
namespace {

void append(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
    out.insert(out.end(), {telnet::Iac, verb, option});
}

} // namespace

std::vector<std::uint8_t> telnetEscape(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> escaped;
    // This is the least that is needed; each 0xFF adds one byte more, so 01 FF 02 becomes 01 FF FF
    // 02.
    escaped.reserve(data.size());
    for (const std::uint8_t byte : data) {
        escaped.push_back(byte);
        if (byte == telnet::Iac) {
            escaped.push_back(telnet::Iac);
        }
    }
    return escaped;
}

// Every option not listed stays disallowed and is refused when the peer brings it up.
TelnetDecoder::TelnetDecoder(const std::vector<std::uint8_t>& localOptions,
                             const std::vector<std::uint8_t>& remoteOptions) {
    for (const std::uint8_t option : localOptions) {
        m_localAllowed[option] = true;
    }
    for (const std::uint8_t option : remoteOptions) {
        m_remoteAllowed[option] = true;
    }
}

std::vector<std::uint8_t> TelnetDecoder::askLocal(std::uint8_t option) {
    // Asking again while an answer is due, or when the option is on, would send a needless
    // request, so only No sends one.
    if (m_local[option] != State::No) {
        return {};
    }
    m_local[option] = State::Asked;
    // A new request clears the old refusal; otherwise localRefused() would report it before the
    // peer has answered.
    m_localRefused[option] = false;
    return {telnet::Iac, telnet::Will, option};
}

std::vector<std::uint8_t> TelnetDecoder::askRemote(std::uint8_t option) {
    if (m_remote[option] != State::No) {
        return {};
    }
    m_remote[option] = State::Asked;
    return {telnet::Iac, telnet::Do, option};
}

void TelnetDecoder::receive(std::span<const std::uint8_t> bytes, TelnetReceived& out) {
    for (const std::uint8_t byte : bytes) {
        switch (m_parse) {
        case Parse::Data:
            if (byte == telnet::Iac) {
                m_parse = Parse::Command;
            } else {
                out.data.push_back(byte);
            }
            break;
        case Parse::Command:
            command(byte, out);
            break;
        case Parse::Option:
            // Set before the call since the verb takes exactly one option byte, whatever its
            // value: 0xFF here is an option number and not an IAC.
            m_parse = Parse::Data;
            option(byte, out);
            break;
        case Parse::Sub:
            if (byte == telnet::Iac) {
                m_parse = Parse::SubCommand;
            } else if (m_sub.size() >= telnet::MaxSubnegotiation) {
                // The limit includes the option byte, which is the first one stored. The rest is
                // skipped up to its IAC SE, so that it is not taken for line data.
                ++m_counters.abandonedSubnegotiations;
                m_sub.clear();
                m_parse = Parse::SubDiscard;
            } else {
                m_sub.push_back(byte);
            }
            break;
        case Parse::SubCommand:
            if (byte == telnet::Se) {
                m_parse = Parse::Data;
                endSubnegotiation(out);
            } else if (byte == telnet::Iac && m_sub.size() < telnet::MaxSubnegotiation) {
                // A doubled IAC inside a subnegotiation is one 0xFF of its value, and parsing goes
                // on within it.
                m_sub.push_back(byte);
                m_parse = Parse::Sub;
            } else if (byte == telnet::Iac) {
                // The doubled IAC would be one byte over the limit. Both its bytes are consumed by
                // now, so the discarding starts clean after them.
                ++m_counters.abandonedSubnegotiations;
                m_sub.clear();
                m_parse = Parse::SubDiscard;
            } else {
                // Any other command ends the subnegotiation unfinished, and counts as itself.
                ++m_counters.abandonedSubnegotiations;
                m_sub.clear();
                // command() chooses the next state itself, so a WILL found here still waits for
                // its option byte.
                command(byte, out);
            }
            break;
        case Parse::SubDiscard:
            if (byte == telnet::Iac) {
                // IAC pairs are followed even while discarding: in IAC IAC SE the SE is a value
                // byte and must not end the skipping.
                m_parse = Parse::SubDiscardCommand;
            }
            break;
        case Parse::SubDiscardCommand:
            if (byte == telnet::Se) {
                m_parse = Parse::Data;
            } else if (byte == telnet::Iac) {
                m_parse = Parse::SubDiscard;
            } else {
                command(byte, out);
            }
            break;
        }
    }
}

void TelnetDecoder::command(std::uint8_t byte, TelnetReceived& out) {
    // Data is the default for what follows; only the four verbs and SB change it below.
    m_parse = Parse::Data;
    switch (byte) {
    case telnet::Iac:
        // IAC IAC in the data is one byte 0xFF, the reverse of telnetEscape().
        out.data.push_back(byte);
        return;
    case telnet::Will:
    case telnet::Wont:
    case telnet::Do:
    case telnet::Dont:
        m_verb = byte;
        m_parse = Parse::Option;
        return;
    case telnet::Sb:
        m_sub.clear();
        m_parse = Parse::Sub;
        return;
    default:
        // NOP, data mark, break, go ahead and the like carry nothing for a serial line.
        ++m_counters.ignoredCommands;
        return;
    }
}

void TelnetDecoder::option(std::uint8_t option, TelnetReceived& out) {
    switch (m_verb) {
    case telnet::Do:
        if (!m_localAllowed[option]) {
            refuseOnce(telnet::Wont, option, m_refusedLocalAnswered, out);
        } else if (m_local[option] != State::Yes) {
            // In state Asked this DO is the answer to our own WILL, and a reply to it could start
            // an endless exchange. From No the peer has asked first and gets its WILL. When the
            // option is already on, nothing is sent or reported.
            if (m_local[option] == State::No) {
                append(out.answer, telnet::Will, option);
            }
            m_local[option] = State::Yes;
            m_localRefused[option] = false;
            out.changedOptions.push_back(option);
        }
        return;
    case telnet::Dont:
        if (m_local[option] != State::No) {
            // A DONT that answers our request needs no reply; one that ends an option in use is
            // confirmed with WONT. Both mark the option as refused, and a DONT for an option that
            // is off changes nothing.
            if (m_local[option] == State::Yes) {
                append(out.answer, telnet::Wont, option);
            }
            m_local[option] = State::No;
            m_localRefused[option] = true;
            out.changedOptions.push_back(option);
        }
        return;
    case telnet::Will:
        if (!m_remoteAllowed[option]) {
            refuseOnce(telnet::Dont, option, m_refusedRemoteAnswered, out);
        } else if (m_remote[option] != State::Yes) {
            // The same rule for the remote side: DO is sent only when the peer offered unasked.
            if (m_remote[option] == State::No) {
                append(out.answer, telnet::Do, option);
            }
            m_remote[option] = State::Yes;
            out.changedOptions.push_back(option);
        }
        return;
    // command() stores no verb but the four, so the default can only be Wont. No refusal is
    // recorded for the remote side; the caller sees just the change.
    default: // Wont
        if (m_remote[option] != State::No) {
            if (m_remote[option] == State::Yes) {
                append(out.answer, telnet::Dont, option);
            }
            m_remote[option] = State::No;
            out.changedOptions.push_back(option);
        }
        return;
    }
}

void TelnetDecoder::refuseOnce(std::uint8_t verb, std::uint8_t option,
                               std::array<bool, 256>& answered, TelnetReceived& out) {
    ++m_counters.refusedOptions;
    // Each refusal is counted but answered only once per option and side, so a peer that keeps
    // repeating its request cannot draw a reply each time.
    if (!answered[option]) {
        answered[option] = true;
        append(out.answer, verb, option);
    }
}

void TelnetDecoder::endSubnegotiation(TelnetReceived& out) {
    // IAC SB followed directly by IAC SE leaves not even an option byte, and front() on an empty
    // vector is undefined.
    if (m_sub.empty()) {
        ++m_counters.abandonedSubnegotiations;
        return;
    }
    Subnegotiation sub;
    sub.option = m_sub.front();
    // The payload may be empty when only the option byte came, so its reader has to test for that.
    sub.payload.assign(m_sub.begin() + 1, m_sub.end());
    m_sub.clear();
    out.subnegotiations.push_back(std::move(sub));
}

} // namespace kv7000
