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
};

} // namespace kv7000
