/*
 * Paints one diagonal and lets the mouse through to what lies beneath.
 */
#include "qt/slash_line.h"

#include <QPainter>

namespace kv7000 {

SlashLine::SlashLine(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SlashLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // Minus 1 keeps both ends on the widget's pixels.
    painter.drawLine(width() - 1, 0, 0, height() - 1);
}

} // namespace kv7000
