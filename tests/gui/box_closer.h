#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>

namespace kv7000::gui_test {

struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Acknowledges the message box the window opens, as the operator would, and keeps what it showed.
class BoxCloser : public QObject {
public:
    // `whileOpen` runs once the box is up, before it is answered with `answer`.
    explicit BoxCloser(std::function<void()> whileOpen = {},
                       QMessageBox::StandardButton answer = QMessageBox::Ok) {
        connect(&m_poll, &QTimer::timeout, this, [this, whileOpen, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seen = SeenBox{box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
            m_poll.stop();
            if (whileOpen) {
                whileOpen();
            }
            box->button(answer)->click();
        });
        m_poll.start(10);
    }
    std::optional<SeenBox> seen;

private:
    QTimer m_poll;
};

} // namespace kv7000::gui_test
