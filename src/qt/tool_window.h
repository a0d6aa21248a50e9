#pragma once

#include "finder/finder_options.h"
#include "form/tool.h"
#include "qt/exchange_log_file.h"
#include "qt/main_window.h"
#include "qt/monitor_timer.h"
#include "qt/qt_message_outlet.h"
#include "qt/shell_window.h"
#include "qt/timer2_driver.h"
#include "qt/tool_settings.h"
#include "qt/traffic_window.h"
#include "qt/trend_window.h"
#include "qt/value_recorder.h"
#include "qt/wake_timer.h"
#include "qt/window_binder.h"
#include "wake/wake_queue.h"

#include <QCoreApplication>
#include <QTimer>
#include <map>
#include <memory>

class QAction;

namespace kv7000 {

class DtuListener;
class DtuListenerDialog;
class FinderDialog;
class ProvisionWindow;
class ToolPort;

// The tool with its window: the form and the window around it (menu bar, status bar, traffic and
// trend windows), its message boxes, the tool over the given port, the binder between them, the
// driver of Timer2, the exchange monitor's clock and the values recorded from the line. After every
// handler the window shows the model and the timer follows it; after every exchange the status bar
// and the traffic window show it. What the operator chooses around the form lasts between runs.
class ToolWindow {
    Q_DECLARE_TR_FUNCTIONS(ToolWindow)

public:
    explicit ToolWindow(ToolPort& port);
    ~ToolWindow();
    ToolWindow(const ToolWindow&) = delete;
    ToolWindow& operator=(const ToolWindow&) = delete;

    // The window's load: start-up, run once before the window is shown.
    void load();

    // The form of the window.
    MainWindow& window() { return *m_form; }
    // The whole window: the form with the menu bar and the status bar.
    ShellWindow& shell() { return m_shell; }
    TrafficWindow& traffic() { return m_traffic; }
    TrendWindow& trend() { return m_trend; }
    ValueRecorder& values() { return m_values; }
    Tool& tool() { return m_tool; }
    // Appends every recorded point to `path` from now on; tells the operator when it cannot.
    bool logValuesTo(const QString& path);
    // Appends every recorded point to `file`, opened already (--csv).
    void logValuesTo(std::unique_ptr<ValueLogFile> file);
    // The exchange log of --log: what goes wrong with it is shown, and the data log may not be
    // the same file.
    void watchExchangeLog(ExchangeLogFile& log);
    // Updates the status bar from the port, the last exchange and the wake queue.
    void refreshStatus();
    WakeQueue& wakeQueue() { return m_wake; }
    void setWakeWait(bool on);
    // 工具 → 查找传感器: searches, then chooses the sensor the operator picks. A search on the
    // tool's own port closes it meanwhile, after asking before it cancels requests that wait there.
    void findSensor();
    // 工具 → 网络端口: the port list's network entries and times, kept between runs.
    void editNetworkPorts();
    // 工具 → DTU 接入: the DTU listener, started from here or on the command line, and its DTUs.
    DtuListenerDialog& dtuListener() { return *m_dtuDialog; }
    void showDtuListener();
    // Told every exchange that ends: on the tool's line and on the line of a search.
    void addExchangeListener(const Tool::ExchangeListener& listener);
    // The finder's dialog while it is open, for tests.
    FinderDialog* finderDialog() const { return m_finderDialog; }
    // 工具 → 批量配置 and 文件 → 保存配置方案.
    ProvisionWindow& provisioning() { return *m_provision; }

private:
    void buildMenus();
    void askSettings();
    void showAbout();
    void showEnded(const EndedRequest& ended);
    void fillCancelMenu();
    // Asks before quitting while requests wait for a sleeping sensor.
    bool mayQuit();
    void applySettings();
    void addValueLogAction();
    void addTrendAction();
    void addLanguageMenu();
    void setValueLogging(bool on);
    // Stops the data log, telling the operator of rows it could not write.
    void stopValueLog();
    // Shows the reports of a log in the status bar and on standard error.
    void watchRows(RowLog& rows, const QString& label, const QString& path);
    void showLogReport(const QString& path, const RowLog::Report& report);
    void chooseLanguage(Language language);
    bool freeForSearch(const std::vector<FinderPort>& ports, bool& closed);

    ToolPort& m_port;
    ToolSettings m_settings;
    ShellWindow m_shell;
    MainWindow* m_form; // owned by the shell
    TrafficWindow m_traffic;
    // Before the tool, which tells it every exchange while it lives.
    ValueRecorder m_values;
    TrendWindow m_trend;
    QAction* m_valueLog = nullptr;
    QtMessageOutlet m_messages;
    Tool m_tool;
    WindowBinder m_binder;
    Timer2Driver m_timer;
    MonitorTimer m_monitorTimer;
    WakeQueue m_wake;
    WakeTimer m_wakeTimer;
    QTimer m_waitingClock; // ticks the waiting time in the status bar
    // An exchange that ends refreshes the status bar at the end of the event loop's turn: a reply
    // is followed in the same turn by its receive handler, whose refresh then covers both.
    QTimer m_statusRefresh;
    QAction* m_wakeWaitAction = nullptr;
    FinderDialog* m_finderDialog = nullptr;
    // Told every exchange of a search.
    std::vector<Tool::ExchangeListener> m_searchListeners;
    ExchangeLogFile* m_exchangeLog = nullptr; // --log, when there is one
    // Ended requests of the queue since it last started to fill, by outcome, for the status bar.
    std::map<WakeOutcome, int> m_endedSinceFilled;
    // After the tool and the queue, which it listens to as long as they live.
    std::unique_ptr<ProvisionWindow> m_provision;
    // The window's own listener when the port came without one (none was asked for on the
    // command line).
    std::unique_ptr<DtuListener> m_ownDtuListener;
    std::unique_ptr<DtuListenerDialog> m_dtuDialog;
};

} // namespace kv7000
