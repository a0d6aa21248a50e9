#pragma once

#include <QSettings>
#include <QTemporaryDir>

namespace kv7000::gui_test {

// Points the window's settings into a folder of the test's own, emptied when the test ends, so
// that no test reads or writes what an operator chose on this machine. Create it before any
// window.
class IsolatedSettings {
public:
    IsolatedSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
    }

private:
    QTemporaryDir m_folder;
};

} // namespace kv7000::gui_test
