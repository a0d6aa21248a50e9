#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace kv7000::gui_test {

// Points the window's settings into a folder of the test's own, emptied when the test ends, so
// that no test reads or writes what an operator chose on this machine. Create it before any
// window. The organisation is named as the program names it: without one QSettings counts itself
// failed from the start.
class IsolatedSettings {
public:
    IsolatedSettings() {
        QCoreApplication::setOrganizationName(QStringLiteral("kv7000"));
#ifdef Q_OS_WIN
        // Windows keeps native settings in the registry, where no path can move them: the test's
        // settings are a file in its folder instead.
        QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
        QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, m_folder.path());
    }

private:
    QTemporaryDir m_folder;
};

} // namespace kv7000::gui_test
