#include "qt/status_bar.h"

#include <QEvent>

namespace kv7000 {

StatusBar::StatusBar(QWidget* parent)
    : QStatusBar(parent) {}

bool StatusBar::event(QEvent* event) {
    // The layout has placed the parts before the bar hears of the request; if none moved, the
    // repaint of the whole bar is all that QStatusBar would add, and a widget does nothing else
    // with the request.
    if (event->type() == QEvent::LayoutRequest && partsUnchanged()) {
        return true;
    }
    return QStatusBar::event(event);
}

bool StatusBar::partsUnchanged() {
    std::vector<Part> parts;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        parts.push_back({child, child->geometry(), child->isVisible(), child->sizeHint().height(),
                         child->minimumSizeHint().height()});
    }
    const int fontHeight = fontMetrics().height();
    const bool unchanged = parts == m_parts && fontHeight == m_fontHeight;
    m_parts = std::move(parts);
    m_fontHeight = fontHeight;
    return unchanged;
}

} // namespace kv7000
