#include "qt/eliding_label.h"

#include <QPainter>

namespace kv7000 {
namespace {

const QString Ellipsis = QStringLiteral("…");

} // namespace

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent) {}

// Room for the ellipsis alone: a layout short of space may shrink the label down to it.
QSize ElidingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(Ellipsis) + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect room = contentsRect();
    painter.drawText(room, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

} // namespace kv7000
