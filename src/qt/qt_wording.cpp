#include "qt/qt_wording.h"

#include <QCoreApplication>
#include <string>

namespace kv7000 {

std::string QtWording::translate(std::string_view context, std::string_view text) const {
    if (text.empty()) {
        return {};
    }
    // The catalogue is looked up by UTF-8 texts that end in a null.
    const std::string contextText(context);
    const std::string source(text);
    return QCoreApplication::translate(contextText.c_str(), source.c_str()).toStdString();
}

const Wording& qtWording() {
    static const QtWording wording;
    return wording;
}

QString coreText(std::string_view text) {
    return QString::fromStdString(qtWording().translate("core", text));
}

} // namespace kv7000
