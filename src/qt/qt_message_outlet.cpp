/*
 * Shows a core message in a modal box; show() returns only once the box is closed, while other
 * events keep being handled.
 */
#include "qt/qt_message_outlet.h"

#include "qt/qt_wording.h"

#include <QMessageBox>

namespace kv7000 {

void QtMessageOutlet::show(const Message& message) {
    if (m_beforeShow) {
        m_beforeShow();
    }
    const auto icon =
        message.icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, coreText(message.title), coreText(message.text), QMessageBox::Ok,
                    m_parent);
    box.exec();
}

} // namespace kv7000
