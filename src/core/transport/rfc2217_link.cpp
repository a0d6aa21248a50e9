/*
 * Carries RTU over Telnet and sets the remote serial port through COM port control. setLine()
 * starts the option negotiation and notes the settings; their commands go out at once if the
 * server has already taken the option, otherwise from incoming() when it does. The Telnet decoder
 * parts the line's data from negotiation and subnegotiations, and the server's answers are matched
 * against what was asked. readiness() is worked out from that shared state at each call. Bytes
 * returned by setLine() and in the answer of incoming() must be sent, or the link stays waiting.
 */
#include "transport/rfc2217_link.h"

namespace kv7000 {
namespace {

std::uint8_t parityCode(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return 2;
    case Parity::Even:
        return 3;
    case Parity::Mark:
        return 4;
    case Parity::Space:
        return 5;
    case Parity::None:
        break;
    }
    return 1;
}

// Any count other than 2 is sent as one stop bit.
std::uint8_t stopCode(int stopBits) {
    return stopBits == 2 ? 2 : 1;
}

// The order is that of the command numbers 1 to 4: settingCommands() and takeAnswer() both find a
// setting by its command less SetBaudRate, so a reordering here would send values under the wrong
// command.
std::array<std::uint32_t, 4> settingValues(const LineSettings& settings) {
    return {static_cast<std::uint32_t>(settings.baudRate),
            static_cast<std::uint32_t>(settings.dataBits), parityCode(settings.parity),
            stopCode(settings.stopBits)};
}

} // namespace

std::vector<std::uint8_t> comPortCommand(std::uint8_t command,
                                         std::span<const std::uint8_t> value) {
    std::vector<std::uint8_t> bytes{telnet::Iac, telnet::Sb, telnet::ComPortOption, command};
    // Only the value is escaped. The framing IAC bytes must stay single, and an 0xFF left single
    // in the value would be read as the start of a command.
    const auto escaped = telnetEscape(value);
    bytes.insert(bytes.end(), escaped.begin(), escaped.end());
    bytes.insert(bytes.end(), {telnet::Iac, telnet::Se});
    return bytes;
}

// The first list is what this side may do, the second what the server may do. COM port control is
// only in the first, so a server that offers to act as the client of it is refused.
Rfc2217Link::Rfc2217Link()
    : m_telnet({telnet::Binary, telnet::SuppressGoAhead, telnet::ComPortOption},
               {telnet::Binary, telnet::SuppressGoAhead}) {}

std::vector<std::uint8_t> Rfc2217Link::setLine(const LineSettings& settings) {
    std::vector<std::uint8_t> bytes;
    // The negotiation is opened once per connection; later calls only change the settings. An ask
    // returns no bytes for an option the server has already brought up, so nothing is asked twice.
    if (!m_greeted) {
        m_greeted = true;
        for (auto asked : {m_telnet.askLocal(telnet::Binary), m_telnet.askRemote(telnet::Binary),
                           m_telnet.askLocal(telnet::SuppressGoAhead),
                           m_telnet.askRemote(telnet::SuppressGoAhead),
                           m_telnet.askLocal(telnet::ComPortOption)}) {
            bytes.insert(bytes.end(), asked.begin(), asked.end());
        }
    }
    // Must be stored before settingCommands(), which reads it without a test.
    m_wanted = settings;
    if (m_telnet.localEnabled(telnet::ComPortOption)) {
        const auto commands = settingCommands();
        bytes.insert(bytes.end(), commands.begin(), commands.end());
    } else {
        m_commandsDue = true;
    }
    return bytes;
}

std::vector<std::uint8_t> Rfc2217Link::settingCommands() {
    m_commandsDue = false;
    const auto values = settingValues(*m_wanted);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < Settings; ++i) {
        m_awaited[i].value = values[i];
        // Counted up, not set to 1, as answers to an earlier call may still be on their way. With
        // 9600 and then 19200 asked, the count is 2; the answer 9600 lowers it to 1 unjudged, and
        // the next is compared with 19200.
        ++m_awaited[i].outstanding;
        const auto command = static_cast<std::uint8_t>(com_port::SetBaudRate + i);
        std::vector<std::uint8_t> value;
        if (command == com_port::SetBaudRate) {
            // The baud rate goes high byte first: 9600 is 00 00 25 80. The other settings fit in
            // one byte.
            value = {static_cast<std::uint8_t>(values[i] >> 24),
                     static_cast<std::uint8_t>(values[i] >> 16),
                     static_cast<std::uint8_t>(values[i] >> 8),
                     static_cast<std::uint8_t>(values[i])};
        } else {
            value = {static_cast<std::uint8_t>(values[i])};
        }
        const auto sub = comPortCommand(command, value);
        bytes.insert(bytes.end(), sub.begin(), sub.end());
    }
    // These raise no outstanding count, so readiness() does not depend on an answer to them.
    for (const std::uint8_t line : {com_port::DtrOn, com_port::RtsOn}) {
        const auto sub = comPortCommand(com_port::SetControl, std::span(&line, 1));
        bytes.insert(bytes.end(), sub.begin(), sub.end());
    }
    return bytes;
}

std::vector<std::uint8_t> Rfc2217Link::outgoing(std::span<const std::uint8_t> bytes) {
    return telnetEscape(bytes);
}

LinkIncoming Rfc2217Link::incoming(std::span<const std::uint8_t> bytes) {
    TelnetReceived received;
    m_telnet.receive(bytes, received);
    LinkIncoming in{std::move(received.data), std::move(received.answer)};
    // The list tells only that an option changed; how it stands is asked of the decoder, which has
    // by now read the whole chunk. An option taken and withdrawn within one chunk is therefore
    // seen as refused.
    for (const std::uint8_t option : received.changedOptions) {
        if (option != telnet::ComPortOption) {
            continue;
        }
        // m_commandsDue keeps the settings from being sent before setLine() was called, and from
        // being sent again once settingCommands() has cleared it.
        if (m_telnet.localEnabled(option) && m_commandsDue && m_wanted) {
            const auto commands = settingCommands();
            in.answer.insert(in.answer.end(), commands.begin(), commands.end());
        } else if (m_telnet.localRefused(option) && m_failure == Failure::None) {
            // Reached as well when the server withdraws the option after having taken it. An
            // earlier failure is kept, so the first reason is the one shown.
            m_failure = Failure::NoComPortControl;
        }
    }
    for (const Subnegotiation& sub : received.subnegotiations) {
        takeAnswer(sub);
    }
    return in;
}

void Rfc2217Link::takeAnswer(const Subnegotiation& sub) {
    // The empty test must come before the first byte is read. A code under 100 is a client's
    // command and no answer.
    if (sub.option != telnet::ComPortOption || sub.payload.empty() ||
        sub.payload[0] < com_port::ServerOffset) {
        ++m_unknownAnswers;
        return;
    }
    const int command = sub.payload[0] - com_port::ServerOffset;
    const auto value = std::span(sub.payload).subspan(1);
    if (command < com_port::SetBaudRate || command > com_port::SetStopSize) {
        // Control, line and modem state, flow control: told, but nothing waits for them.
        return;
    }
    const std::size_t expectedBytes = command == com_port::SetBaudRate ? 4 : 1;
    if (value.size() != expectedBytes) {
        ++m_unknownAnswers;
        return;
    }
    // Put together high byte first: 00 01 C2 00 gives 115200. A single byte passes through the
    // same loop unchanged.
    std::uint32_t set = 0;
    for (const std::uint8_t byte : value) {
        set = set << 8 | byte;
    }
    Awaited& awaited = m_awaited[static_cast<std::size_t>(command - com_port::SetBaudRate)];
    // Without this test an unasked answer would take the count to -1, and the next command would
    // bring it back to 0 as if confirmed.
    if (awaited.outstanding == 0) {
        ++m_unknownAnswers;
        return;
    }
    // The count is lowered whatever the value, and only the last answer due is judged. What is
    // kept for the message is the value asked for, not the one the server set.
    if (--awaited.outstanding == 0 && set != awaited.value && m_failure == Failure::None) {
        m_failure = Failure::Refused;
        m_refusedCommand = static_cast<std::uint8_t>(command);
        m_refusedValue = awaited.value;
    }
}

LinkReadiness Rfc2217Link::readiness() const {
    // A failure comes before the waiting tests, so one refused setting is reported at once even
    // while other answers are due.
    if (m_failure != Failure::None) {
        return LinkReadiness::Failed;
    }
    // All counts are 0 before any command is sent, so the loop below would report Ready too early
    // without these tests.
    if (!m_wanted || m_commandsDue || !m_telnet.localEnabled(telnet::ComPortOption)) {
        return LinkReadiness::Waiting;
    }
    for (const Awaited& awaited : m_awaited) {
        if (awaited.outstanding > 0) {
            return LinkReadiness::Waiting;
        }
    }
    return LinkReadiness::Ready;
}

std::string Rfc2217Link::failure(const Wording& wording) const {
    switch (m_failure) {
    case Failure::None:
        return {};
    case Failure::NoComPortControl:
        return wording.translate("core", "远端不支持串口控制 (RFC 2217)");
    case Failure::Refused:
        break;
    }
    // takeAnswer() stores only the four setting commands, so what is none of the first three is
    // the stop size.
    const char* setting =
        m_refusedCommand == com_port::SetBaudRate   ? translatable("core", "波特率")
        : m_refusedCommand == com_port::SetDataSize ? translatable("core", "数据位")
        : m_refusedCommand == com_port::SetParity   ? translatable("core", "校验")
                                                    : translatable("core", "停止位");
    return fill(wording.translate("core", "远端串口未接受%1 %2"),
                {wording.translate("core", setting), std::to_string(m_refusedValue)});
}

LinkCounters Rfc2217Link::counters() const {
    const TelnetCounters& telnet = m_telnet.counters();
    LinkCounters counters;
    counters.refusedOptions = telnet.refusedOptions;
    counters.ignoredCommands = telnet.ignoredCommands;
    // Answers that could not be used are added to the decoder's own count, as both are
    // subnegotiations that led to nothing.
    counters.abandonedSubnegotiations = telnet.abandonedSubnegotiations + m_unknownAnswers;
    return counters;
}

} // namespace kv7000
