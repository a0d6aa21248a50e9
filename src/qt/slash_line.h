#pragma once

#include <QWidget>

namespace kv7000 {

// A thin line from the top-right corner of its box down to the bottom-left one, the way the
// window draws a slash between two numbers.
class SlashLine : public QWidget {
    Q_OBJECT

public:
    explicit SlashLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kv7000
