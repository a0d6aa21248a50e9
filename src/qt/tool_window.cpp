/*
 * Puts the tool together around one port: the form and its binder, the tool's handlers and timers,
 * the traffic and trend windows, the dialogs and the log files. The tool passes its exchanges to
 * listeners that feed the traffic window, the wake timer and the status bar, while a sensor search
 * passes its own to a separate list. After handlers have run, the gate's callback brings form,
 * timers and status bar up to date. Stored choices are applied during construction and saved again
 * when the operator changes them. The port may outlive the window, so the destructor detaches what
 * the constructor attached to it.
 */
#include "qt/tool_window.h"

#include "finder/use_found_sensor.h"
#include "handlers/wiring.h"
#include "input/line_settings.h"
#include "monitor/exchange_csv.h"
#include "monitor/exchange_text.h"
#include "qt/dtu_listener_dialog.h"
#include "qt/finder_dialog.h"
#include "qt/network_ports_dialog.h"
#include "qt/provision_window.h"
#include "qt/qt_wording.h"
#include "qt/search_ports.h"
#include "qt/settings_dialog.h"
#include "qt/tool_port.h"
#include "transport/network_entry.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <algorithm>

namespace kv7000 {
namespace {

// The widest the status bar's report of a log file may be, so that the fixed window keeps its
// width; the whole report is its tool tip.
constexpr int LogStatusWidth = 220;

// Setting a tool tip sends the widget an event even when the text is the same.
void setToolTipIfChanged(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip) {
        widget->setToolTip(tip);
    }
}

} // namespace

ToolWindow::ToolWindow(ToolPort& port)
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
    , m_wakeTimer(m_wake)
    , m_provision(std::make_unique<ProvisionWindow>(m_tool, m_wake, port, &m_shell)) {
    // The DTU dialog takes a reference to a listener, so one is made when the port came without.
    // m_ownDtuListener marks it as the window's to take away again; a listener the port already
    // had is left in place by the destructor.
    if (port.dtuListener() == nullptr) {
        m_ownDtuListener = std::make_unique<DtuListener>();
        port.setDtuListener(m_ownDtuListener.get());
    }
    m_dtuDialog =
        std::make_unique<DtuListenerDialog>(*port.dtuListener(), port, m_settings, &m_shell);
    // A DTU that called got a port number: the port list's tool tip names it.
    QObject::connect(&m_port, &ToolPort::portMapChanged, &m_shell, [this] {
        m_binder.setPorts(m_port.portMap());
        m_binder.refresh();
        refreshStatus();
    });
    m_shell.setForm(m_form);
    connectHandlers(m_tool);
    port.setLineObserver(&m_monitorTimer);
    // The traffic window gets each exchange at once, but the status bar is only scheduled. The
    // timer is single-shot with interval 0, and start() on a running timer restarts it, so ten
    // exchanges before the event loop runs again cost one refreshStatus().
    m_tool.addExchangeListener([this](const Exchange& exchange) {
        m_traffic.add(exchange);
        m_wakeTimer.rearm();
        m_statusRefresh.start();
    });
    m_statusRefresh.setSingleShot(true);
    m_statusRefresh.setInterval(0);
    QObject::connect(&m_statusRefresh, &QTimer::timeout, &m_shell, [this] { refreshStatus(); });
    // A search's exchanges are shown and their values kept; they say nothing of the tool's line.
    m_searchListeners.emplace_back([this](const Exchange& exchange) {
        m_traffic.add(exchange);
        m_values.take(exchange);
    });
    // Handlers can change the form, the timer's settings and the queue of waiting requests, so all
    // that depends on them is brought up to date here, in one place, instead of in each handler.
    m_tool.gate.setAfterHandlers([this] {
        m_binder.refresh();
        m_timer.sync();
        m_wakeTimer.rearm();
        refreshStatus();
    });
    m_wake.setOnEnded([this](const EndedRequest& ended) { showEnded(ended); });
    // Ticks once a second so that the shown ages of waiting requests move on. It is not started
    // here: refreshStatus() starts it while requests wait and stops it when none do.
    m_waitingClock.setInterval(1000);
    QObject::connect(&m_waitingClock, &QTimer::timeout, &m_shell, [this] { refreshStatus(); });
    QObject::connect(m_shell.cancelWaiting(), &QToolButton::clicked, &m_shell, [this] {
        m_wake.cancelAll(tr("操作员取消").toStdString());
        refreshStatus();
    });
    auto* cancelMenu = new QMenu(m_shell.cancelWaiting());
    m_shell.cancelWaiting()->setMenu(cancelMenu);
    QObject::connect(cancelMenu, &QMenu::aboutToShow, &m_shell, [this] { fillCancelMenu(); });
    // A message box holds up the code that shows it, so the form is refreshed first and shows the
    // state the message speaks of.
    m_messages.setBeforeShow([this] { m_binder.refresh(); });
    m_shell.setMayClose([this] { return mayQuit(); });
    m_values.listenTo(m_tool);
    QObject::connect(&m_port, &ToolPort::linkStateChanged, &m_shell, [this] { refreshStatus(); });
    m_settings.setOnSaveFailed([this](const QString& file) {
        QMessageBox::warning(&m_shell, tr("设置"),
                             tr("设置无法保存到 %1: 所做的选择只在本次运行中有效。").arg(file));
    });
    // The stored wake-wait choice is not among those applied here: buildMenus() applies it by
    // checking the menu action.
    applySettings();
    buildMenus();
    m_binder.refresh();
    refreshStatus();
}

ToolWindow::~ToolWindow() {
    // The port may outlive the window; its events must not reach a tool that is gone.
    m_tool.MSComm1.setOnComm({});
    m_port.setLineObserver(nullptr);
    // The dialog refers to the listener and so goes first. The port then lets go of the window's
    // own listener before it is destroyed.
    m_dtuDialog.reset();
    if (m_ownDtuListener) {
        m_port.setDtuListener(nullptr);
        m_ownDtuListener.reset();
    }
    // The exchange log is not owned by the window, and its reporter captured this. The one set
    // here writes to standard error only, so a later report does not reach a window that is gone.
    if (m_exchangeLog != nullptr) {
        m_exchangeLog->rows().setReporter(
            standardErrorReporter(ExchangeLogLabel, m_exchangeLog->path()));
    }
}

void ToolWindow::load() {
    // The qualified name is needed: inside the class, load alone means this method.
    kv7000::load(m_tool);
}

void ToolWindow::buildMenus() {
    QAction* save = m_shell.fileMenu()->addAction(tr("保存通讯记录..."));
    save->setObjectName(QStringLiteral("saveTraffic"));
    save->setShortcut(QKeySequence::Save);
    QObject::connect(save, &QAction::triggered, &m_traffic, &TrafficWindow::saveAs);
    addValueLogAction();
    QAction* saveProfile = m_shell.fileMenu()->addAction(tr("保存配置方案..."));
    saveProfile->setObjectName(QStringLiteral("saveProfile"));
    QObject::connect(saveProfile, &QAction::triggered, &m_shell,
                     [this] { m_provision->saveProfile(); });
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
    QAction* provision = m_shell.toolsMenu()->addAction(tr("批量配置..."));
    provision->setObjectName(QStringLiteral("provision"));
    QObject::connect(provision, &QAction::triggered, &m_shell, [this] {
        m_provision->show();
        m_provision->raise();
        m_provision->activateWindow();
    });
    m_wakeWaitAction = m_shell.toolsMenu()->addAction(tr("等待休眠传感器唤醒"));
    m_wakeWaitAction->setObjectName(QStringLiteral("wakeWait"));
    m_wakeWaitAction->setCheckable(true);
    // toggled comes with every change of the mark, also one made by setChecked(), and so carries
    // the stored choice and setWakeWait() to the queue. triggered comes only when the action is
    // activated, which is why saving hangs on that signal.
    QObject::connect(m_wakeWaitAction, &QAction::toggled, &m_shell, [this](bool on) {
        m_wake.setEnabled(on);
        refreshStatus();
    });
    // Only the operator's own choice lasts; --wake-wait holds for one run.
    QObject::connect(m_wakeWaitAction, &QAction::triggered, &m_shell,
                     [this](bool on) { m_settings.setWakeWait(on); });
    // Must follow the toggled connection, or a stored true would mark the action without enabling
    // the waiting. false changes nothing, as a new action starts unchecked.
    m_wakeWaitAction->setChecked(m_settings.wakeWait().value_or(false));
    QAction* network = m_shell.toolsMenu()->addAction(tr("网络端口..."));
    network->setObjectName(QStringLiteral("networkPorts"));
    QObject::connect(network, &QAction::triggered, &m_shell, [this] { editNetworkPorts(); });
    QAction* dtu = m_shell.toolsMenu()->addAction(tr("DTU 接入..."));
    dtu->setObjectName(QStringLiteral("dtuListener"));
    QObject::connect(dtu, &QAction::triggered, &m_shell, [this] { showDtuListener(); });
    QAction* settings = m_shell.toolsMenu()->addAction(tr("设置..."));
    settings->setObjectName(QStringLiteral("settings"));
    QObject::connect(settings, &QAction::triggered, &m_shell, [this] { askSettings(); });

    QAction* about = m_shell.helpMenu()->addAction(tr("关于"));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    QObject::connect(about, &QAction::triggered, &m_shell, [this] { showAbout(); });
}

void ToolWindow::askSettings() {
    // The dialog starts from the values in use, which may differ from the stored ones when a
    // stored value was refused.
    SettingsDialog dialog(
        {m_tool.monitor.turnaroundMargin(), m_wake.probeInterval(), m_wake.expiry()}, &m_shell);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const SettingsDialog::Values chosen = dialog.values();
    // Each setter tells whether it took the value, and only then is it saved, so a refused value
    // replaces neither the one in use nor the stored one.
    if (m_tool.monitor.setTurnaroundMargin(chosen.turnaroundMargin)) {
        m_settings.setTurnaroundMargin(chosen.turnaroundMargin);
    }
    if (m_wake.setProbeInterval(chosen.probeInterval)) {
        m_settings.setProbeInterval(chosen.probeInterval);
    }
    if (m_wake.setExpiry(chosen.expiry)) {
        m_settings.setExpiry(chosen.expiry);
    }
    // A new probe interval or expiry can change when the queue is next due, so a timer armed with
    // the old values is set again.
    m_wakeTimer.rearm();
}

void ToolWindow::editNetworkPorts() {
    NetworkPortsDialog::Values shown{{}, m_port.networkTimes()};
    // Only network entries go to the dialog. The others are not shown there and stay in the map.
    for (const auto& [number, entry] : m_port.portMap().entries()) {
        if (isNetworkEntry(entry.toStdString())) {
            shown.ports[number] = entry;
        }
    }
    NetworkPortsDialog dialog(shown, &m_shell);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const NetworkPortsDialog::Values chosen = dialog.values();
    PortMap ports = m_port.portMap();
    for (const auto& [number, entry] : shown.ports) {
        ports.clearDevice(number);
    }
    for (const auto& [number, entry] : chosen.ports) {
        ports.setDevice(number, entry);
    }
    // From the next opening of a port; an open connection stays as it is.
    m_port.setPortMap(ports);
    // The binder has its own port list to update; without this the form would go on offering the
    // old entries.
    m_binder.setPorts(ports);
    m_port.setNetworkTimes(chosen.times);
    m_settings.setNetworkPorts(chosen.ports);
    m_settings.setConnectTimeout(chosen.times.connectTimeout);
    m_settings.setRoundTripAllowance(chosen.times.roundTripAllowance);
    m_binder.refresh();
    refreshStatus();
}

void ToolWindow::showDtuListener() {
    m_dtuDialog->show();
    m_dtuDialog->raise();
    m_dtuDialog->activateWindow();
}

void ToolWindow::showAbout() {
    QString ports;
    for (const auto& [number, device] : m_port.portMap().entries()) {
        // The box shows rich text, so the device is escaped: a < or & in an entry would otherwise
        // be read as markup.
        ports += QStringLiteral("COM%1 → %2<br>").arg(number).arg(device.toHtmlEscaped());
    }
    if (ports.isEmpty()) {
        ports = tr("没有串口设备") + QStringLiteral("<br>");
    }
    // All three values go in with one arg() call, so a %1 inside a device entry is not replaced in
    // its turn.
    QMessageBox::about(
        &m_shell, tr("关于"),
        tr("<b>%1</b> %2<br>KV7000 传感器服务工具 (Modbus RTU)<br>"
           "许可证: GPL-3.0-or-later<br><br><b>端口</b><br>%3")
            .arg(QApplication::applicationName(), QApplication::applicationVersion(), ports));
}

void ToolWindow::findSensor() {
    // Both outlive the dialog, which is destroyed when the gate's handler returns: chosen takes
    // the result out, and closed tells whether the port has to be reopened.
    std::optional<FoundSensor> chosen;
    bool closed = false;
    // As a handler: the timer's ticks are dropped while the dialog is open. A search that takes
    // the tool's port closes it; it is reopened as it was unless a found sensor is used.
    m_tool.gate.run([this, &chosen, &closed] {
        FinderDialog dialog(m_port.portMap(), m_port.CommPort(), m_tool.window, &m_shell);
        // The search has its own exchanges, which the tool's listeners do not get; they go to
        // m_searchListeners instead.
        dialog.runner().setOnExchange([this](const Exchange& exchange) {
            for (const auto& listener : m_searchListeners) {
                listener(exchange);
            }
        });
        dialog.setBeforeSearch([this, &closed](const std::vector<FinderPort>& ports) {
            return freeForSearch(ports, closed);
        });
        // freeForSearch() uses this as the parent of its question, so that the question stands
        // over the search dialog. It is valid only while exec() runs.
        m_finderDialog = &dialog;
        dialog.exec();
        m_finderDialog = nullptr;
        chosen = dialog.chosen();
    });
    // The same handlers as the operator's choice: the baud list, the port list, the station.
    if ((!chosen || !useFoundSensor(m_tool, *chosen)) && closed) {
        m_port.setPortOpen(true);
    }
    m_binder.refresh();
    refreshStatus();
}

// Before a search: one that takes the tool's port closes it, and cancels the requests that wait
// there only when the operator agrees. False when the operator keeps them.
bool ToolWindow::freeForSearch(const std::vector<FinderPort>& ports, bool& closed) {
    const int own = m_port.CommPort();
    // Empty when the map has no entry for the tool's port; then only the port numbers are
    // compared.
    const QString device = m_port.portMap().device(own).value_or(QString());
    // Two numbers can name one device: with the tool on COM3 and a search on COM5, both mapped to
    // the same adapter, the search still takes the tool's port.
    const bool takesOwnPort = std::any_of(ports.begin(), ports.end(), [&](const FinderPort& port) {
        return port.number == own ||
               (!device.isEmpty() && sameDevice(QString::fromStdString(port.device), device));
    });
    if (!takesOwnPort) {
        return true;
    }
    const std::size_t waiting = m_wake.waiting().size();
    if (waiting > 0) {
        // Asked before anything is cancelled or closed, so a refusal leaves queue and port
        // untouched. No is the default button, so pressing Enter keeps the requests.
        const auto answer = QMessageBox::question(
            m_finderDialog, tr("查找传感器"),
            tr("%1 个请求在 COM%2 上等待传感器唤醒。在这个端口上查找会取消它们。\n仍然查找吗?")
                .arg(waiting)
                .arg(own),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            return false;
        }
        m_wake.cancelAll(tr("为查找传感器取消").toStdString());
    }
    if (m_port.PortOpen()) {
        m_port.setPortOpen(false);
        // Only ever set, not reset: a second search in the same dialog finds the port closed
        // already, and the port must still be reopened at the end.
        closed = true;
    }
    refreshStatus();
    return true;
}

// Adds the listener to both lists, so it hears the tool's own exchanges and those of later
// searches. A listener added to the tool alone would miss the searches.
void ToolWindow::addExchangeListener(const Tool::ExchangeListener& listener) {
    m_tool.addExchangeListener(listener);
    m_searchListeners.push_back(listener);
}

// Goes through the action, so mark and queue stay in step. setChecked() does not emit triggered,
// so the stored choice is left as it was.
void ToolWindow::setWakeWait(bool on) {
    m_wakeWaitAction->setChecked(on);
}

namespace {

// What a waiting request asks, in the window's language.
QString meaningOf(const QueuedRequest& request) {
    return QString::fromStdString(requestMeaning(request.request.bytes, qtWording()));
}

QString outcomeWords(WakeOutcome outcome) {
    // There is no default case, so a compiler can warn when an outcome is added without words.
    // Cancelled leaves the switch for the last return, which also covers a value outside the list.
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
    // Counted here for the summary that refreshStatus() writes once nothing waits any more.
    ++m_endedSinceFilled[ended.outcome];
    QString words = outcomeWords(ended.outcome);
    if (ended.outcome == WakeOutcome::Exception) {
        // Two hexadecimal digits in capitals: code 2 is shown as 02 and code 11 as 0B.
        words += QStringLiteral(" %1").arg(ended.exceptionCode, 2, 16, QLatin1Char('0')).toUpper();
    }
    m_shell.exchangeStatus()->setText(tr("唤醒请求%1: %2").arg(words, meaningOf(ended.request)));
}

// The shell's hook before closing. Without waiting requests it agrees unasked; otherwise a yes
// cancels them with a reason before the window goes, and any other answer keeps both window and
// requests.
bool ToolWindow::mayQuit() {
    const auto waiting = m_wake.waiting().size();
    if (waiting == 0) {
        return true;
    }
    const auto answer =
        QMessageBox::question(&m_shell, tr("退出"),
                              tr("%n 个请求在等待传感器唤醒。退出会取消它们。仍要退出吗？", nullptr,
                                 static_cast<int>(waiting)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return false;
    }
    m_wake.cancelAll(tr("工具已关闭").toStdString());
    return true;
}

void ToolWindow::fillCancelMenu() {
    QMenu* menu = m_shell.cancelWaiting()->menu();
    // Drops the entries of the last opening together with their connections, so no request is
    // listed twice.
    menu->clear();
    const auto now = LineClock::now();
    const auto& waiting = m_wake.waiting();
    for (const QueuedRequest& request : waiting) {
        // Whole seconds, cut off and not rounded: 2.9 s shows as 2. The age is that of the moment
        // the menu opened and does not move on while it is open.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - request.queuedAt);
        QAction* one = menu->addAction(tr("取消 %1 (%2 s, 第 %3 次)")
                                           .arg(meaningOf(request))
                                           .arg(age.count())
                                           .arg(request.tries));
        // By the request, not its place: it may have ended while the menu was open.
        const std::uint64_t id = request.id;
        QObject::connect(one, &QAction::triggered, &m_shell, [this, id] {
            m_wake.cancel(id, tr("操作员取消").toStdString());
            refreshStatus();
        });
    }
}

// Rebuilds the whole status bar from the port, the tool and the wake queue, so callers need not
// say what changed. It also starts and stops the one-second clock and uses up the counts of ended
// requests.
void ToolWindow::refreshStatus() {
    // A refresh still scheduled by an exchange is dropped, since this call shows that exchange as
    // well.
    m_statusRefresh.stop();
    const int number = m_port.CommPort();
    const QString device = m_port.portMap().device(number).value_or(tr("无设备"));
    if (m_port.PortOpen()) {
        QString text = QStringLiteral("COM%1 → %2 · %3 8N1")
                           .arg(number)
                           .arg(device)
                           .arg(m_tool.state.CommRate);
        // Local ports have no link words, and for them the separator is left out too.
        if (const QString link = m_port.linkWords(); !link.isEmpty()) {
            text += QStringLiteral(" · ") + link;
        }
        m_shell.portStatus()->setText(text);
    } else {
        QString text = tr("COM%1 → %2 · 未打开").arg(number).arg(device);
        // After a failed opening this gives the reason beside the port, such as an entry of the
        // port map that cannot be used.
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
        // Milliseconds with one decimal: 12.34 ms is shown as 12.3.
        const auto ms = [](LineDuration d) {
            return QString::number(std::chrono::duration<double, std::milli>(d).count(), 'f', 1);
        };
        counters += tr("\n往返 最小 %1 ms · 中位 %2 ms · 最大 %3 ms")
                        .arg(ms(trips->min), ms(trips->median), ms(trips->max));
    }
    setToolTipIfChanged(m_shell.exchangeStatus(), counters);
    setToolTipIfChanged(m_shell.portStatus(), counters);

    const auto& waiting = m_wake.waiting();
    // While requests wait, the label shows their number and the age counted from waitingSince(),
    // and the tool tip lists each one. This branch returns early, so the counts of ended requests
    // go on adding up until the queue is empty.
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
        setToolTipIfChanged(m_shell.wakeStatus(), list.trimmed());
        m_shell.cancelWaiting()->show();
        // start() on a running timer would begin its second anew, and with refreshes coming more
        // often than that it would never tick.
        if (!m_waitingClock.isActive()) {
            m_waitingClock.start();
        }
        return;
    }
    m_waitingClock.stop();
    m_shell.cancelWaiting()->hide();
    QString summary;
    // Sums up what became of the requests since the last summary, such as two confirmed and one
    // expired.
    for (const auto& [outcome, count] : m_endedSinceFilled) {
        summary += tr("%1 个%2 ").arg(count).arg(outcomeWords(outcome));
    }
    // The counts are shown once. Later refreshes find the summary empty and leave the label's text
    // standing while waiting is enabled; when it is off, the label is cleared.
    m_endedSinceFilled.clear();
    if (!summary.isEmpty()) {
        m_shell.wakeStatus()->setText(tr("唤醒请求: %1").arg(summary.trimmed()));
    } else if (!m_wake.enabled() && !m_shell.wakeStatus()->text().isEmpty()) {
        // Clearing repaints the label and the status bar under it, even when it is empty.
        m_shell.wakeStatus()->clear();
    }
    setToolTipIfChanged(m_shell.wakeStatus(), {});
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
    // Connected after the stored filter has been set, so that setting it does not write it back.
    // From here on each change of the filter is saved.
    QObject::connect(&m_traffic, &TrafficWindow::filterChanged, &m_traffic,
                     [this] { m_settings.setHiddenOutcomes(m_traffic.hiddenOutcomes()); });
}

void ToolWindow::addValueLogAction() {
    m_valueLog = m_shell.fileMenu()->addAction(tr("记录数据到 CSV..."));
    m_valueLog->setObjectName(QStringLiteral("logValues"));
    m_valueLog->setCheckable(true);
    // Hangs on triggered, not toggled: the logging methods below set the mark themselves with
    // setChecked(), which must not start or stop the log a second time.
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
    // An action group is exclusive unless told otherwise, so choosing one language clears the
    // other's mark.
    auto* group = new QActionGroup(languages);
    for (const auto& [language, name] :
         {std::pair{Language::Chinese, tr("中文")}, std::pair{Language::English, tr("English")}}) {
        QAction* choice = languages->addAction(name);
        choice->setObjectName(QStringLiteral("language_") + languageCode(language));
        choice->setCheckable(true);
        // Marks the language this run uses, which can differ from the stored one after a choice
        // that waits for the next start.
        choice->setChecked(language == languageInUse());
        group->addAction(choice);
        // The capture copies the language, since the pair it comes from lasts only as long as the
        // loop.
        QObject::connect(choice, &QAction::triggered, &m_shell,
                         [this, language = language] { chooseLanguage(language); });
    }
}

void ToolWindow::setValueLogging(bool on) {
    if (!on) {
        stopValueLog();
        return;
    }
    // Rows are appended, so an existing file is not replaced.
    const QString path = QFileDialog::getSaveFileName(
        &m_shell, tr("记录数据到 CSV"), m_settings.valueLogPath(), tr("CSV 文件 (*.csv)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    // Activating the action has already set the mark, so it is taken back when the operator
    // cancels the file dialog or the file cannot be used.
    if (path.isEmpty() || !logValuesTo(path)) {
        m_valueLog->setChecked(false);
    }
}

// Ends the log in use, if there is one, and clears the menu mark. Calling it without a log does
// nothing.
void ToolWindow::stopValueLog() {
    ValueLogFile* file = m_values.csv();
    if (file == nullptr) {
        return;
    }
    // finish() tells how many rows could not be written. Path and failure are copied along with it
    // while m_values still holds the file; after setCsv(nullptr) the pointer must not be used.
    const std::uint64_t unwritten = file->rows().finish();
    const QString path = file->path();
    const QString failure = file->rows().failure();
    m_values.setCsv(nullptr);
    m_valueLog->setChecked(false);
    // The warning comes last, when the log is already detached: the event loop runs while the box
    // is open, and new values must not find a finished file.
    if (unwritten > 0) {
        QMessageBox::warning(&m_shell, tr("记录数据到 CSV"),
                             tr("%1 行未能写入 %2: %3").arg(unwritten).arg(path, failure));
    }
}

bool ToolWindow::logValuesTo(const QString& path) {
    auto file = std::make_unique<ValueLogFile>();
    QString reason;
    // The exchange log's own file is refused before open() is tried, so rows of two kinds do not
    // end up in one file.
    const bool exchangeLogFile = m_exchangeLog != nullptr && sameFile(path, m_exchangeLog->path());
    if (exchangeLogFile || !file->open(path, &reason)) {
        if (exchangeLogFile) {
            reason = tr("它是通讯记录 (--log) 的文件");
        }
        // A path that fails leaves a log already running as it was, and the mark shows whether
        // there is one.
        m_valueLog->setChecked(m_values.csv() != nullptr);
        QMessageBox::warning(&m_shell, tr("记录数据到 CSV"),
                             tr("无法写入 %1: %2").arg(path, reason));
        return false;
    }
    // Saved only after the file was opened, so the next file dialog does not start from a path
    // that failed.
    m_settings.setValueLogPath(path);
    logValuesTo(std::move(file));
    return true;
}

// Takes over an opened file, or stops logging when given none. The overload above opens the new
// file before it gets here, so a failed change of file does not cost the running log.
void ToolWindow::logValuesTo(std::unique_ptr<ValueLogFile> file) {
    stopValueLog();
    m_valueLog->setChecked(file != nullptr);
    if (file) {
        // Done before the file is handed on, as the move leaves file empty, and so that a failure
        // of the first row is already reported.
        watchRows(file->rows(), ValueLogLabel, file->path());
    }
    m_values.setCsv(std::move(file));
}

// Keeps only a pointer to the log, which must stay alive as long as the window, since the
// destructor sets its reporter again.
void ToolWindow::watchExchangeLog(ExchangeLogFile& log) {
    m_exchangeLog = &log;
    watchRows(log.rows(), ExchangeLogLabel, log.path());
}

void ToolWindow::watchRows(RowLog& rows, const QString& label, const QString& path) {
    // The label and path are captured by value, because the reporter is kept and called long after
    // this returns. Each report goes to standard error and to the status bar.
    rows.setReporter([this, toStandardError = standardErrorReporter(label, path),
                      path](const RowLog::Report& report) {
        toStandardError(report);
        showLogReport(path, report);
    });
}

void ToolWindow::showLogReport(const QString& path, const RowLog::Report& report) {
    const QString name = QFileInfo(path).fileName();
    QString text;
    QString details;
    bool trouble = true;
    switch (report.change) {
    case RowLog::Change::Failing:
        text = tr("%1 写入失败").arg(name);
        details = tr("无法写入 %1: %2\n未写入的行保留在内存中 (最多 %3 行), 可以写入时补写。")
                      .arg(path, report.reason)
                      .arg(RowLog::MostWaitingRows);
        break;
    case RowLog::Change::WritingAgain:
        text = tr("%1 已恢复写入").arg(name);
        details = tr("%1 又可以写入: 已补写等待的 %2 行。").arg(path).arg(report.rows);
        trouble = false;
        break;
    case RowLog::Change::Removed:
        text = tr("%1 已被删除").arg(name);
        details = tr("%1 在写入时被删除: 此后的行不会写入任何文件。").arg(path);
        break;
    }
    QLabel* label = m_shell.logStatus();
    // Cut in the middle, so that both the start of the file name and the words at the end stay
    // readable. The tool tip carries the full path and the reason.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, LogStatusWidth));
    label->setToolTip(details);
    // An empty style sheet takes the red away again once writing has recovered.
    label->setStyleSheet(trouble ? QStringLiteral("color: #c00000;") : QString());
    label->show();
}

// Saved even when it is the language in use, since that can undo an earlier choice: in a Chinese
// run, choosing English and then Chinese stores Chinese again, and the second choice shows no
// notice because the next start changes nothing.
void ToolWindow::chooseLanguage(Language language) {
    m_settings.setLanguage(language);
    if (language != languageInUse()) {
        QMessageBox::information(&m_shell, tr("语言 / Language"),
                                 tr("下次启动工具时使用所选语言。"));
    }
}

} // namespace kv7000
