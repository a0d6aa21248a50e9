/*
 * Builds a form of three spin boxes, filled from the values passed in and read back by values().
 * The limits come from the constants of the reply timeout and the wake queue, so a changed limit
 * there reaches the dialog by itself. Nothing is applied here: the caller reads the values once
 * the dialog closes.
 */
#include "qt/settings_dialog.h"

#include "monitor/reply_timeout.h"
#include "wake/wake_queue.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace kv7000 {
namespace {

QSpinBox* spinBox(QWidget* parent, const char* name, long long lowest, long long highest,
                  long long value, const QString& unit) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The range must come before the value: a new QSpinBox holds 0 to 99, so a value of 250 set
    // first would be cut to 99.
    box->setRange(static_cast<int>(lowest), static_cast<int>(highest));
    box->setValue(static_cast<int>(value));
    box->setSuffix(unit);
    return box;
}

} // namespace

SettingsDialog::SettingsDialog(const Values& values, QWidget* parent)
    : QDialog(parent)
    , m_margin(spinBox(this, "turnaroundMargin", MinTurnaroundMargin.count(),
                       MaxTurnaroundMargin.count(), values.turnaroundMargin.count(), tr(" ms")))
    , m_probeInterval(spinBox(this, "probeInterval", WakeQueue::MinProbeInterval.count(),
                              WakeQueue::MaxProbeInterval.count(), values.probeInterval.count(),
                              tr(" ms")))
    , m_expiry(spinBox(this, "expiry", WakeQueue::MinExpiry.count(), WakeQueue::MaxExpiry.count(),
                       values.expiry.count(), tr(" s"))) {
    setWindowTitle(tr("设置"));
    auto* form = new QFormLayout(this);
    form->addRow(tr("回复超时余量:"), m_margin);
    auto* marginNote = new QLabel(tr("回复超时 = 请求与最长回复在线路上的时间 + 余量"), this);
    marginNote->setWordWrap(true);
    form->addRow(marginNote);
    form->addRow(tr("唤醒探测间隔:"), m_probeInterval);
    form->addRow(tr("等待请求过期:"), m_expiry);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both buttons only close the dialog with a result. values() reads the boxes either way, so
    // the caller has to check that result before using them.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

SettingsDialog::Values SettingsDialog::values() const {
    return {std::chrono::milliseconds(m_margin->value()),
            std::chrono::milliseconds(m_probeInterval->value()),
            std::chrono::seconds(m_expiry->value())};
}

} // namespace kv7000
