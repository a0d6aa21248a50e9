#include "qt/fit_texts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>
#include <climits>

namespace kv7000 {
namespace {

constexpr double StepPoints = 0.5;
// Below this a text is no longer read at a glance; a text that does not fit even then is clipped.
constexpr double SmallestPoints = 6.0;

// The widest line of a text as `font` draws it.
int widestLine(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// Makes the control's font smaller until `fits` holds for it.
template <typename Fits> void shrinkUntil(QWidget* control, Fits fits) {
    QFont font = control->font();
    if (font.pointSizeF() <= 0.0 || fits(font)) {
        return;
    }
    while (!fits(font) && font.pointSizeF() - StepPoints >= SmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - StepPoints);
    }
    control->setFont(font);
}

void fitLabel(QLabel* label) {
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText) {
        return;
    }
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    if (label->wordWrap()) {
        shrinkUntil(label, [&](const QFont& font) {
            const QRect needed = QFontMetrics(font).boundingRect(
                QRect(0, 0, room.width(), INT_MAX),
                static_cast<int>(label->alignment()) | Qt::TextWordWrap, text);
            return needed.height() <= room.height();
        });
        return;
    }
    shrinkUntil(label, [&](const QFont& font) { return widestLine(font, text) <= room.width(); });
}

// The room a button leaves its text: a push button inside its bevel, a check box or radio button
// after its indicator and the gap that follows it.
int textRoom(const QAbstractButton* button) {
    const QStyle* style = button->style();
    int taken = 0;
    if (qobject_cast<const QPushButton*>(button) != nullptr) {
        taken = 2 * (style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 1);
    } else if (qobject_cast<const QCheckBox*>(button) != nullptr) {
        taken = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else if (qobject_cast<const QRadioButton*>(button) != nullptr) {
        taken = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    }
    return button->width() - taken;
}

void fitButton(QAbstractButton* button) {
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    if (text.isEmpty()) {
        return;
    }
    const int room = textRoom(button);
    shrinkUntil(button, [&](const QFont& font) { return widestLine(font, text) <= room; });
}

} // namespace

void fitTexts(QWidget* window, const QList<const QWidget*>& keep) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!keep.contains(label)) {
            fitLabel(label);
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        fitButton(button);
    }
}

void fitWidest(QWidget* control, const QString& widest, int width) {
    shrinkUntil(control, [&](const QFont& font) { return widestLine(font, widest) <= width; });
}

} // namespace kv7000
