#pragma once

#include <QDialog>
#include <chrono>

class QSpinBox;

namespace kv7000 {

// 工具 → 设置: the reply timeout's margin and how requests wait for a sleeping sensor (the probe
// interval and the expiry). Each box holds only what its owner accepts.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    struct Values {
        std::chrono::milliseconds turnaroundMargin;
        std::chrono::milliseconds probeInterval;
        std::chrono::seconds expiry;
    };

    SettingsDialog(const Values& values, QWidget* parent);
    Values values() const;

private:
    QSpinBox* m_margin;
    QSpinBox* m_probeInterval;
    QSpinBox* m_expiry;
};

} // namespace kv7000
