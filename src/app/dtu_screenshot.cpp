// Makes the picture of 工具 → DTU 接入 for the README: the listener started from the dialog on
// loopback, two virtual sensors (kv7000-sensor --dial) calling in as DTUs with heartbeats, one
// read through the first, and a caller the allow-list refuses.
// Usage: kv7000-dtu-screenshot [--lang en] PICTURE.png

#include "qt/dtu_listener_dialog.h"
#include "qt/language.h"
#include "qt/port_map.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <iostream>
#include <list>

namespace {

using namespace kv7000;

// The limit in milliseconds of each single wait, not of the whole run: for the DTUs to connect,
// for the read and the heartbeats, and for each sensor process to end.
constexpr int RunDeadlineMs = 10000;

// kv7000-sensor calling the listener as a DTU, with a heartbeat every 0.3 s.
class CallingSensor {
public:
    // start() does not wait for the process, so a program that cannot be started shows only later,
    // when the wait for the DTUs in main() runs out.
    CallingSensor(const QString& moisture, std::uint16_t port, const QString& identity) {
        m_process.start(QStringLiteral(KV7000_SENSOR_PATH),
                        {QStringLiteral("--dial"), QStringLiteral("127.0.0.1:%1").arg(port),
                         QStringLiteral("--registration"), identity, QStringLiteral("--heartbeat"),
                         QStringLiteral("0.3:ping"), QStringLiteral("--moisture"), moisture,
                         QStringLiteral("--steady")});
    }
    ~CallingSensor() {
        // Asks the process to end and gives it time to do so; one still running after that is
        // killed by QProcess's destructor.
        m_process.terminate();
        m_process.waitForFinished(RunDeadlineMs);
    }
    CallingSensor(const CallingSensor&) = delete;
    CallingSensor& operator=(const CallingSensor&) = delete;

private:
    QProcess m_process;
};

// Runs the event loop by hand, since sockets, timers and widgets in this thread get on only inside
// processEvents(). The condition is tested before the clock, so one that already holds returns
// true at once. The short sleep keeps the loop from spinning when no events are waiting.
bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > RunDeadlineMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QTemporaryDir folder;
    // Has to come before the first QSettings object, as existing ones keep their path. Where
    // native settings are files, the run then neither reads nor changes the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Taken only as two separate words in front of the picture's name; --lang=en PICTURE.png ends
    // at the usage message.
    if (arguments.size() == 3 && arguments.front() == QStringLiteral("--lang")) {
        const auto language = languageFromCode(arguments.at(1));
        if (!language || !useLanguage(*language)) {
            std::cerr << "--lang needs zh or en" << std::endl;
            return 2;
        }
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1) {
        std::cerr << "usage: kv7000-dtu-screenshot [--lang en] PICTURE.png" << std::endl;
        return 2;
    }
    const QString allowList = folder.filePath(QStringLiteral("dtus.txt"));
    QFile file(allowList);
    // Holds the identities of the first two sensors started below but not the third's,
    // 860999999999999, which is the caller to be refused.
    if (!file.open(QIODevice::WriteOnly) || file.write("860123456789012\n860123456789029\n") < 0) {
        std::cerr << "Cannot write the allow-list" << std::endl;
        return 1;
    }
    // Writes out what QFile still buffers, so that the listener finds the two lines when it reads
    // the file.
    file.close();
    std::uint16_t port = 0;
    {
        // Port 0 makes the system pick a free number. The end of the block closes the probe, which
        // frees that number for the listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }

    ToolPort toolPort(PortMap{});
    ToolWindow toolWindow(toolPort);
    toolWindow.load();
    toolWindow.showDtuListener();
    DtuListenerDialog& dialog = toolWindow.dtuListener();
    // The names have to match the object names of the dialog's fields: findChild() returns null
    // for one it does not find.
    dialog.findChild<QLineEdit*>(QStringLiteral("dtuAddress"))
        ->setText(QStringLiteral("127.0.0.1:%1").arg(port));
    dialog.findChild<QLineEdit*>(QStringLiteral("dtuHeartbeat"))->setText(QStringLiteral("ping"));
    dialog.findChild<QLineEdit*>(QStringLiteral("dtuAllowList"))->setText(allowList);
    if (!dialog.startListening()) {
        std::cerr << "The listener did not start." << std::endl;
        return 1;
    }
    // A list builds its elements in place and never moves them; a vector would need a sensor that
    // can be moved. Declared after the port and the window, the sensors are also ended before
    // those are destroyed.
    std::list<CallingSensor> sensors;
    sensors.emplace_back(QStringLiteral("12.34"), port, QStringLiteral("860123456789012"));
    sensors.emplace_back(QStringLiteral("23.45"), port, QStringLiteral("860123456789029"));
    sensors.emplace_back(QStringLiteral("9.99"), port, QStringLiteral("860999999999999"));
    DtuListener& listener = *toolPort.dtuListener();
    if (!runUntil([&] {
            return listener.isConnected("860123456789012") &&
                   listener.isConnected("860123456789029");
        })) {
        std::cerr << "The DTUs did not call in." << std::endl;
        return 1;
    }
    // One read through the first DTU's port, so that bytes went both ways.
    toolWindow.window().control<QPushButton>("cmdCom")->click();
    // Taken before the click that starts the read, so that the reply shows as an increase.
    const int before = toolWindow.tool().state.RecvCount;
    toolWindow.window().control<QPushButton>("comDoOnce")->click();
    // The row count is tested before rows()[1] is used, so the second row exists by then. Three
    // heartbeats at 0.3 s apart take about a second, well within the ten of the deadline.
    if (!runUntil([&] {
            return toolWindow.tool().state.RecvCount > before && dialog.dtus().rowCount() == 2 &&
                   dialog.dtus().rows()[1].status.heartbeats >= 3;
        })) {
        std::cerr << "The read or the heartbeats did not come." << std::endl;
        return 1;
    }
    // Handles the events still queued, so that the dialog is up to date when it is drawn into the
    // picture.
    QCoreApplication::processEvents();
    if (!dialog.grab().save(arguments.front())) {
        std::cerr << "Cannot write " << arguments.front().toStdString() << std::endl;
        return 1;
    }
    return 0;
}
