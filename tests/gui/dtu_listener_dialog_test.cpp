// 工具 → DTU 接入 in the window offscreen: the listener started from the dialog takes a virtual
// sensor that dials in (kv7000-sensor --dial), lists it live, gives it a port the form then
// reads through, and shows the connections it refuses and why; values it cannot take are refused
// with their reason and nothing listens; a listener started before the window (--dtu-listen)
// shows in the same dialog.
#include "isolated_settings.h"
#include "qt/dtu_listener_dialog.h"
#include "qt/tool_port.h"
#include "qt/tool_settings.h"
#include "qt/tool_window.h"
#include "window_texts.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace kv7000 {
namespace {

constexpr int CallDeadlineMs = 10000;

// A loopback port nobody listens on now.
std::uint16_t freePort() {
    // Binding to port 0 lets the system choose the number. The probe closes when it goes out of
    // scope, which frees that number for the listener under test.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// kv7000-sensor calling the listener as a DTU; ended by its own process id.
class DialingSensor {
public:
    DialingSensor(std::uint16_t port, const QString& registration) {
        // The heartbeat text "ping" has to match what the test types into dtuHeartbeat, and 12.34
        // is the reading the form must show later. An interval of 0.05 s gives a heartbeat every
        // 50 ms.
        m_process.start(QStringLiteral(KV7000_SENSOR_PATH),
                        {QStringLiteral("--dial"), QStringLiteral("127.0.0.1:%1").arg(port),
                         QStringLiteral("--registration"), registration,
                         QStringLiteral("--heartbeat"), QStringLiteral("0.05:ping"),
                         QStringLiteral("--moisture"), QStringLiteral("12.34"),
                         QStringLiteral("--steady")});
    }
    // Asks the process to end and waits for it, so a sensor does not go on dialling while the next
    // case runs.
    ~DialingSensor() {
        m_process.terminate();
        m_process.waitForFinished(CallDeadlineMs);
    }
    DialingSensor(const DialingSensor&) = delete;
    DialingSensor& operator=(const DialingSensor&) = delete;

    bool started() { return m_process.waitForStarted(CallDeadlineMs); }

private:
    QProcess m_process;
};

// Looks a control up by object name and type. findChild gives null when either does not match, and
// the callers use the result unchecked, so a renamed control has to be renamed here too.
template <typename Widget = QWidget> Widget* child(const QWidget& parent, const char* name) {
    return parent.findChild<Widget*>(QString::fromLatin1(name));
}

QString cell(const DtuListenerDialog& dialog, int row, DtuTableModel::Column column) {
    return dialog.dtus().index(row, column).data().toString();
}

} // namespace

// Qt Test runs the private slots as cases and calls init() before each one, also before each row
// of a _data slot.
class DtuListenerDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Each case starts with nothing kept.
    void init() { QSettings().clear(); }
    void startedFromTheDialogItListsTheDtuThatCallsAndTheFormReadsIt();
    void refusedSettingsSayWhyAndNothingListens_data();
    void refusedSettingsSayWhyAndNothingListens();
    void aListenerStartedBeforeTheWindowShowsInTheDialog();

private:
    // A member, so it exists before init() first clears the settings and lasts through all the
    // cases.
    gui_test::IsolatedSettings m_settings;
};

// Follows one session from start to stop: fill in the dialog, listen, let one listed and one
// unlisted sensor call, read the listed one through the form, then stop. The steps build on each
// other, since the read needs the port that the accepted connection was given.
void DtuListenerDialogTest::startedFromTheDialogItListsTheDtuThatCallsAndTheFormReadsIt() {
    QTemporaryDir folder;
    const QString allowList = folder.filePath(QStringLiteral("allow.txt"));
    QFile file(allowList);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# the bench\nS1\n");
    // Closing flushes the text to disk, so the list is complete when the listener reads it. It
    // names S1 and not S9, which decides which of the two callers gets in.
    file.close();

    // The port map starts empty, so the device found at COM1 later can only have come from the
    // accepted connection.
    ToolPort port(PortMap{});
    ToolWindow window(port);
    window.load();
    window.shell().show();
    window.shell().findChild<QAction*>(QStringLiteral("dtuListener"))->trigger();
    DtuListenerDialog& dialog = window.dtuListener();
    QVERIFY(dialog.isVisible());
    QCOMPARE(gui_test::shownText(child(dialog, "dtuListenStatus")), QStringLiteral("未启动"));

    const std::uint16_t listenPort = freePort();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(listenPort);
    child<QLineEdit>(dialog, "dtuAddress")->setText(address);
    child<QLineEdit>(dialog, "dtuHeartbeat")->setText(QStringLiteral("ping"));
    child<QLineEdit>(dialog, "dtuAllowList")->setText(allowList);
    QTest::mouseClick(child<QPushButton>(dialog, "dtuStart"), Qt::LeftButton);
    // On failure the message is the dialog's own reason for refusing, which tells more than a bare
    // false.
    QVERIFY2(port.dtuListener()->isListening(),
             qPrintable(gui_test::shownText(child(dialog, "dtuProblem"))));
    // The settings are locked while listening; the end of this case checks that Stop unlocks them.
    QVERIFY(!child(dialog, "dtuAddress")->isEnabled());
    QVERIFY(child(dialog, "dtuStop")->isEnabled());

    DialingSensor allowed(listenPort, QStringLiteral("S1"));
    DialingSensor stranger(listenPort, QStringLiteral("S9"));
    QVERIFY(allowed.started() && stranger.started());
    // The two sensors may call in either order. A refused one takes no row, so the count settles
    // at 1 and row 0 is S1 either way.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.dtus().rowCount(), 1, CallDeadlineMs);
    QCOMPARE(cell(dialog, 0, DtuTableModel::Identity), QStringLiteral("S1"));
    QCOMPARE(cell(dialog, 0, DtuTableModel::Port), QStringLiteral("COM1"));
    QCOMPARE(cell(dialog, 0, DtuTableModel::State), QStringLiteral("已接入"));
    QVERIFY(cell(dialog, 0, DtuTableModel::Remote).startsWith(QStringLiteral("127.0.0.1:")));
    // Heartbeats come every 50 ms and the list follows them while the dialog is open.
    QTRY_VERIFY_WITH_TIMEOUT(cell(dialog, 0, DtuTableModel::Heartbeats).toInt() >= 3,
                             CallDeadlineMs);
    // The refusal of S9 comes independently of the acceptance of S1, so it needs its own wait.
    QTRY_VERIFY_WITH_TIMEOUT(
        gui_test::shownText(child(dialog, "dtuClosings")).contains(QStringLiteral(" S9: ")),
        CallDeadlineMs);
    QCOMPARE(port.portMap().device(1), std::optional<QString>(QStringLiteral("dtu:S1")));

    // The form works the DTU through its port: open COM1 and read once.
    QTest::mouseClick(window.window().control<QPushButton>("cmdCom"), Qt::LeftButton);
    QVERIFY(port.PortOpen());
    QTest::mouseClick(window.window().control<QPushButton>("comDoOnce"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownText(window.window().control<QWidget>("txtValue(0)")),
                              QStringLiteral("12.34"), CallDeadlineMs);
    // One read sends 8 bytes, so the exact count also shows that nothing else went out. Incoming
    // bytes get only a lower bound because each heartbeat keeps adding four.
    QTRY_VERIFY_WITH_TIMEOUT(cell(dialog, 0, DtuTableModel::BytesOut).toInt() == 8, CallDeadlineMs);
    QVERIFY(cell(dialog, 0, DtuTableModel::BytesIn).toInt() >= 19);

    // What was started from here is kept for the next run; whether it listened is not.
    const DtuListenTexts kept = ToolSettings().dtuListen();
    QCOMPARE(kept.listen, address);
    QCOMPARE(kept.heartbeat, QStringLiteral("ping"));
    QCOMPARE(kept.allowList, allowList);

    QTest::mouseClick(child<QPushButton>(dialog, "dtuStop"), Qt::LeftButton);
    QVERIFY(!port.dtuListener()->isListening());
    QCOMPARE(dialog.dtus().rowCount(), 0);
    QVERIFY(child(dialog, "dtuAddress")->isEnabled());
    QCOMPARE(gui_test::shownText(child(dialog, "dtuListenStatus")), QStringLiteral("未启动"));
}

// Each row spoils one field and leaves the others usable, so the reason shown can only belong to
// that field.
void DtuListenerDialogTest::refusedSettingsSayWhyAndNothingListens_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("host name") << "dtuAddress"
                               << "localhost:9000"
                               << "地址需为 IP 地址:端口, 如 0.0.0.0:9000、127.0.0.1:9000 或 "
                                  "[::]:9000, 而不是 'localhost:9000'";
    QTest::newRow("no address") << "dtuAddress"
                                << ""
                                << "地址需为 IP 地址:端口, 如 0.0.0.0:9000、127.0.0.1:9000 或 "
                                   "[::]:9000, 而不是 ''";
    // Without brackets the text is ambiguous: 9000 could be the port or the last group of the IPv6
    // address.
    QTest::newRow("IPv6 without brackets") << "dtuAddress"
                                           << "::1:9000"
                                           << "地址需为 IP 地址:端口, 如 0.0.0.0:9000、"
                                              "127.0.0.1:9000 或 [::]:9000, 而不是 '::1:9000'";
    // Three hex digits do not make whole bytes.
    QTest::newRow("odd hex heartbeat") << "dtuHeartbeat"
                                       << "hex:ABC"
                                       << "心跳包需为文本或 hex:十六进制, 1 到 64 字节, 而不是 "
                                          "'hex:ABC'";
    // The expected reason stops after the colon because the system's own error text follows, which
    // is why the check compares only the beginning.
    QTest::newRow("missing allow-list") << "dtuAllowList"
                                        << "/nonexistent/allow.txt"
                                        << "允许列表: 无法读取 /nonexistent/allow.txt: ";
}

void DtuListenerDialogTest::refusedSettingsSayWhyAndNothingListens() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    // The listener, port and settings are declared before the dialog, which is given all three, so
    // they are destroyed after it.
    DtuListener listener;
    ToolPort port(PortMap{});
    ToolSettings settings;
    DtuListenerDialog dialog(listener, port, settings, nullptr);
    dialog.show();
    // A valid address goes in first. The rows about the address then overwrite it, while the
    // others keep it and fail on their own field.
    child<QLineEdit>(dialog, "dtuAddress")->setText(QStringLiteral("127.0.0.1:%1").arg(freePort()));
    child<QLineEdit>(dialog, qPrintable(field))->setText(value);
    QVERIFY(!dialog.startListening());
    QVERIFY(!listener.isListening());
    const QLabel* problem = child<QLabel>(dialog, "dtuProblem");
    // A child is visible only when its window is, so this check depends on the dialog having been
    // shown.
    QVERIFY(problem->isVisible());
    QVERIFY2(problem->text().startsWith(reason), qPrintable(problem->text()));
    // A refused start must not be stored; init() cleared the settings, so the kept address is
    // still empty.
    QCOMPARE(settings.dtuListen().listen, QString());
}

void DtuListenerDialogTest::aListenerStartedBeforeTheWindowShowsInTheDialog() {
    DtuListener listener;
    DtuListen listen;
    listen.address = QHostAddress::LocalHost;
    listen.port = freePort();
    listen.rules.prefix = "IMEI:";
    // These two bytes cannot be shown as plain text, so the dialog has to fall back to the hex:
    // form, here hex:00FF.
    listen.rules.heartbeat = {0x00, 0xFF};
    listen.rules.registration = {RegistrationKind::Hex, 8};
    // A spin box clamps to its range, so reading back 1000 also shows that the dialog's limit
    // reaches that far.
    listen.limits.maxConnections = 1000;
    QString error;
    QVERIFY2(startDtuListener(listener, listen, &error), qPrintable(error));
    ToolPort port(PortMap{});
    // The running listener is handed to the port before the window is built, so the dialog finds
    // it already listening and has to fill its fields from it.
    port.setDtuListener(&listener);
    ToolWindow window(port);
    window.showDtuListener();
    const DtuListenerDialog& dialog = window.dtuListener();
    QCOMPARE(child<QLineEdit>(dialog, "dtuAddress")->text(),
             QStringLiteral("127.0.0.1:%1").arg(listen.port));
    QCOMPARE(child<QLineEdit>(dialog, "dtuPrefix")->text(), QStringLiteral("IMEI:"));
    QCOMPARE(child<QLineEdit>(dialog, "dtuHeartbeat")->text(), QStringLiteral("hex:00FF"));
    QCOMPARE(gui_test::shownText(child(dialog, "dtuRegistration")),
             QStringLiteral("前 N 字节 (十六进制)"));
    QCOMPARE(child<QSpinBox>(dialog, "dtuRegistrationBytes")->value(), 8);
    QCOMPARE(child<QSpinBox>(dialog, "dtuMaxConnections")->value(), 1000);
    QVERIFY(!child(dialog, "dtuStart")->isEnabled());
    QVERIFY(gui_test::shownText(child(dialog, "dtuListenStatus"))
                .startsWith(QStringLiteral("正在监听 127.0.0.1:")));
    // The command line's settings hold for its run only.
    QCOMPARE(ToolSettings().dtuListen().listen, QString());
}

} // namespace kv7000

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file rather than in a header.
QTEST_MAIN(kv7000::DtuListenerDialogTest)
#include "dtu_listener_dialog_test.moc"
