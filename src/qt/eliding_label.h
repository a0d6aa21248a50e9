#pragma once

#include <QLabel>

namespace kv7000 {

// A label of one line that is as wide as its text where there is room, and where there is not,
// shows as much as fits followed by "…", never a character cut in half.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The shortened text of the last paint: a status bar repaints all its labels when one of them
    // changes, and shortening measures the text.
    QString m_elided;
    QString m_elidedFrom;
    int m_elidedWidth = -1;
    // The width of "…" in the label's font, asked at every layout of the status bar.
    mutable int m_ellipsisWidth = -1;
};

} // namespace kv7000
