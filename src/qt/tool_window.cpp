#include "qt/tool_window.h"

#include "finder/use_found_sensor.h"
#include "handlers/wiring.h"
#include "input/line_settings.h"
#include "monitor/exchange_csv.h"
#include "monitor/exchange_text.h"
#include "qt/finder_dialog.h"
#include "qt/qt_wording.h"
#include "qt/settings_dialog.h"
#include "qt/system_serial_port.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

namespace kv7000 {

ToolWindow::ToolWindow(SystemSerialPort& port)
    : m_port(port)
    , m_form(new MainWindow(&m_shell))
    , m_traffic(&m_shell)
    , m_trend(m_values, &m_shell)
    , m_messages(m_form)
    , m_tool(port, m_messages)
    , m_binder(m_tool, *m_form, port.portMap())
    , m_timer(m_tool)
    , m_monitorTimer(m_tool.monitor)
    , m_wake(m_tool, [] { return LineClock::now(); })
    , m_wakeTimer(m_wake) {
    m_shell.setForm(m_form);
    connectHandlers(m_tool);
    port.setLineObserver(&m_monitorTimer);
    m_tool.addExchangeListener([this](const Exchange& exchange) {
        m_traffic.add(exchange);
        m_wakeTimer.rearm();
        refreshStatus();
    });
    m_tool.gate.setAfterHandlers([this] {
        m_binder.refresh();
        m_timer.sync();
        m_wakeTimer.rearm();
        refreshStatus();
    });
    m_wake.setOnEnded([this](const EndedRequest& ended) { showEnded(ended); });
    m_waitingClock.setInterval(1000);
    QObject::connect(&m_waitingClock, &QTimer::timeout, &m_shell, [this] { refreshStatus(); });
    QObject::connect(m_shell.cancelWaiting(), &QToolButton::clicked, &m_shell, [this] {
        m_wake.cancelAll(tr("操作员取消").toStdString());
        refreshStatus();
    });
    auto* cancelMenu = new QMenu(m_shell.cancelWaiting());
    m_shell.cancelWaiting()->setMenu(cancelMenu);
    QObject::connect(cancelMenu, &QMenu::aboutToShow, &m_shell, [this] { fillCancelMenu(); });
    m_messages.setBeforeShow([this] { m_binder.refresh(); });
    m_values.listenTo(m_tool);
    applySettings();
    buildMenus();
    m_binder.refresh();
    refreshStatus();
}

ToolWindow::~ToolWindow() {
    // The port may outlive the window; its events must not reach a tool that is gone.
    m_tool.MSComm1.setOnComm({});
    m_port.setLineObserver(nullptr);
}

void ToolWindow::load() {
    kv7000::load(m_tool);
}

void ToolWindow::buildMenus() {
    QAction* save = m_shell.fileMenu()->addAction(tr("保存通讯记录..."));
    save->setObjectName(QStringLiteral("saveTraffic"));
    save->setShortcut(QKeySequence::Save);
    QObject::connect(save, &QAction::triggered, &m_traffic, &TrafficWindow::saveAs);
    addValueLogAction();
    m_shell.fileMenu()->addSeparator();
    QAction* quit = m_shell.fileMenu()->addAction(tr("退出"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &m_shell, &QWidget::close);

    QAction* traffic = m_shell.viewMenu()->addAction(tr("通讯记录"));
    traffic->setObjectName(QStringLiteral("showTraffic"));
    QObject::connect(traffic, &QAction::triggered, &m_traffic, [this] {
        m_traffic.show();
        m_traffic.raise();
        m_traffic.activateWindow();
    });
    addTrendAction();
    addLanguageMenu();

    QAction* find = m_shell.toolsMenu()->addAction(tr("查找传感器..."));
    find->setObjectName(QStringLiteral("findSensor"));
    QObject::connect(find, &QAction::triggered, &m_shell, [this] { findSensor(); });
    m_wakeWaitAction = m_shell.toolsMenu()->addAction(tr("等待休眠传感器唤醒"));
    m_wakeWaitAction->setObjectName(QStringLiteral("wakeWait"));
    m_wakeWaitAction->setCheckable(true);
    QObject::connect(m_wakeWaitAction, &QAction::toggled, &m_shell, [this](bool on) {
        m_wake.setEnabled(on);
        refreshStatus();
    });
    // Only the operator's own choice lasts; --wake-wait holds for one run.
    QObject::connect(m_wakeWaitAction, &QAction::triggered, &m_shell,
                     [this](bool on) { m_settings.setWakeWait(on); });
    m_wakeWaitAction->setChecked(m_settings.wakeWait().value_or(false));
    QAction* settings = m_shell.toolsMenu()->addAction(tr("设置..."));
    settings->setObjectName(QStringLiteral("settings"));
    QObject::connect(settings, &QAction::triggered, &m_shell, [this] { askSettings(); });

    QAction* about = m_shell.helpMenu()->addAction(tr("关于"));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    QObject::connect(about, &QAction::triggered, &m_shell, [this] { showAbout(); });
}

void ToolWindow::askSettings() {
    SettingsDialog dialog(
        {m_tool.monitor.turnaroundMargin(), m_wake.probeInterval(), m_wake.expiry()}, &m_shell);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const SettingsDialog::Values chosen = dialog.values();
    if (m_tool.monitor.setTurnaroundMargin(chosen.turnaroundMargin)) {
        m_settings.setTurnaroundMargin(chosen.turnaroundMargin);
    }
    if (m_wake.setProbeInterval(chosen.probeInterval)) {
        m_settings.setProbeInterval(chosen.probeInterval);
    }
    if (m_wake.setExpiry(chosen.expiry)) {
        m_settings.setExpiry(chosen.expiry);
    }
    m_wakeTimer.rearm();
}

void ToolWindow::showAbout() {
    QString ports;
    for (const auto& [number, device] : m_port.portMap().entries()) {
        ports += QStringLiteral("COM%1 → %2<br>").arg(number).arg(device.toHtmlEscaped());
    }
    if (ports.isEmpty()) {
        ports = tr("没有串口设备") + QStringLiteral("<br>");
    }
    QMessageBox::about(
        &m_shell, tr("关于"),
        tr("<b>%1</b> %2<br>KV7000 传感器服务工具 (Modbus RTU)<br>"
           "许可证: GPL-3.0-or-later<br><br><b>端口</b><br>%3")
            .arg(QApplication::applicationName(), QApplication::applicationVersion(), ports));
}

void ToolWindow::findSensor() {
    std::optional<FoundSensor> chosen;
    // As a handler: the timer's ticks are dropped while the dialog is open, and the search has the
    // line to itself; the tool's port is closed meanwhile and reopened as it was.
    m_tool.gate.run([this, &chosen] {
        const bool wasOpen = m_port.PortOpen();
        m_port.setPortOpen(false);
        FinderDialog dialog(m_port.portMap(), m_port.CommPort(), &m_shell);
        m_finderDialog = &dialog;
        dialog.exec();
        m_finderDialog = nullptr;
        chosen = dialog.chosen();
        if (!chosen && wasOpen) {
            m_port.setPortOpen(true);
        }
    });
    if (chosen) {
        // The same handlers as the operator's choice: the baud list, the port list, the station.
        useFoundSensor(m_tool, *chosen);
    }
    m_binder.refresh();
    refreshStatus();
}

void ToolWindow::setWakeWait(bool on) {
    m_wakeWaitAction->setChecked(on);
}

namespace {

// What a waiting request asks, in the window's language.
QString meaningOf(const QueuedRequest& request) {
    return QString::fromStdString(requestMeaning(request.request.bytes, qtWording()));
}

QString outcomeWords(WakeOutcome outcome) {
    switch (outcome) {
    case WakeOutcome::Confirmed:
        return ToolWindow::tr("已确认");
    case WakeOutcome::Exception:
        return ToolWindow::tr("异常");
    case WakeOutcome::Mismatch:
        return ToolWindow::tr("回显不符");
    case WakeOutcome::Expired:
        return ToolWindow::tr("已过期");
    case WakeOutcome::Cancelled:
        break;
    }
    return ToolWindow::tr("已取消");
}

} // namespace

void ToolWindow::showEnded(const EndedRequest& ended) {
    ++m_endedSinceFilled[ended.outcome];
    QString words = outcomeWords(ended.outcome);
    if (ended.outcome == WakeOutcome::Exception) {
        words += QStringLiteral(" %1").arg(ended.exceptionCode, 2, 16, QLatin1Char('0')).toUpper();
    }
    m_shell.exchangeStatus()->setText(tr("唤醒请求%1: %2").arg(words, meaningOf(ended.request)));
}

void ToolWindow::fillCancelMenu() {
    QMenu* menu = m_shell.cancelWaiting()->menu();
    menu->clear();
    const auto now = LineClock::now();
    const auto& waiting = m_wake.waiting();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        const auto age =
            std::chrono::duration_cast<std::chrono::seconds>(now - waiting[i].queuedAt);
        QAction* one = menu->addAction(tr("取消 %1 (%2 s, 第 %3 次)")
                                           .arg(meaningOf(waiting[i]))
                                           .arg(age.count())
                                           .arg(waiting[i].tries));
        QObject::connect(one, &QAction::triggered, &m_shell, [this, i] {
            m_wake.cancel(i, tr("操作员取消").toStdString());
            refreshStatus();
        });
    }
}

void ToolWindow::refreshStatus() {
    const int number = m_port.CommPort();
    const QString device = m_port.portMap().device(number).value_or(tr("无设备"));
    if (m_port.PortOpen()) {
        m_shell.portStatus()->setText(QStringLiteral("COM%1 → %2 · %3 8N1")
                                          .arg(number)
                                          .arg(device)
                                          .arg(m_tool.state.CommRate));
    } else {
        QString text = tr("COM%1 → %2 · 未打开").arg(number).arg(device);
        if (!m_port.lastError().empty()) {
            text += QStringLiteral(" (%1)").arg(QString::fromStdString(m_port.lastError()));
        }
        m_shell.portStatus()->setText(text);
    }
    const auto& last = m_tool.lastExchange();
    m_shell.exchangeStatus()->setText(last ? QString::fromStdString(statusText(*last, qtWording()))
                                           : QString());
    QString counters = QString::fromStdString(countersLine(m_tool.monitor.counters()));
    if (const auto trips = m_tool.monitor.roundTrips()) {
        const auto ms = [](LineDuration d) {
            return QString::number(std::chrono::duration<double, std::milli>(d).count(), 'f', 1);
        };
        counters += tr("\n往返 最小 %1 ms · 中位 %2 ms · 最大 %3 ms")
                        .arg(ms(trips->min), ms(trips->median), ms(trips->max));
    }
    m_shell.exchangeStatus()->setToolTip(counters);
    m_shell.portStatus()->setToolTip(counters);

    const auto& waiting = m_wake.waiting();
    if (const auto since = m_wake.waitingSince()) {
        const auto age =
            std::chrono::duration_cast<std::chrono::seconds>(LineClock::now() - *since);
        m_shell.wakeStatus()->setText(
            tr("等待唤醒 · %1 个请求 · %2 s").arg(waiting.size()).arg(age.count()));
        QString list;
        for (const QueuedRequest& request : waiting) {
            list += tr("%1 · %2 s · 第 %3 次 · %4\n")
                        .arg(meaningOf(request))
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(LineClock::now() -
                                                                              request.queuedAt)
                                 .count())
                        .arg(request.tries)
                        .arg(request.onTheWire ? tr("发送中") : tr("等待"));
        }
        m_shell.wakeStatus()->setToolTip(list.trimmed());
        m_shell.cancelWaiting()->show();
        if (!m_waitingClock.isActive()) {
            m_waitingClock.start();
        }
        return;
    }
    m_waitingClock.stop();
    m_shell.cancelWaiting()->hide();
    QString summary;
    for (const auto& [outcome, count] : m_endedSinceFilled) {
        summary += tr("%1 个%2 ").arg(count).arg(outcomeWords(outcome));
    }
    m_endedSinceFilled.clear();
    if (!summary.isEmpty()) {
        m_shell.wakeStatus()->setText(tr("唤醒请求: %1").arg(summary.trimmed()));
    } else if (!m_wake.enabled() && !m_shell.wakeStatus()->text().isEmpty()) {
        // Clearing repaints the label and the status bar under it, even when it is empty.
        m_shell.wakeStatus()->clear();
    }
    m_shell.wakeStatus()->setToolTip({});
}

void ToolWindow::applySettings() {
    // A stored value the tool does not accept is passed over: each setter refuses it.
    if (const auto margin = m_settings.turnaroundMargin()) {
        m_tool.monitor.setTurnaroundMargin(*margin);
    }
    if (const auto interval = m_settings.probeInterval()) {
        m_wake.setProbeInterval(*interval);
    }
    if (const auto expiry = m_settings.expiry()) {
        m_wake.setExpiry(*expiry);
    }
    m_traffic.setHiddenOutcomes(m_settings.hiddenOutcomes());
    QObject::connect(&m_traffic, &TrafficWindow::filterChanged, &m_traffic,
                     [this] { m_settings.setHiddenOutcomes(m_traffic.hiddenOutcomes()); });
}

void ToolWindow::addValueLogAction() {
    m_valueLog = m_shell.fileMenu()->addAction(tr("记录数据到 CSV..."));
    m_valueLog->setObjectName(QStringLiteral("logValues"));
    m_valueLog->setCheckable(true);
    QObject::connect(m_valueLog, &QAction::triggered, &m_shell,
                     [this](bool on) { setValueLogging(on); });
}

void ToolWindow::addTrendAction() {
    QAction* trend = m_shell.viewMenu()->addAction(tr("趋势图"));
    trend->setObjectName(QStringLiteral("showTrend"));
    QObject::connect(trend, &QAction::triggered, &m_trend, [this] {
        m_trend.show();
        m_trend.raise();
        m_trend.activateWindow();
    });
}

void ToolWindow::addLanguageMenu() {
    m_shell.viewMenu()->addSeparator();
    QMenu* languages = m_shell.viewMenu()->addMenu(tr("语言 / Language"));
    languages->setObjectName(QStringLiteral("languageMenu"));
    auto* group = new QActionGroup(languages);
    for (const auto& [language, name] :
         {std::pair{Language::Chinese, tr("中文")}, std::pair{Language::English, tr("English")}}) {
        QAction* choice = languages->addAction(name);
        choice->setObjectName(QStringLiteral("language_") + languageCode(language));
        choice->setCheckable(true);
        choice->setChecked(language == languageInUse());
        group->addAction(choice);
        QObject::connect(choice, &QAction::triggered, &m_shell,
                         [this, language = language] { chooseLanguage(language); });
    }
}

void ToolWindow::setValueLogging(bool on) {
    if (!on) {
        m_values.setCsv(nullptr);
        return;
    }
    // Rows are appended, so an existing file is not replaced.
    const QString path = QFileDialog::getSaveFileName(
        &m_shell, tr("记录数据到 CSV"), m_settings.valueLogPath(), tr("CSV 文件 (*.csv)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty() || !logValuesTo(path)) {
        m_valueLog->setChecked(false);
    }
}

bool ToolWindow::logValuesTo(const QString& path) {
    auto file = std::make_unique<ValueLogFile>();
    QString reason;
    if (!file->open(path, &reason)) {
        m_valueLog->setChecked(m_values.csv() != nullptr);
        QMessageBox::warning(&m_shell, tr("记录数据到 CSV"),
                             tr("无法写入 %1: %2").arg(path, reason));
        return false;
    }
    m_settings.setValueLogPath(path);
    logValuesTo(std::move(file));
    return true;
}

void ToolWindow::logValuesTo(std::unique_ptr<ValueLogFile> file) {
    m_valueLog->setChecked(file != nullptr);
    m_values.setCsv(std::move(file));
}

void ToolWindow::chooseLanguage(Language language) {
    m_settings.setLanguage(language);
    if (language != languageInUse()) {
        QMessageBox::information(&m_shell, tr("语言 / Language"),
                                 tr("下次启动工具时使用所选语言。"));
    }
}

} // namespace kv7000
