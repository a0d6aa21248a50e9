#include "qt/tool_settings.h"

#include "monitor/exchange_text.h"

#include <QStringList>

namespace kv7000 {
namespace {

const QString LanguageKey = QStringLiteral("window/language");
const QString MarginKey = QStringLiteral("monitor/turnaroundMarginMs");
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
    m_settings.setValue(LanguageKey, languageCode(language));
}

std::optional<std::chrono::milliseconds> ToolSettings::turnaroundMargin() const {
    bool ok = false;
    const int margin = m_settings.value(MarginKey).toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(margin);
}

void ToolSettings::setTurnaroundMargin(std::chrono::milliseconds margin) {
    m_settings.setValue(MarginKey, static_cast<qlonglong>(margin.count()));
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
    m_settings.setValue(HiddenOutcomesKey, names);
}

QString ToolSettings::valueLogPath() const {
    return m_settings.value(ValueLogKey).toString();
}

void ToolSettings::setValueLogPath(const QString& path) {
    m_settings.setValue(ValueLogKey, path);
}

} // namespace kv7000
