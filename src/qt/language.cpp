/*
 * Turns a language code into a language and back, and switches the application to English by
 * installing a translator on it. No variable records the choice: the named translator among the
 * application's children is the state, and languageInUse() looks for it.
 */
#include "qt/language.h"

#include <QCoreApplication>
#include <QTranslator>

namespace kv7000 {
namespace {

const QString CatalogueName = QStringLiteral("kv7000-english");

} // namespace

std::optional<Language> languageFromCode(const QString& code) {
    if (code == QStringLiteral("zh")) {
        return Language::Chinese;
    }
    if (code == QStringLiteral("en")) {
        return Language::English;
    }
    return std::nullopt;
}

QString languageCode(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

bool useLanguage(Language language) {
    QCoreApplication* application = QCoreApplication::instance();
    if (language == Language::Chinese || languageInUse() == Language::English) {
        return true;
    }
    // Owned by the application, so it lasts as long as the texts it translates.
    auto* catalogue = new QTranslator(application);
    catalogue->setObjectName(CatalogueName);
    if (!catalogue->load(QStringLiteral(":/i18n/kv7000_en.qm")) ||
        !QCoreApplication::installTranslator(catalogue)) {
        // Takes the named child off the application again; left there after a failed load, it
        // would make languageInUse() answer English.
        delete catalogue;
        return false;
    }
    return true;
}

Language languageInUse() {
    const QCoreApplication* application = QCoreApplication::instance();
    const bool english =
        application != nullptr && application->findChild<QTranslator*>(CatalogueName) != nullptr;
    return english ? Language::English : Language::Chinese;
}

} // namespace kv7000
