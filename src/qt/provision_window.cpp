/*
 * Lets the user configure sensors one after another from a chosen profile and logs the attempts in
 * a record file. The button and the runner's arrival signal both lead to provisionSensor(), which
 * starts a run; its end comes back to ended(), which counts the result, appends the row and
 * resumes the watch. Saving a sensor's settings as a profile borrows the same runner with an empty
 * plan, and m_savingTo tells ended() which kind of run has finished. refresh() derives the enabled
 * controls from this shared state and so follows its changes.
 */
#include "qt/provision_window.h"

#include "form/tool.h"
#include "provision/profile_file.h"
#include "qt/qt_wording.h"
#include "qt/tool_port.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv7000 {
namespace {

constexpr int BannerPointSize = 20;
// Bounds of the address field. Both fit the single byte a plan holds, and ended() stops counting
// up at the upper one.
constexpr int LowestAddress = 1;
constexpr int HighestAddress = 250;

// The path cannot be typed: useProfile() and useRecord() fill it in only after the file was read
// or opened, so the text shown is the file in use.
QLineEdit* pathField(QWidget* parent, const QString& name) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setObjectName(name);
    return field;
}

} // namespace

ProvisionWindow::ProvisionWindow(Tool& tool, WakeQueue& wake, ToolPort& port, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tool(tool)
    , m_port(port)
    , m_runner(tool, &wake, qtWording())
    , m_profilePath(pathField(this, QStringLiteral("profilePath")))
    , m_profileSummary(new QLabel(this))
    , m_recordPath(pathField(this, QStringLiteral("recordPath")))
    , m_giveAddress(new QCheckBox(tr("分配地址, 下一个:"), this))
    , m_nextAddress(new QSpinBox(this))
    , m_watch(new QCheckBox(tr("自动识别下一个传感器 (无回复之后又有回复)"), this))
    , m_provision(new QPushButton(tr("配置此传感器"), this))
    , m_cancel(new QPushButton(tr("取消"), this))
    , m_banner(new QLabel(this))
    , m_counter(new QLabel(this)) {
    setObjectName(QStringLiteral("provisionWindow"));
    setWindowTitle(tr("批量配置"));
    m_profileSummary->setObjectName(QStringLiteral("profileSummary"));
    m_profileSummary->setWordWrap(true);
    m_giveAddress->setObjectName(QStringLiteral("giveAddress"));
    m_nextAddress->setObjectName(QStringLiteral("nextAddress"));
    m_nextAddress->setRange(LowestAddress, HighestAddress);
    m_watch->setObjectName(QStringLiteral("watchNextSensor"));
    m_provision->setObjectName(QStringLiteral("provisionSensor"));
    m_cancel->setObjectName(QStringLiteral("cancelProvision"));
    m_banner->setObjectName(QStringLiteral("provisionBanner"));
    m_counter->setObjectName(QStringLiteral("provisionCounter"));
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setWordWrap(true);
    m_banner->setMinimumHeight(110);
    // A label does not paint its background by default; without this the colours showBanner() puts
    // into the palette would not be seen.
    m_banner->setAutoFillBackground(true);
    QFont bannerFont = m_banner->font();
    bannerFont.setPointSize(BannerPointSize);
    bannerFont.setBold(true);
    m_banner->setFont(bannerFont);
    QFont counterFont = m_counter->font();
    counterFont.setPointSize(counterFont.pointSize() + 2);
    m_counter->setFont(counterFont);

    auto* chooseProfile = new QPushButton(tr("选择..."), this);
    chooseProfile->setObjectName(QStringLiteral("chooseProfile"));
    auto* chooseRecord = new QPushButton(tr("选择..."), this);
    chooseRecord->setObjectName(QStringLiteral("chooseRecord"));
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(m_profilePath, 1);
    profileRow->addWidget(chooseProfile);
    auto* recordRow = new QHBoxLayout;
    recordRow->addWidget(m_recordPath, 1);
    recordRow->addWidget(chooseRecord);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(m_giveAddress);
    addressRow->addWidget(m_nextAddress);
    addressRow->addStretch();
    auto* choices = new QFormLayout;
    choices->addRow(tr("配置方案:"), profileRow);
    choices->addRow(QString(), m_profileSummary);
    choices->addRow(tr("记录文件:"), recordRow);
    choices->addRow(tr("地址:"), addressRow);
    choices->addRow(QString(), m_watch);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_provision, 1);
    buttons->addWidget(m_cancel);
    QFont buttonFont = m_provision->font();
    buttonFont.setPointSize(buttonFont.pointSize() + 4);
    m_provision->setFont(buttonFont);
    m_provision->setMinimumHeight(44);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    layout->addWidget(m_banner, 1);
    layout->addWidget(m_counter);
    resize(560, 440);

    connect(chooseProfile, &QPushButton::clicked, this, &ProvisionWindow::chooseProfile);
    connect(chooseRecord, &QPushButton::clicked, this, &ProvisionWindow::chooseRecord);
    connect(m_provision, &QPushButton::clicked, this, &ProvisionWindow::provisionSensor);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_runner.cancel(); });
    // Ticking the box during a run starts nothing yet, because the runner ignores the request
    // then; ended() looks at the box again and starts the watch.
    connect(m_watch, &QCheckBox::toggled, this, [this](bool on) {
        m_runner.watchForNextSensor(on && m_profile && m_recordOpen);
        refresh();
    });
    connect(&m_runner, &ProvisionRunner::ended, this, &ProvisionWindow::ended);
    connect(&m_runner, &ProvisionRunner::arrived, this, &ProvisionWindow::provisionSensor);
    // Nothing is chosen yet, so the refresh that follows leaves this text standing.
    showBanner(Banner::Idle, tr("选择配置方案和记录文件"));
    refresh();
}

void ProvisionWindow::chooseProfile() {
    const QString path = QFileDialog::getOpenFileName(this, tr("选择配置方案"), QString(),
                                                      tr("配置方案 (*.profile);;所有文件 (*)"));
    if (!path.isEmpty()) {
        useProfile(path);
    }
}

void ProvisionWindow::chooseRecord() {
    // Rows are appended, so an existing record goes on.
    const QString path =
        QFileDialog::getSaveFileName(this, tr("选择记录文件"), QString(), tr("CSV 文件 (*.csv)"),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) {
        useRecord(path);
    }
}

// On a file that cannot be read, the profile chosen before stays in use together with its path and
// summary.
bool ProvisionWindow::useProfile(const QString& path) {
    auto profile = readProfileFile(path.toStdString(), qtWording());
    if (const auto* error = std::get_if<ProfileError>(&profile)) {
        QMessageBox::warning(this, tr("配置方案"),
                             QString::fromStdString(profileErrorText(path.toStdString(), *error)));
        return false;
    }
    m_profile = std::get<Profile>(std::move(profile));
    m_profilePath->setText(path);
    QStringList settings;
    for (std::size_t i = 0; i < ProfileSettingCount; ++i) {
        // A setting the profile does not hold is left out of the summary. A profile that holds
        // none is still accepted, and the summary says that nothing is changed.
        if (const auto& value = m_profile->settings[i]) {
            settings << QStringLiteral("%1 %2").arg(
                QString::fromStdString(qtWording().translate("core", ProfileSettings[i].name)),
                QString::fromStdString(value->text));
        }
    }
    m_profileSummary->setText(settings.isEmpty() ? tr("(不改任何设置)")
                                                 : settings.join(QStringLiteral(" · ")));
    refresh();
    return true;
}

bool ProvisionWindow::useRecord(const QString& path) {
    QString reason;
    if (!m_record.open(path, &reason)) {
        // A failed choice also gives up the record used before. The flag falls before the message
        // box opens, because the box runs an event loop in which a sensor's arrival could
        // otherwise start a run without a record.
        m_recordOpen = false;
        m_recordPath->clear();
        QMessageBox::warning(this, tr("记录文件"), tr("无法写入 %1: %2").arg(path, reason));
        refresh();
        return false;
    }
    m_recordOpen = true;
    m_recordPath->setText(path);
    refresh();
    return true;
}

void ProvisionWindow::provisionSensor() {
    // The button is disabled in these states, but the arrival signal is queued and can come after
    // a run has begun or the record was lost, so they are checked here too.
    if (!m_profile || !m_recordOpen || m_runner.run().running()) {
        return;
    }
    ProvisionPlan plan{m_profile, std::nullopt};
    // Unticked, the plan carries no new address. Ticked, the field's range of 1 to 250 makes the
    // narrowing to one byte lossless.
    if (m_giveAddress->isChecked()) {
        plan.newAddress = static_cast<std::uint8_t>(m_nextAddress->value());
    }
    if (m_runner.start(std::move(plan))) {
        showBanner(Banner::Running, tr("正在配置..."));
    }
    refresh();
}

void ProvisionWindow::saveProfile() {
    const QString path =
        QFileDialog::getSaveFileName(m_tool.MSComm1.PortOpen() ? parentWidget() : this,
                                     tr("保存配置方案"), QString(), tr("配置方案 (*.profile)"));
    if (!path.isEmpty()) {
        saveProfileTo(path);
    }
}

void ProvisionWindow::saveProfileTo(const QString& path) {
    if (m_runner.run().running()) {
        return;
    }
    // Set before the refresh below, which keeps the cancel button disabled while a save is going
    // on.
    m_savingTo = path;
    m_runner.start({});
    refresh();
}

void ProvisionWindow::ended() {
    const ProvisionResult& result = m_runner.run().result();
    if (m_savingTo) {
        const QString path = *m_savingTo;
        // Cleared before a message box opens: its event loop can deliver the end of a later run,
        // which must not be taken for this save. The path was copied out first for the same
        // reason.
        m_savingTo.reset();
        refresh();
        // A save ends within this block whatever its outcome, so it touches neither the counters
        // nor the address field nor the record.
        if (result.outcome != ProvisionOutcome::SettingsRead) {
            QMessageBox::warning(
                parentWidget(), tr("保存配置方案"),
                tr("无法读取传感器的设置: %1").arg(QString::fromStdString(result.reason)));
            return;
        }
        SettingRegisters registers{};
        for (std::size_t i = 0; i < registers.size(); ++i) {
            registers[i] = result.settings[i].before.value_or(0);
        }
        QString reason;
        if (!saveProfileFile(path, profileText(registers, qtWording()), &reason)) {
            QMessageBox::warning(parentWidget(), tr("保存配置方案"),
                                 tr("无法写入 %1: %2").arg(path, reason));
            return;
        }
        QMessageBox::information(parentWidget(), tr("保存配置方案"),
                                 tr("配置方案已保存: %1").arg(path));
        return;
    }
    const bool provisioned = result.outcome == ProvisionOutcome::Provisioned;
    // The conditional yields the counter itself, so one of the two is incremented. An outcome
    // other than Provisioned counts as failed.
    ++(provisioned ? m_done : m_failed);
    if (provisioned) {
        showBanner(Banner::Provisioned,
                   tr("已配置 · 地址 %1").arg(result.addressAfter.value_or(0)));
        // Only success uses up an address: after 17 is given the field shows 18, while a failed
        // attempt leaves 17 for the next try.
        if (m_giveAddress->isChecked() && m_nextAddress->value() < HighestAddress) {
            m_nextAddress->setValue(m_nextAddress->value() + 1);
        }
    } else {
        showBanner(Banner::Failed, tr("失败 · %1").arg(QString::fromStdString(result.reason)));
    }
    QString reason;
    // Written after the result's banner is shown, so that a record failure replaces it and is what
    // the user sees last. The row is also written for failed attempts.
    if (!m_record.append(result, portText(), m_tool.state.CommRate, &reason)) {
        // The batch stops until a record that can be written is chosen: a sensor without its row
        // would be missing from what the customer gets.
        m_recordOpen = false;
        m_recordPath->clear();
        // Unticking fires toggled, which stops the watch at once, and the check below then does
        // not start it again.
        m_watch->setChecked(false);
        showBanner(Banner::Failed, tr("记录文件无法写入: %1").arg(reason));
    }
    // Starting the run stopped the watch, so it has to be started anew for the next sensor.
    if (m_watch->isChecked()) {
        m_runner.watchForNextSensor(true);
    }
    refresh();
}

void ProvisionWindow::showBanner(Banner kind, const QString& text) {
    // Grey with black text is the base that Idle keeps; Running changes only the background. Both
    // colours are set on every call, so white text from an earlier result does not linger.
    QColor background(QStringLiteral("#e0e0e0"));
    QColor foreground(Qt::black);
    switch (kind) {
    case Banner::Provisioned:
        background = QColor(QStringLiteral("#2e9d3a"));
        foreground = Qt::white;
        break;
    case Banner::Failed:
        background = QColor(QStringLiteral("#c62828"));
        foreground = Qt::white;
        break;
    case Banner::Running:
        background = QColor(QStringLiteral("#f2c200"));
        break;
    case Banner::Idle:
        break;
    }
    // Starts from the label's current palette, so that its other colour roles keep their values.
    QPalette palette = m_banner->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, foreground);
    m_banner->setPalette(palette);
    m_banner->setText(text);
}

void ProvisionWindow::refresh() {
    const bool running = m_runner.run().running();
    const bool ready = m_profile && m_recordOpen;
    // A save is a run as well, so this button is off during it too.
    m_provision->setEnabled(ready && !running);
    m_cancel->setEnabled(running && !m_savingTo);
    // Stays available during a run, so the user can decide then whether the watch goes on
    // afterwards.
    m_watch->setEnabled(ready);
    m_counter->setText(tr("完成 %1 · 失败 %2").arg(m_done).arg(m_failed));
    if (!running && ready && m_watch->isChecked() && m_runner.arrival().watching()) {
        showBanner(Banner::Idle,
                   m_banner->text().isEmpty() ? tr("等待下一个传感器...") : m_banner->text());
    } else if (!running && ready && m_done + m_failed == 0) {
        showBanner(Banner::Idle, tr("连接传感器, 然后按 配置此传感器"));
    }
}

// Gives the record's port column: port 3 on /dev/ttyUSB0 becomes "COM3 /dev/ttyUSB0", and just
// "COM3" when the map has no device for it. The lookup may be the one that makes the map list the
// system's devices.
QString ProvisionWindow::portText() const {
    const int number = m_port.CommPort();
    const auto device = m_port.portMap().device(number);
    return QStringLiteral("COM%1").arg(number) +
           (device ? QStringLiteral(" ") + *device : QString());
}

} // namespace kv7000
