#include "qt/finder_dialog.h"

#include "finder/finder_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <chrono>

namespace kv7000 {

FinderDialog::FinderDialog(PortMap ports, int openPort, QWidget* parent)
    : QDialog(parent)
    , m_ports(ports)
    , m_openPort(openPort)
    , m_port(makeSystemSerialPort(std::move(ports)))
    , m_runner(*m_port)
    , m_allPorts(new QCheckBox(tr("所有端口 (否则只查 COM%1)").arg(openPort), this))
    , m_bauds(new QLineEdit(QStringLiteral("9600,19200,4800,2400"), this))
    , m_stations(new QCheckBox(tr("再逐一查询站 1 到 247 (共享总线上的所有设备)"), this))
    , m_keepTrying(new QSpinBox(this))
    , m_start(new QPushButton(tr("开始"), this))
    , m_cancel(new QPushButton(tr("取消"), this))
    , m_use(new QPushButton(tr("使用"), this))
    , m_progress(new QProgressBar(this))
    , m_trying(new QLabel(this))
    , m_found(new QListWidget(this)) {
    setObjectName(QStringLiteral("finderDialog"));
    setWindowTitle(tr("查找传感器"));
    m_allPorts->setChecked(true);
    m_keepTrying->setRange(0, 24 * 60 * 60);
    m_keepTrying->setValue(static_cast<int>(std::chrono::seconds(DefaultWakeSearch).count()));
    m_keepTrying->setSuffix(tr(" s"));
    m_keepTrying->setToolTip(tr("休眠的传感器: 在这段时间内反复查找; 0 只查一遍"));
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_cancel->setEnabled(false);
    m_use->setEnabled(false);
    m_start->setObjectName(QStringLiteral("startSearch"));
    m_cancel->setObjectName(QStringLiteral("cancelSearch"));
    m_use->setObjectName(QStringLiteral("useFound"));
    m_bauds->setObjectName(QStringLiteral("searchBauds"));
    m_found->setObjectName(QStringLiteral("foundSensors"));

    auto* choices = new QFormLayout;
    choices->addRow(tr("端口:"), m_allPorts);
    choices->addRow(tr("波特率:"), m_bauds);
    choices->addRow(QString(), m_stations);
    choices->addRow(tr("反复查找:"), m_keepTrying);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_use);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(m_progress);
    layout->addWidget(m_trying);
    layout->addWidget(m_found, 1);
    layout->addLayout(buttons);
    resize(520, 380);

    connect(m_start, &QPushButton::clicked, this, &FinderDialog::start);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_runner.cancel(); });
    connect(m_found, &QListWidget::currentRowChanged, this, [this](int row) {
        m_use->setEnabled(row >= 0 && static_cast<std::size_t>(row) <
                                          m_runner.finder().results().sensors.size());
    });
    connect(m_use, &QPushButton::clicked, this, [this] {
        const int row = m_found->currentRow();
        const auto& sensors = m_runner.finder().results().sensors;
        if (row >= 0 && static_cast<std::size_t>(row) < sensors.size()) {
            m_chosen = sensors[static_cast<std::size_t>(row)];
            accept();
        }
    });
    connect(&m_runner, &ScanRunner::progressed, this, &FinderDialog::showProgress);
    connect(&m_runner, &ScanRunner::finished, this, &FinderDialog::showEnd);
    connect(this, &QDialog::rejected, this, [this] { m_runner.cancel(); });
}

bool FinderDialog::start() {
    const auto bauds = parseScanBauds(m_bauds->text().toStdString());
    if (!bauds.error.empty()) {
        m_trying->setText(QString::fromStdString(bauds.error));
        return false;
    }
    FinderOptions options;
    options.bauds = bauds.bauds;
    options.sweepStations = m_stations->isChecked();
    if (m_keepTrying->value() > 0) {
        options.keepTryingFor = std::chrono::seconds(m_keepTrying->value());
    }
    for (const auto& [number, device] : m_ports.entries()) {
        if (m_allPorts->isChecked() || number == m_openPort) {
            options.ports.push_back(FinderPort{number, device.toStdString()});
        }
    }
    if (options.ports.empty()) {
        m_trying->setText(tr("没有可查找的端口"));
        return false;
    }
    m_found->clear();
    m_start->setEnabled(false);
    m_cancel->setEnabled(true);
    m_use->setEnabled(false);
    m_runner.start(std::move(options));
    return true;
}

void FinderDialog::showProgress() {
    const FinderProgress progress = m_runner.finder().progress();
    m_progress->setValue(static_cast<int>(progress.fraction * 1000.0));
    if (progress.port > 0) {
        QString text = tr("正在尝试 COM%1 (%2) · %3 波特")
                           .arg(progress.port)
                           .arg(QString::fromStdString(progress.device))
                           .arg(progress.baud);
        if (progress.station) {
            text += tr(" · 站 %1").arg(*progress.station);
        }
        if (progress.sweep > 1) {
            text += tr(" · 第 %1 遍").arg(progress.sweep);
        }
        m_trying->setText(text);
    }
    const auto& sensors = m_runner.finder().results().sensors;
    while (static_cast<std::size_t>(m_found->count()) < sensors.size()) {
        const auto& sensor = sensors[static_cast<std::size_t>(m_found->count())];
        m_found->addItem(QString::fromStdString(foundLine(sensor)));
        if (m_found->currentRow() < 0) {
            m_found->setCurrentRow(0);
        }
    }
}

void FinderDialog::showEnd() {
    showProgress();
    m_start->setEnabled(true);
    m_cancel->setEnabled(false);
    const auto& results = m_runner.finder().results();
    for (const auto& unopened : results.unopened) {
        auto* item = new QListWidgetItem(QString::fromStdString(unopenedLine(unopened)));
        item->setFlags(Qt::NoItemFlags);
        m_found->addItem(item);
    }
    m_progress->setValue(m_progress->maximum());
    m_trying->setText(m_runner.finder().cancelled()
                          ? tr("已取消 · 找到 %1 个").arg(results.sensors.size())
                          : tr("完成 · 找到 %1 个").arg(results.sensors.size()));
}

} // namespace kv7000
