/*
 * Keeps the operator's choices under fixed QSettings keys and reads them back strictly, so that a
 * value the tool would not have written counts as never chosen. Writes go through store(), which
 * syncs at once and reports the first failed save; whole numbers are read through number().
 * Outcomes are kept as a list of names and network ports as a list of number=entry lines. The
 * monitor, wake and network times come back without a range check, which is left to whoever takes
 * them, while several of the DTU listener's texts are checked here.
 */
#include "qt/tool_settings.h"

#include "monitor/exchange_text.h"

#include <QStringList>

namespace kv7000 {
namespace {

// A stored choice is found by its key alone: after a key is renamed, the old value stays in the
// settings file and the choice reads as never made.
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
const QString DtuListenKey = QStringLiteral("dtu/listen");
const QString DtuRegistrationKey = QStringLiteral("dtu/registration");
const QString DtuPrefixKey = QStringLiteral("dtu/prefix");
const QString DtuRepeatedKey = QStringLiteral("dtu/repeatedRegistration");
const QString DtuAllowListKey = QStringLiteral("dtu/allowList");
const QString DtuHeartbeatKey = QStringLiteral("dtu/heartbeat");
const QString DtuMaxConnectionsKey = QStringLiteral("dtu/maxConnections");
const QString DtuRegistrationTimeKey = QStringLiteral("dtu/registrationSeconds");
const QString DtuIdleTimeKey = QStringLiteral("dtu/idleSeconds");

// outcomeName() gives data and a length, so the length is passed on and no terminating zero is
// relied on. Reading and writing the hidden outcomes both use this form, which keeps the names
// equal.
QString nameOf(Outcome outcome) {
    return QString::fromUtf8(outcomeName(outcome).data(),
                             static_cast<qsizetype>(outcomeName(outcome).size()));
}

} // namespace

std::optional<Language> ToolSettings::language() const {
    return languageFromCode(m_settings.value(LanguageKey).toString());
}

void ToolSettings::setLanguage(Language language) {
    store(LanguageKey, languageCode(language));
}

// Converts the text and writes the number back to compare: 500 is taken, while 0500 or +500 also
// convert to 500, differ from the stored text and give nullopt. A missing key fails the
// conversion.
std::optional<long long> ToolSettings::number(const QString& key) const {
    const QString text = m_settings.value(key).toString();
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // Digits as the tool writes them, nothing around them.
    if (!ok || QString::number(value) != text) {
        return std::nullopt;
    }
    return value;
}

void ToolSettings::store(const QString& key, const QVariant& value) {
    // QSettings keeps the first error it met, so only the first failure is seen, and none when
    // it failed from the start (no organisation named, as in some tests).
    const bool saving = m_settings.status() == QSettings::NoError;
    m_settings.setValue(key, value);
    // sync() writes the file now, and only after it does status() tell whether this save went
    // through.
    m_settings.sync();
    if (saving && m_settings.status() != QSettings::NoError && m_onSaveFailed) {
        m_onSaveFailed(m_settings.fileName());
    }
}

std::optional<std::chrono::milliseconds> ToolSettings::turnaroundMargin() const {
    if (const auto margin = number(MarginKey)) {
        return std::chrono::milliseconds(*margin);
    }
    return std::nullopt;
}

void ToolSettings::setTurnaroundMargin(std::chrono::milliseconds margin) {
    // The count's type may be plain long, from which a QVariant cannot be made without ambiguity,
    // hence the cast here and in the other setters of times.
    store(MarginKey, static_cast<qlonglong>(margin.count()));
}

std::optional<bool> ToolSettings::wakeWait() const {
    // As QSettings writes a flag; any other text (off, 0, yes) is no choice of the tool's.
    const QString on = m_settings.value(WakeWaitKey).toString();
    if (on == QStringLiteral("true")) {
        return true;
    }
    if (on == QStringLiteral("false")) {
        return false;
    }
    return std::nullopt;
}

void ToolSettings::setWakeWait(bool on) {
    store(WakeWaitKey, on);
}

std::optional<std::chrono::milliseconds> ToolSettings::probeInterval() const {
    if (const auto interval = number(ProbeIntervalKey)) {
        return std::chrono::milliseconds(*interval);
    }
    return std::nullopt;
}

void ToolSettings::setProbeInterval(std::chrono::milliseconds interval) {
    store(ProbeIntervalKey, static_cast<qlonglong>(interval.count()));
}

std::optional<std::chrono::seconds> ToolSettings::expiry() const {
    if (const auto expiry = number(ExpiryKey)) {
        return std::chrono::seconds(*expiry);
    }
    return std::nullopt;
}

void ToolSettings::setExpiry(std::chrono::seconds expiry) {
    store(ExpiryKey, static_cast<qlonglong>(expiry.count()));
}

std::set<Outcome> ToolSettings::hiddenOutcomes() const {
    const QStringList names = m_settings.value(HiddenOutcomesKey).toStringList();
    std::set<Outcome> hidden;
    // Goes through the known outcomes, not the stored names, so a stored name that no outcome has
    // is passed over. Without the key nothing is hidden.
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
    store(HiddenOutcomesKey, names);
}

QString ToolSettings::valueLogPath() const {
    return m_settings.value(ValueLogKey).toString();
}

void ToolSettings::setValueLogPath(const QString& path) {
    store(ValueLogKey, path);
}

std::map<int, QString> ToolSettings::networkPorts() const {
    std::map<int, QString> ports;
    for (const QString& line : m_settings.value(NetworkPortsKey).toStringList()) {
        // Splits at the first equals sign, so one inside the entry stays: 4=dtu:A=B gives port 4
        // and dtu:A=B.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const int number = line.left(equals).toInt(&ok);
        // Without an equals sign, left(-1) is the whole line and a bare 7 would convert, so the
        // position is tested too. A line that fails is skipped alone; when a number comes twice,
        // the later line wins.
        if (equals > 0 && ok && number > 0) {
            ports[number] = line.mid(equals + 1);
        }
    }
    return ports;
}

void ToolSettings::setNetworkPorts(const std::map<int, QString>& ports) {
    QStringList lines;
    for (const auto& [number, entry] : ports) {
        // The entry goes in last, so a percent sign in it is not taken for a place marker.
        lines.append(QStringLiteral("%1=%2").arg(number).arg(entry));
    }
    store(NetworkPortsKey, lines);
}

std::optional<std::chrono::milliseconds> ToolSettings::connectTimeout() const {
    if (const auto timeout = number(ConnectTimeoutKey)) {
        return std::chrono::milliseconds(*timeout);
    }
    return std::nullopt;
}

void ToolSettings::setConnectTimeout(std::chrono::milliseconds timeout) {
    store(ConnectTimeoutKey, static_cast<qlonglong>(timeout.count()));
}

std::optional<std::chrono::milliseconds> ToolSettings::roundTripAllowance() const {
    if (const auto allowance = number(RoundTripKey)) {
        return std::chrono::milliseconds(*allowance);
    }
    return std::nullopt;
}

void ToolSettings::setRoundTripAllowance(std::chrono::milliseconds allowance) {
    store(RoundTripKey, static_cast<qlonglong>(allowance.count()));
}

DtuListenTexts ToolSettings::dtuListen() const {
    const auto text = [this](const QString& key) { return m_settings.value(key).toString(); };
    // A number outside its range becomes an empty text, not the nearest limit. With a range of 1
    // to 100, say, 20 comes back as 20, while 020 and 101 come back empty.
    const auto whole = [this](const QString& key, WholeNumberRange range) {
        const auto value = number(key);
        return value && *value >= range.low && *value <= range.high ? QString::number(*value)
                                                                    : QString();
    };
    DtuListenTexts texts;
    texts.listen = text(DtuListenKey);
    texts.registration = text(DtuRegistrationKey);
    // The registration rule and the heartbeat must parse to be kept. The listen text, the prefix
    // and the allow list are handed on as stored.
    if (!parseRegistrationRule(texts.registration.toStdString())) {
        texts.registration.clear();
    }
    texts.prefix = text(DtuPrefixKey);
    // Anything but the text true counts as off; unlike wakeWait(), this does not tell a stored off
    // from no choice.
    texts.repeatedRegistration = text(DtuRepeatedKey) == QStringLiteral("true");
    texts.allowList = text(DtuAllowListKey);
    texts.heartbeat = text(DtuHeartbeatKey);
    if (!parseHeartbeat(texts.heartbeat.toStdString())) {
        texts.heartbeat.clear();
    }
    texts.maxConnections = whole(DtuMaxConnectionsKey, MaxConnectionsRange);
    texts.registrationTime = whole(DtuRegistrationTimeKey, RegistrationTimeRange);
    texts.idleTime = whole(DtuIdleTimeKey, IdleTimeRange);
    return texts;
}

void ToolSettings::setDtuListen(const DtuListenTexts& texts) {
    // Each value is wrapped in a QVariant so that texts and the flag fit one list. Nothing is
    // checked on the way in, as dtuListen() does that when reading. Each store() syncs by itself,
    // but a failure is reported at most once.
    for (const auto& [key, value] :
         {std::pair{DtuListenKey, QVariant(texts.listen)},
          std::pair{DtuRegistrationKey, QVariant(texts.registration)},
          std::pair{DtuPrefixKey, QVariant(texts.prefix)},
          std::pair{DtuRepeatedKey, QVariant(texts.repeatedRegistration)},
          std::pair{DtuAllowListKey, QVariant(texts.allowList)},
          std::pair{DtuHeartbeatKey, QVariant(texts.heartbeat)},
          std::pair{DtuMaxConnectionsKey, QVariant(texts.maxConnections)},
          std::pair{DtuRegistrationTimeKey, QVariant(texts.registrationTime)},
          std::pair{DtuIdleTimeKey, QVariant(texts.idleTime)}}) {
        store(key, value);
    }
}

} // namespace kv7000
