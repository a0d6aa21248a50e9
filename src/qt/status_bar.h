#pragma once

#include <QRect>
#include <QStatusBar>
#include <vector>

namespace kv7000 {

// A status bar that repaints itself whole only when its parts moved. QStatusBar repaints the whole
// bar at every layout request, and a label asks for one whenever its text changes: a text that
// changes at each exchange would repaint every part of the bar each time. When the parts kept
// their places, sizes and heights, the label whose text changed repaints itself, which draws the
// same pixels.
class StatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    struct Part {
        const QWidget* widget;
        QRect geometry;
        bool visible;
        int height;
        int smallestHeight;
        bool operator==(const Part&) const = default;
    };

    // Whether the parts are as at the last layout request; remembers them as they are now.
    bool partsUnchanged();

    std::vector<Part> m_parts;
    int m_fontHeight = -1;
};

} // namespace kv7000
