#include "qt/tool_settings.h"

#include "monitor/exchange_text.h"

#include <QStringList>

namespace kv7000 {
namespace {

const QString LanguageKey = QStringLiteral("window/language");
const QString MarginKey = QStringLiteral("monitor/turnaroundMarginMs");
const QString WakeWaitKey = QStringLiteral("wake/wait");
const QString ProbeIntervalKey = QStringLiteral("wake/probeIntervalMs");
const QString ExpiryKey = QStringLiteral("wake/expirySeconds");
const QString HiddenOutcomesKey = QStringLiteral("traffic/hiddenOutcomes");
const QString ValueLogKey = QStringLiteral("dataLog/csvPath");
const QString NetworkPortsKey = QStringLiteral("network/ports");
const QString ConnectTimeoutKey = QStringLiteral("network/connectTimeoutMs");
const QString RoundTripKey = QStringLiteral("network/roundTripMs");

QString nameOf(Outcome outcome) {
    return QString::fromUtf8(outcomeName(outcome).data(),
                             static_cast<qsizetype>(outcomeName(outcome).size()));
}

} // namespace

std::optional<Language> ToolSettings::language() const {
    return languageFromCode(m_settings.value(LanguageKey).toString());
}

void ToolSettings::setLanguage(Language language) {
    m_settings.setValue(LanguageKey, languageCode(language));
}

std::optional<long long> ToolSettings::number(const QString& key) const {
    bool ok = false;
    const long long value = m_settings.value(key).toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::chrono::milliseconds> ToolSettings::turnaroundMargin() const {
    if (const auto margin = number(MarginKey)) {
        return std::chrono::milliseconds(*margin);
    }
    return std::nullopt;
}

void ToolSettings::setTurnaroundMargin(std::chrono::milliseconds margin) {
    m_settings.setValue(MarginKey, static_cast<qlonglong>(margin.count()));
}

std::optional<bool> ToolSettings::wakeWait() const {
    const QVariant on = m_settings.value(WakeWaitKey);
    if (!on.isValid()) {
        return std::nullopt;
    }
    return on.toBool();
}

void ToolSettings::setWakeWait(bool on) {
    m_settings.setValue(WakeWaitKey, on);
}

std::optional<std::chrono::milliseconds> ToolSettings::probeInterval() const {
    if (const auto interval = number(ProbeIntervalKey)) {
        return std::chrono::milliseconds(*interval);
    }
    return std::nullopt;
}

void ToolSettings::setProbeInterval(std::chrono::milliseconds interval) {
    m_settings.setValue(ProbeIntervalKey, static_cast<qlonglong>(interval.count()));
}

std::optional<std::chrono::seconds> ToolSettings::expiry() const {
    if (const auto expiry = number(ExpiryKey)) {
        return std::chrono::seconds(*expiry);
    }
    return std::nullopt;
}

void ToolSettings::setExpiry(std::chrono::seconds expiry) {
    m_settings.setValue(ExpiryKey, static_cast<qlonglong>(expiry.count()));
}

std::set<Outcome> ToolSettings::hiddenOutcomes() const {
    const QStringList names = m_settings.value(HiddenOutcomesKey).toStringList();
    std::set<Outcome> hidden;
    for (const Outcome outcome : AllOutcomes) {
        if (names.contains(nameOf(outcome))) {
            hidden.insert(outcome);
        }
    }
    return hidden;
}

void ToolSettings::setHiddenOutcomes(const std::set<Outcome>& outcomes) {
    QStringList names;
    for (const Outcome outcome : outcomes) {
        names.append(nameOf(outcome));
    }
    m_settings.setValue(HiddenOutcomesKey, names);
}

QString ToolSettings::valueLogPath() const {
    return m_settings.value(ValueLogKey).toString();
}

void ToolSettings::setValueLogPath(const QString& path) {
    m_settings.setValue(ValueLogKey, path);
}

std::map<int, QString> ToolSettings::networkPorts() const {
    std::map<int, QString> ports;
    for (const QString& line : m_settings.value(NetworkPortsKey).toStringList()) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const int number = line.left(equals).toInt(&ok);
        if (equals > 0 && ok && number > 0) {
            ports[number] = line.mid(equals + 1);
        }
    }
    return ports;
}

void ToolSettings::setNetworkPorts(const std::map<int, QString>& ports) {
    QStringList lines;
    for (const auto& [number, entry] : ports) {
        lines.append(QStringLiteral("%1=%2").arg(number).arg(entry));
    }
    m_settings.setValue(NetworkPortsKey, lines);
}

std::optional<std::chrono::milliseconds> ToolSettings::connectTimeout() const {
    if (const auto timeout = number(ConnectTimeoutKey)) {
        return std::chrono::milliseconds(*timeout);
    }
    return std::nullopt;
}

void ToolSettings::setConnectTimeout(std::chrono::milliseconds timeout) {
    m_settings.setValue(ConnectTimeoutKey, static_cast<qlonglong>(timeout.count()));
}

std::optional<std::chrono::milliseconds> ToolSettings::roundTripAllowance() const {
    if (const auto allowance = number(RoundTripKey)) {
        return std::chrono::milliseconds(*allowance);
    }
    return std::nullopt;
}

void ToolSettings::setRoundTripAllowance(std::chrono::milliseconds allowance) {
    m_settings.setValue(RoundTripKey, static_cast<qlonglong>(allowance.count()));
}

} // namespace kv7000
