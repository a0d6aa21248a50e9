#include "app/dtu_options.h"

#include <QFile>

namespace kv7000 {
namespace {

// An allow-list longer than this is not a list of field devices.
constexpr qint64 MaxAllowListBytes = qint64{4} * 1024 * 1024;

std::optional<int> wholeNumber(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::pair<QHostAddress, std::uint16_t>> parseListenAddress(const QString& text) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return std::nullopt;
    }
    QString host = text.left(colon);
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed) {
        host = host.mid(1, host.size() - 2);
    }
    QHostAddress address;
    if (!address.setAddress(host) ||
        (address.protocol() == QAbstractSocket::IPv6Protocol) != bracketed) {
        return std::nullopt;
    }
    const auto port = wholeNumber(text.mid(colon + 1), 1, 65535);
    if (!port || !text.mid(colon + 1).front().isDigit()) {
        return std::nullopt;
    }
    return std::pair{address, static_cast<std::uint16_t>(*port)};
}

bool readAllowList(const QString& path, std::set<std::string>* identities, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > MaxAllowListBytes) {
        *error = QStringLiteral("%1 is too large for an allow-list").arg(path);
        return false;
    }
    const QByteArray text = file.readAll();
    std::size_t bad = 0;
    *identities = parseAllowList(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), &bad);
    if (bad != 0) {
        *error =
            QStringLiteral("%1, line %2: not an identity (printable text, no blank at either end, "
                           "at most %3 characters)")
                .arg(path)
                .arg(bad)
                .arg(2 * MaxRegistrationBytes);
        return false;
    }
    return true;
}

DtuOptions::DtuOptions()
    : m_listen(QStringLiteral("dtu-listen"),
               QStringLiteral("Listen for DTUs that call in at ADDRESS:PORT, an IP address as "
                              "0.0.0.0:9000, 127.0.0.1:9000 or [::]:9000. Each DTU that registers "
                              "is the port entry dtu:IDENTITY. The link is neither encrypted nor "
                              "authenticated: see the README."),
               QStringLiteral("ADDRESS:PORT"))
    , m_register(
          QStringLiteral("dtu-register"),
          QStringLiteral("How a DTU's identity is read: first (its whole first packet as text, "
                         "the default), bytes:N (its first N bytes as text) or hex:N (its first "
                         "N bytes as hex), N from 1 to 64."),
          QStringLiteral("RULE"))
    , m_prefix(QStringLiteral("dtu-prefix"),
               QStringLiteral("Text the registration starts with, taken off the identity; a "
                              "registration without it is refused."),
               QStringLiteral("TEXT"))
    , m_repeated(QStringLiteral("dtu-repeated-registration"),
                 QStringLiteral("The DTUs send their registration again before every packet: take "
                                "it off each one."))
    , m_allow(
          QStringLiteral("dtu-allow"),
          QStringLiteral("Accept only the identities in FILE, one a line ('#' starts a comment)."),
          QStringLiteral("FILE"))
    , m_heartbeat(
          QStringLiteral("dtu-heartbeat"),
          QStringLiteral("The DTUs' heartbeat packet, TEXT or hex:HEX: taken out of the line's "
                         "bytes and counted. None by default."),
          QStringLiteral("HEARTBEAT"))
    , m_maxConnections(QStringLiteral("dtu-max-connections"),
                       QStringLiteral("Connections the listener takes at once (default 256)."),
                       QStringLiteral("N"))
    , m_registerTime(QStringLiteral("dtu-register-time"),
                     QStringLiteral("Seconds a new connection has to register (default 10)."),
                     QStringLiteral("SECONDS"))
    , m_idleTime(QStringLiteral("dtu-idle-time"),
                 QStringLiteral("Seconds without a byte, heartbeats included, after which a DTU's "
                                "connection is closed (default 600)."),
                 QStringLiteral("SECONDS")) {}

QList<QCommandLineOption> DtuOptions::options() const {
    return {m_listen,    m_register,       m_prefix,       m_repeated, m_allow,
            m_heartbeat, m_maxConnections, m_registerTime, m_idleTime};
}

DtuOptions::Read DtuOptions::read(const QCommandLineParser& parser) const {
    Read result;
    if (!parser.isSet(m_listen)) {
        for (const auto* option : {&m_register, &m_prefix, &m_repeated, &m_allow, &m_heartbeat,
                                   &m_maxConnections, &m_registerTime, &m_idleTime}) {
            if (parser.isSet(*option)) {
                result.error =
                    QStringLiteral("--%1 needs --dtu-listen").arg(option->names().constFirst());
                return result;
            }
        }
        return result;
    }
    DtuListen listen;
    const auto address = parseListenAddress(parser.value(m_listen));
    if (!address) {
        result.error = QStringLiteral("--dtu-listen needs ADDRESS:PORT with an IP address, as "
                                      "0.0.0.0:9000, 127.0.0.1:9000 or [::]:9000, not '%1'")
                           .arg(parser.value(m_listen));
        return result;
    }
    std::tie(listen.address, listen.port) = *address;
    if (parser.isSet(m_register)) {
        const auto rule = parseRegistrationRule(parser.value(m_register).toStdString());
        if (!rule) {
            result.error =
                QStringLiteral("--dtu-register needs first, bytes:N or hex:N with N from "
                               "1 to %1, not '%2'")
                    .arg(MaxRegistrationBytes)
                    .arg(parser.value(m_register));
            return result;
        }
        listen.rules.registration = *rule;
    }
    listen.rules.prefix = parser.value(m_prefix).toStdString();
    listen.rules.repeatedRegistration = parser.isSet(m_repeated);
    if (parser.isSet(m_heartbeat)) {
        const auto heartbeat = parseHeartbeat(parser.value(m_heartbeat).toStdString());
        if (!heartbeat) {
            result.error = QStringLiteral("--dtu-heartbeat needs TEXT or hex:HEX of 1 to %1 bytes, "
                                          "not '%2'")
                               .arg(MaxHeartbeatBytes)
                               .arg(parser.value(m_heartbeat));
            return result;
        }
        listen.rules.heartbeat = *heartbeat;
    }
    if (parser.isSet(m_allow)) {
        std::set<std::string> identities;
        QString error;
        if (!readAllowList(parser.value(m_allow), &identities, &error)) {
            result.error = QStringLiteral("--dtu-allow: ") + error;
            return result;
        }
        listen.rules.allowed = std::move(identities);
    }
    struct Number {
        const QCommandLineOption* option;
        int low;
        int high;
    };
    for (const auto& [option, low, high] :
         {Number{&m_maxConnections, 1, 10000}, Number{&m_registerTime, 1, 3600},
          Number{&m_idleTime, 1, 86400}}) {
        if (!parser.isSet(*option)) {
            continue;
        }
        const auto value = wholeNumber(parser.value(*option), low, high);
        if (!value) {
            result.error = QStringLiteral("--%1 needs a whole number from %2 to %3, not '%4'")
                               .arg(option->names().constFirst())
                               .arg(low)
                               .arg(high)
                               .arg(parser.value(*option));
            return result;
        }
        if (option == &m_maxConnections) {
            listen.limits.maxConnections = *value;
        } else if (option == &m_registerTime) {
            listen.limits.registrationTime = std::chrono::seconds(*value);
        } else {
            listen.limits.idleTime = std::chrono::seconds(*value);
        }
    }
    result.listen = std::move(listen);
    return result;
}

} // namespace kv7000
