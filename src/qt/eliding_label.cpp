/*
 * Paints a label's text shortened to the room it has, and lets layouts shrink the label to its
 * ellipsis. The shortened text and the ellipsis width are kept between calls; a width of -1 means
 * it must be measured again.
 */
#include "qt/eliding_label.h"

#include <QEvent>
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
    if (m_ellipsisWidth < 0) {
        m_ellipsisWidth = fontMetrics().horizontalAdvance(Ellipsis);
    }
    return {m_ellipsisWidth + margins.left() + margins.right(), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect room = contentsRect();
    if (m_elidedWidth != room.width() || m_elidedFrom != text()) {
        m_elidedFrom = text();
        m_elidedWidth = room.width();
        m_elided = fontMetrics().elidedText(m_elidedFrom, Qt::ElideRight, m_elidedWidth);
    }
    painter.drawText(room, static_cast<int>(alignment()), m_elided);
}

void ElidingLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // A new font changes neither the text nor the room, so the paint would not notice it and
        // would keep the old shortening.
        m_elidedWidth = -1;
        m_ellipsisWidth = -1;
    }
    QLabel::changeEvent(event);
}

} // namespace kv7000
