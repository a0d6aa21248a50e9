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

constexpr Outcome Outcomes[] = {Outcome::Answered, Outcome::Exception, Outcome::WrongStation,
                                Outcome::BadCrc,   Outcome::CutShort,  Outcome::NoReply,
                                Outcome::Upload,   Outcome::Noise};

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
    for (const Outcome outcome : Outcomes) {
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

} // namespace kv7000
