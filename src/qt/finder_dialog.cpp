/*
 * Lets the operator search ports for sensors and pick one. start turns the fields into options and
 * hands them to the runner; the runner's progress redraws the list from the finder's results, and
 * its end adds the failures and frees the start button. Row N of the list is sensor N of the
 * results, which usable and the choice rely on, so failures may only follow the sensors.
 */
#include "qt/finder_dialog.h"

#include "finder/finder_text.h"
#include "finder/use_found_sensor.h"
#include "monitor/exception_meaning.h"
#include "qt/qt_wording.h"
#include "qt/search_ports.h"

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

namespace {

// The search's baud rates as the field shows them: "9600,19200,4800,2400".
QString baudList(const std::vector<int>& bauds) {
    QStringList rates;
    for (const int baud : bauds) {
        rates.append(QString::number(baud));
    }
    return rates.join(QLatin1Char(','));
}

} // namespace

// m_ports takes its copy before the map is moved into m_port, and m_runner is built on m_port, so
// the three members have to be declared in that order.
FinderDialog::FinderDialog(PortMap ports, int openPort, const WindowModel& form, QWidget* parent)
    : QDialog(parent)
    , m_ports(ports)
    , m_openPort(openPort)
    , m_form(form)
    , m_port(std::move(ports))
    , m_runner(m_port)
    , m_allPorts(new QCheckBox(tr("所有端口 (否则只查 COM%1)").arg(openPort), this))
    , m_bauds(new QLineEdit(baudList(formBaudRates(form)), this))
    , m_stations(new QCheckBox(tr("再逐一查询站 1 到 247 (共享总线上的所有设备)"), this))
    , m_sleeping(new QCheckBox(tr("传感器可能在休眠: 反复查找"), this))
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
    // One sweep unless the operator asks for sleeping sensors: a dead port is not tried for
    // minutes.
    m_sleeping->setObjectName(QStringLiteral("searchSleeping"));
    m_sleeping->setChecked(false);
    m_keepTrying->setObjectName(QStringLiteral("searchFor"));
    // In seconds, from one second to a day (86400).
    m_keepTrying->setRange(1, 24 * 60 * 60);
    m_keepTrying->setValue(static_cast<int>(std::chrono::seconds(DefaultWakeSearch).count()));
    m_keepTrying->setSuffix(tr(" s"));
    m_keepTrying->setToolTip(tr("在这段时间内反复查找 (传感器最多休眠约两分钟)"));
    // Set by hand, because toggled reports only changes and the box starts unchecked.
    m_keepTrying->setEnabled(false);
    connect(m_sleeping, &QCheckBox::toggled, m_keepTrying, &QSpinBox::setEnabled);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_cancel->setEnabled(false);
    m_use->setEnabled(false);
    m_start->setObjectName(QStringLiteral("startSearch"));
    m_cancel->setObjectName(QStringLiteral("cancelSearch"));
    m_use->setObjectName(QStringLiteral("useFound"));
    m_bauds->setObjectName(QStringLiteral("searchBauds"));
    m_stations->setObjectName(QStringLiteral("searchStations"));
    m_found->setObjectName(QStringLiteral("foundSensors"));
    // A row with its reason is longer than the dialog is wide.
    m_found->setWordWrap(true);

    auto* choices = new QFormLayout;
    choices->addRow(tr("端口:"), m_allPorts);
    choices->addRow(tr("波特率:"), m_bauds);
    choices->addRow(QString(), m_stations);
    auto* sleeping = new QHBoxLayout;
    sleeping->addWidget(m_sleeping);
    sleeping->addWidget(m_keepTrying);
    sleeping->addStretch();
    choices->addRow(QString(), sleeping);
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
    connect(m_found, &QListWidget::currentRowChanged, this, [this] { updateUse(); });
    connect(m_use, &QPushButton::clicked, this, [this] {
        const int row = m_found->currentRow();
        // Checked again before the row serves as an index, since it may be -1 or a failure's row.
        if (usable(row)) {
            m_chosen = m_runner.finder().results().sensors[static_cast<std::size_t>(row)];
            accept();
        }
    });
    connect(&m_runner, &ScanRunner::progressed, this, &FinderDialog::showProgress);
    connect(&m_runner, &ScanRunner::finished, this, &FinderDialog::showEnd);
    // Escape and the window's close button reject the dialog too, and the search must not go on
    // behind it.
    connect(this, &QDialog::rejected, this, [this] { m_runner.cancel(); });
}

// The callback gets the ports about to be searched, and its false keeps the search from starting.
// With none set, nothing is asked.
void FinderDialog::setBeforeSearch(
    std::function<bool(const std::vector<FinderPort>&)> beforeSearch) {
    m_beforeSearch = std::move(beforeSearch);
}

bool FinderDialog::usable(int row) const {
    const auto& sensors = m_runner.finder().results().sensors;
    // The sign is checked first, because the cast would turn -1 into a huge number. With 3 sensors
    // and 2 failures listed, rows 3 and 4 are past the sensors and not usable. whyNotUsable gives
    // a reason or nothing, so nothing means usable.
    return row >= 0 && static_cast<std::size_t>(row) < sensors.size() &&
           !whyNotUsable(m_form, sensors[static_cast<std::size_t>(row)]);
}

void FinderDialog::updateUse() {
    m_use->setEnabled(usable(m_found->currentRow()));
}

// Checks the baud rates, then the ports, then asks the callback. The list and the buttons change
// only when all have passed, so a refused start shows its reason and leaves the previous results
// standing.
bool FinderDialog::start() {
    const auto bauds = parseScanBauds(m_bauds->text().toStdString());
    if (!bauds.error.empty()) {
        m_trying->setText(QString::fromStdString(bauds.error));
        return false;
    }
    FinderOptions options;
    options.bauds = bauds.bauds;
    options.sweepStations = m_stations->isChecked();
    if (m_sleeping->isChecked()) {
        options.keepTryingFor = std::chrono::seconds(m_keepTrying->value());
    }
    options.ports =
        m_allPorts->isChecked() ? searchPorts(m_ports) : searchPorts(m_ports, {m_openPort});
    if (options.ports.empty()) {
        m_trying->setText(tr("没有可查找的端口"));
        return false;
    }
    if (m_beforeSearch && !m_beforeSearch(options.ports)) {
        m_trying->setText(tr("未开始查找"));
        return false;
    }
    // Emptied before the runner starts, since showProgress reuses rows by number: a failure row of
    // the last search would otherwise carry a new sensor and could not be selected.
    m_found->clear();
    m_progress->setValue(0);
    m_start->setEnabled(false);
    m_cancel->setEnabled(true);
    m_use->setEnabled(false);
    m_runner.start(std::move(options));
    return true;
}

void FinderDialog::showProgress() {
    const FinderProgress progress = m_runner.finder().progress();
    // Cut, not rounded, to the bar's 1000 steps: 0.3749 shows as 374.
    m_progress->setValue(static_cast<int>(progress.fraction * 1000.0));
    // Without a port number in the progress the last text stays.
    if (progress.port > 0) {
        QString text = tr("正在尝试 COM%1 (%2) · %3 波特")
                           .arg(progress.port)
                           .arg(QString::fromStdString(progress.device))
                           .arg(progress.baud);
        if (progress.station) {
            text += tr(" · 站 %1").arg(*progress.station);
        }
        // The sweep is named from the second one on, so a search of one sweep does not mention it.
        if (progress.sweep > 1) {
            text += tr(" · 第 %1 遍").arg(progress.sweep);
        }
        m_trying->setText(text);
    }
    // Every row again: a device heard once more may have sent its values since.
    const auto& sensors = m_runner.finder().results().sensors;
    for (std::size_t row = 0; row < sensors.size(); ++row) {
        const FoundSensor& sensor = sensors[row];
        QString text = QString::fromStdString(foundLine(sensor));
        if (sensor.exceptionCode) {
            text += QStringLiteral(" · ") + coreText(exceptionMeaning(*sensor.exceptionCode));
        }
        // A sensor the form cannot use stays in the list, greyed and with the reason; it can be
        // selected, but the use button stays off.
        const auto notUsable = whyNotUsable(m_form, sensor);
        if (notUsable) {
            text += QStringLiteral(" · ") + coreText(*notUsable);
        }
        // Rows already there are changed in place, which keeps the operator's selection. With 2
        // rows shown and 3 sensors found, only row 2 is added.
        if (row >= static_cast<std::size_t>(m_found->count())) {
            m_found->addItem(text);
        }
        QListWidgetItem* item = m_found->item(static_cast<int>(row));
        item->setText(text);
        item->setToolTip(text);
        // Set in both cases, so that a row whose sensor becomes usable loses its grey again.
        item->setForeground(notUsable ? palette().brush(QPalette::Disabled, QPalette::Text)
                                      : palette().brush(QPalette::Text));
    }
    // Selects the first sensor only while nothing is selected, so a choice already made is not
    // overridden.
    if (m_found->currentRow() < 0 && m_found->count() > 0) {
        m_found->setCurrentRow(0);
    }
    // Needed although the current row may be the same: its sensor can have become usable or not,
    // and the list signals only a change of row.
    updateUse();
}

void FinderDialog::showEnd() {
    // Draws the final results first, so that every sensor has its row before the failures are
    // appended below.
    showProgress();
    m_start->setEnabled(true);
    m_cancel->setEnabled(false);
    const auto& results = m_runner.finder().results();
    std::vector<std::string> failures;
    for (const auto& unopened : results.unopened) {
        failures.push_back(unopenedLine(unopened));
    }
    for (const auto& lost : results.lost) {
        failures.push_back(lostLine(lost));
    }
    for (const std::string& failure : failures) {
        auto* item = new QListWidgetItem(QString::fromStdString(failure));
        // Without flags the row can be neither selected nor used; it only tells which port failed.
        item->setFlags(Qt::NoItemFlags);
        m_found->addItem(item);
    }
    // Written after showProgress, which may have put the port last tried into this label. The
    // count is of sensors, without the failure rows.
    m_trying->setText(m_runner.finder().cancelled()
                          ? tr("已取消 · 找到 %1 个").arg(results.sensors.size())
                          : tr("完成 · 找到 %1 个").arg(results.sensors.size()));
}

} // namespace kv7000
