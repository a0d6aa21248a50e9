/*
 * Declares the command-line options for network timing, reads them, and explains in words why a
 * port entry naming a network place is refused. The option objects held as members are the ones
 * handed to the parser by options() and looked up again by read(), so both work on the same names.
 * read() hands back either the accepted times or an error text. networkEntryError() stands apart
 * from the options and shares no state with them.
 */
#include "app/network_options.h"

#include "qt/network_serial_port.h"
#include "transport/dtu_entry.h"
#include "transport/network_entry.h"

namespace kv7000 {
namespace {

// Text that is no whole number and a number that validNetworkTime refuses both come back as
// nullopt, so read() needs one test for both.
std::optional<std::chrono::milliseconds> milliseconds(const QString& text) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok ? validNetworkTime(std::chrono::milliseconds(value)) : std::nullopt;
}

} // namespace

NetworkOptions::NetworkOptions()
    : m_connectTimeout(QStringLiteral("connect-timeout"),
                       QStringLiteral("How long opening a network port may take to connect and, "
                                      "over rfc2217://, to have the remote line set (default "
                                      "5000)."),
                       QStringLiteral("MS"))
    , m_roundTrip(QStringLiteral("round-trip"),
                  QStringLiteral("What a network link adds to every reply timeout, or its measured "
                                 "connect time when longer (default 300)."),
                  QStringLiteral("MS")) {}

QList<QCommandLineOption> NetworkOptions::options() const {
    return {m_connectTimeout, m_roundTrip};
}

NetworkOptions::Read NetworkOptions::read(const QCommandLineParser& parser) const {
    Read result;
    // Each pair holds pointers, so an assignment through `value` lands in `result` itself.
    for (const auto& [option, value] : {std::pair{&m_connectTimeout, &result.connectTimeout},
                                        std::pair{&m_roundTrip, &result.roundTrip}}) {
        // An option that was not given leaves its field empty without an error, so the caller can
        // still apply its default.
        if (!parser.isSet(*option)) {
            continue;
        }
        *value = milliseconds(parser.value(*option));
        // The first refused value ends the reading: with both wrong, only --connect-timeout is
        // named.
        if (!*value) {
            // The typed text is filled in last, so a "%1" inside it is not taken for a place to
            // fill.
            result.error = QStringLiteral("--%1 needs milliseconds from %2 to %3, not '%4'")
                               .arg(option->names().constFirst())
                               .arg(MinNetworkTime.count())
                               .arg(MaxNetworkTime.count())
                               .arg(parser.value(*option));
            return result;
        }
    }
    return result;
}

QString networkEntryError(const QString& entry) {
    const std::string text = entry.toStdString();
    // Tested before isNetworkEntry, so a dtu: entry gets its own wording and never reaches
    // parseNetworkEntry.
    if (isDtuEntry(text)) {
        return dtuEntryIdentity(text)
                   ? QString()
                   : QStringLiteral("a DTU is named dtu:IDENTITY, the identity "
                                    "printable text with no blank at either end");
    }
    // Neither a DTU nor a network entry: it counts as a device, and nothing about the device is
    // checked here.
    if (!isNetworkEntry(text)) {
        return {};
    }
    switch (parseNetworkEntry(text).problem) {
    case EntryProblem::None:
        return {};
    case EntryProblem::UnknownScheme:
        return QStringLiteral("unknown scheme; use tcp://, rfc2217:// or modbus-tcp://");
    case EntryProblem::NoSlashes:
        return QStringLiteral("a network port is written SCHEME://HOST:PORT");
    case EntryProblem::EmptyHost:
        return QStringLiteral("the host is empty");
    case EntryProblem::BadHost:
        return QStringLiteral("the host holds a character no host name has");
    case EntryProblem::BadBrackets:
        return QStringLiteral("an IPv6 address goes in brackets, as in [2001:db8::1]:4001");
    case EntryProblem::MissingPort:
        return QStringLiteral("the port number is missing, as in HOST:4001");
    case EntryProblem::BadPort:
        return QStringLiteral("the port number is not a number");
    // Leaves the switch for the return below it, which also gives the function a result on every
    // path.
    case EntryProblem::PortOutOfRange:
        break;
    }
    return QStringLiteral("the port number must be from 1 to 65535");
}

} // namespace kv7000
