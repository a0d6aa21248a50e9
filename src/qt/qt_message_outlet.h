#pragma once

#include "form/message_outlet.h"

#include <functional>

class QWidget;

namespace kv7000 {

// Message boxes as modal QMessageBoxes over the window, with an OK button only, their texts in the
// language the program shows.
class QtMessageOutlet : public MessageOutlet {
public:
    explicit QtMessageOutlet(QWidget* parent)
        : m_parent(parent) {}

    // Runs just before a box opens, so that the window behind it shows what the handler did so
    // far (a box often follows a change of the indicator).
    void setBeforeShow(std::function<void()> callback) { m_beforeShow = std::move(callback); }

    void show(const Message& message) override;

private:
    QWidget* m_parent;
    std::function<void()> m_beforeShow;
};

} // namespace kv7000
