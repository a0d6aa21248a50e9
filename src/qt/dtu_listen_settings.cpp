/*
 * Converts a listener's settings between text and typed values. readDtuListen checks the texts in
 * turn and stops at the first bad one, which it reports through the problem. The finished
 * DtuListen goes to startDtuListener, which hands it to the listener and starts it; textsOf goes
 * the other way, from a listener back to texts.
 */
#include "qt/dtu_listen_settings.h"

#include <QFile>

namespace kv7000 {
namespace {

// An allow-list longer than this is not a list of field devices.
constexpr qint64 MaxAllowListBytes = qint64{4} * 1024 * 1024;

// Empty text, stray characters and int overflow all fail in toInt, so they end as nullopt just
// like a number outside the range. Both ends of the range are allowed.
std::optional<int> wholeNumber(const QString& text, WholeNumberRange range) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < range.low || value > range.high) {
        return std::nullopt;
    }
    return value;
}

} // namespace

WholeNumberRange rangeOf(DtuSetting setting) {
    switch (setting) {
    case DtuSetting::MaxConnections:
        return MaxConnectionsRange;
    case DtuSetting::RegistrationTime:
        return RegistrationTimeRange;
    case DtuSetting::IdleTime:
        return IdleTimeRange;
    case DtuSetting::Listen:
    case DtuSetting::Registration:
    case DtuSetting::Heartbeat:
    case DtuSetting::AllowList:
        break;
    }
    // Reached for settings that are not whole numbers; readDtuListen asks only for the three
    // numeric ones.
    return {0, 0};
}

std::optional<std::pair<QHostAddress, std::uint16_t>> parseListenAddress(const QString& text) {
    // The last colon, because an IPv6 host has colons of its own: "[::1]:502" splits into "[::1]"
    // and "502". A missing or leading colon leaves no host and is refused.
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
    const auto port = wholeNumber(text.mid(colon + 1), {1, 65535});
    // toInt would take "+502", so the first character must be a digit. Testing port first keeps
    // front() off an empty text, which has already failed as a number.
    if (!port || !text.mid(colon + 1).front().isDigit()) {
        return std::nullopt;
    }
    return std::pair{address, static_cast<std::uint16_t>(*port)};
}

std::optional<std::set<std::string>> readAllowList(const QString& path, AllowListProblem* problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = {AllowListProblem::Kind::Unreadable, file.errorString(), 0};
        return std::nullopt;
    }
    // Checked before readAll, so an oversized file is refused without being loaded.
    if (file.size() > MaxAllowListBytes) {
        *problem = {AllowListProblem::Kind::TooLarge, {}, 0};
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    std::size_t bad = 0;
    auto identities = parseAllowList(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), &bad);
    // One bad entry refuses the whole list; the good ones are not used alone.
    if (bad != 0) {
        *problem = {AllowListProblem::Kind::NotAnIdentity, {}, bad};
        return std::nullopt;
    }
    return identities;
}

std::optional<DtuListen> readDtuListen(const DtuListenTexts& texts, DtuSettingProblem* problem) {
    const auto refuse = [problem](DtuSetting setting, const QString& value) {
        *problem = {setting, value, {}};
        return std::nullopt;
    };
    DtuListen listen;
    const auto address = parseListenAddress(texts.listen);
    if (!address) {
        return refuse(DtuSetting::Listen, texts.listen);
    }
    std::tie(listen.address, listen.port) = *address;
    // An empty text keeps the default that DtuListen starts with; the heartbeat, allow list and
    // limits below follow the same rule.
    if (!texts.registration.isEmpty()) {
        const auto rule = parseRegistrationRule(texts.registration.toStdString());
        if (!rule) {
            return refuse(DtuSetting::Registration, texts.registration);
        }
        listen.rules.registration = *rule;
    }
    listen.rules.prefix = texts.prefix.toStdString();
    listen.rules.repeatedRegistration = texts.repeatedRegistration;
    if (!texts.heartbeat.isEmpty()) {
        const auto heartbeat = parseHeartbeat(texts.heartbeat.toStdString());
        if (!heartbeat) {
            return refuse(DtuSetting::Heartbeat, texts.heartbeat);
        }
        listen.rules.heartbeat = *heartbeat;
    }
    if (!texts.allowList.isEmpty()) {
        // Filled in without refuse, because the reason from readAllowList has to travel with the
        // setting.
        AllowListProblem why;
        auto identities = readAllowList(texts.allowList, &why);
        if (!identities) {
            *problem = {DtuSetting::AllowList, texts.allowList, why};
            return std::nullopt;
        }
        listen.rules.allowed = std::move(identities);
        listen.allowListFile = texts.allowList;
    }
    // The three limits share one check, each against its own range; times are given in whole
    // seconds.
    for (const auto& [setting, text] :
         {std::pair{DtuSetting::MaxConnections, texts.maxConnections},
          std::pair{DtuSetting::RegistrationTime, texts.registrationTime},
          std::pair{DtuSetting::IdleTime, texts.idleTime}}) {
        if (text.isEmpty()) {
            continue;
        }
        const auto value = wholeNumber(text, rangeOf(setting));
        if (!value) {
            return refuse(setting, text);
        }
        if (setting == DtuSetting::MaxConnections) {
            listen.limits.maxConnections = *value;
        } else if (setting == DtuSetting::RegistrationTime) {
            listen.limits.registrationTime = std::chrono::seconds(*value);
        } else {
            listen.limits.idleTime = std::chrono::seconds(*value);
        }
    }
    return listen;
}

bool startDtuListener(DtuListener& listener, const DtuListen& listen, QString* error) {
    // Set before start, so that listening begins with these rules and limits in place.
    listener.setRules(listen.rules);
    listener.setLimits(listen.limits);
    listener.setAllowListFile(listen.allowListFile);
    return listener.start(listen.address, listen.port, error);
}

DtuListenTexts textsOf(const DtuListener& listener) {
    const DtuRules& rules = listener.rules();
    const DtuLimits& limits = listener.limits();
    // Cuts off part seconds: 1500 ms gives "1". Times from readDtuListen are whole seconds and
    // lose nothing.
    const auto seconds = [](std::chrono::milliseconds time) {
        return QString::number(std::chrono::duration_cast<std::chrono::seconds>(time).count());
    };
    DtuListenTexts texts;
    texts.listen = listener.address();
    texts.registration = QString::fromStdString(registrationRuleText(rules.registration));
    texts.prefix = QString::fromStdString(rules.prefix);
    texts.repeatedRegistration = rules.repeatedRegistration;
    texts.allowList = listener.allowListFile();
    // Without a heartbeat the text stays empty, which readDtuListen takes as not given.
    if (!rules.heartbeat.empty()) {
        texts.heartbeat = QString::fromStdString(heartbeatText(rules.heartbeat));
    }
    texts.maxConnections = QString::number(limits.maxConnections);
    texts.registrationTime = seconds(limits.registrationTime);
    texts.idleTime = seconds(limits.idleTime);
    return texts;
}

} // namespace kv7000
