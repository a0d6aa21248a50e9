/*
 * Reads the visible text of a widget whatever its kind, so that a test can compare captions
 * without knowing each widget's class.
 */
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace kv7000::gui_test {

// What a widget of the window shows as its text or caption.
inline QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    // Covers push buttons, check boxes and radio buttons alike, as they share this base.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        return frame->title();
    }
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        return list->currentText();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return line->text();
    }
    if (const auto* lines = qobject_cast<const QPlainTextEdit*>(widget)) {
        return lines->toPlainText();
    }
    // A null widget also ends here, since qobject_cast passes null through.
    return {};
}

} // namespace kv7000::gui_test
