/*
 * Declares the options of the DTU listener and turns their parsed values into a DtuListen or into
 * a refusal. The parser has to be given options() and to have parsed before read() is called.
 * read() first settles whether a listener is wanted at all, then gathers the values as text,
 * refuses empty ones and leaves the reading of the rest to readDtuListen(). What is wrong with a
 * value travels as a DtuSettingProblem, which problemText() puts into words.
 */
#include "app/dtu_options.h"

namespace kv7000 {
namespace {

// The command line's words for a value it refuses.
QString problemText(const DtuSettingProblem& problem) {
    // The three settings that hold whole numbers break out of the switch and share the sentence at
    // the end; each of the others returns from its own case.
    switch (problem.setting) {
    case DtuSetting::Listen:
        return QStringLiteral("--dtu-listen needs ADDRESS:PORT with an IP address, as "
                              "0.0.0.0:9000, 127.0.0.1:9000 or [::]:9000, not '%1'")
            .arg(problem.value);
    case DtuSetting::Registration:
        return QStringLiteral("--dtu-register needs first, bytes:N or hex:N with N from 1 to %1, "
                              "not '%2'")
            .arg(MaxRegistrationBytes)
            .arg(problem.value);
    case DtuSetting::Heartbeat:
        return QStringLiteral("--dtu-heartbeat needs TEXT or hex:HEX of 1 to %1 bytes, not '%2'")
            .arg(MaxHeartbeatBytes)
            .arg(problem.value);
    case DtuSetting::AllowList:
        switch (problem.allowList.kind) {
        case AllowListProblem::Kind::Unreadable:
            // Both texts go in with one arg() call, so a %2 within the path is left as it is.
            return QStringLiteral("--dtu-allow: cannot read %1: %2")
                .arg(problem.value, problem.allowList.reason);
        case AllowListProblem::Kind::TooLarge:
            return QStringLiteral("--dtu-allow: %1 is too large for an allow-list")
                .arg(problem.value);
        // Leaves only the inner switch; the sentence with the line number follows directly after
        // it.
        case AllowListProblem::Kind::NotAnIdentity:
            break;
        }
        // The limit is twice the registration bytes because the hex rule writes two characters for
        // each byte: 64 bytes make an identity of 128 characters.
        return QStringLiteral("--dtu-allow: %1, line %2: not an identity (printable text, no "
                              "blank at either end, at most %3 characters)")
            .arg(problem.value)
            .arg(problem.allowList.line)
            .arg(2 * MaxRegistrationBytes);
    case DtuSetting::MaxConnections:
    case DtuSetting::RegistrationTime:
    case DtuSetting::IdleTime:
        break;
    }
    // The last arm stands for the idle time without testing for it. A further setting that breaks
    // out of the switch needs an arm of its own here, or it is reported as dtu-idle-time.
    const char* option = problem.setting == DtuSetting::MaxConnections     ? "dtu-max-connections"
                         : problem.setting == DtuSetting::RegistrationTime ? "dtu-register-time"
                                                                           : "dtu-idle-time";
    return QStringLiteral("--%1 needs a whole number from %2 to %3, not '%4'")
        .arg(QLatin1String(option))
        .arg(rangeOf(problem.setting).low)
        .arg(rangeOf(problem.setting).high)
        .arg(problem.value);
}

} // namespace

// problemText() repeats these option names as literals, so a renamed option has to be changed
// there too. The defaults and limits in the help (256, 10, 600, 64) are plain text as well and do
// not follow a changed constant.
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

// An option missing from this list is unknown to the parser, which then refuses it on the command
// line.
QList<QCommandLineOption> DtuOptions::options() const {
    return {m_listen,    m_register,       m_prefix,       m_repeated, m_allow,
            m_heartbeat, m_maxConnections, m_registerTime, m_idleTime};
}

// There are three outcomes: both fields empty when no DTU option was given, a text in error, or a
// value in listen. A caller has to look at error first, since an empty listen alone does not tell
// the first two apart.
DtuOptions::Read DtuOptions::read(const QCommandLineParser& parser) const {
    Read result;
    if (!parser.isSet(m_listen)) {
        // Without a listener these options would do nothing, so the first one found is refused by
        // name: --dtu-prefix X alone gives "--dtu-prefix needs --dtu-listen".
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
    // value() returns an empty string for an option that was not given, as none of them has a
    // default value set. In these texts, absent and given as empty therefore look the same, and
    // only isSet() below can separate them.
    DtuListenTexts texts;
    texts.listen = parser.value(m_listen);
    texts.registration = parser.value(m_register);
    texts.prefix = parser.value(m_prefix);
    texts.repeatedRegistration = parser.isSet(m_repeated);
    texts.allowList = parser.value(m_allow);
    texts.heartbeat = parser.value(m_heartbeat);
    texts.maxConnections = parser.value(m_maxConnections);
    texts.registrationTime = parser.value(m_registerTime);
    texts.idleTime = parser.value(m_idleTime);
    DtuSettingProblem problem;
    // An option given with an empty value is refused, not taken as not given.
    for (const auto& [option, setting] : {std::pair{&m_register, DtuSetting::Registration},
                                          std::pair{&m_heartbeat, DtuSetting::Heartbeat},
                                          std::pair{&m_allow, DtuSetting::AllowList},
                                          std::pair{&m_maxConnections, DtuSetting::MaxConnections},
                                          std::pair{&m_registerTime, DtuSetting::RegistrationTime},
                                          std::pair{&m_idleTime, DtuSetting::IdleTime}}) {
        // The address and the prefix are not in this list: an empty value of either goes on to
        // readDtuListen() as it is.
        if (parser.isSet(*option) && parser.value(*option).isEmpty()) {
            problem.setting = setting;
            if (setting == DtuSetting::AllowList) {
                // Called only for what it writes into problem.allowList, from which problemText()
                // picks its sentence; nothing it returns is used.
                readAllowList({}, &problem.allowList);
            }
            result.error = problemText(problem);
            return result;
        }
    }
    // The problem is looked at only when no settings come back.
    result.listen = readDtuListen(texts, &problem);
    if (!result.listen) {
        result.error = problemText(problem);
    }
    return result;
}

} // namespace kv7000
