// What the operator chooses around the form lasts into the next window: the reply timeout's
// margin, how requests wait for a sleeping sensor, the traffic window's filters, the data log's
// file and the language. The form itself
// starts as it always does. The settings live in a folder of the test's own.

#include "box_closer.h"
#include "isolated_settings.h"
#include "qt/port_map.h"
#include "qt/settings_dialog.h"
#include "qt/tool_port.h"
#include "qt/tool_settings.h"
#include "qt/tool_window.h"
#include "small_disk.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;

// init() maps port 1 to this path, which names no device, so a window under test cannot reach real
// hardware through that port.
const QString MissingDevice = QStringLiteral("/nonexistent/kv7000-test-port");

// A file where the settings' folder should be: nobody, not even root, can make the settings file
// in it, while reading finds none.
bool putFileInPlaceOfFolder(QFile& notAFolder) {
    // The folder has to go first, since a file cannot be opened for writing under the name of an
    // existing directory. removeRecursively() also succeeds when there is no folder yet.
    if (!QDir(notAFolder.fileName()).removeRecursively() ||
        !notAFolder.open(QIODevice::WriteOnly)) {
        return false;
    }
    notAFolder.close();
    return true;
}

// Whatever settings a test wants taken up must be stored before this call. The window works on the
// port by reference; the port belongs to the fixture, which drops it in cleanup(), after the
// test's local windows are gone.
std::unique_ptr<ToolWindow> openWindow(ToolPort& port) {
    auto window = std::make_unique<ToolWindow>(port);
    window->load();
    return window;
}

// Fills the settings dialog the window opens, as the operator would, and presses OK.
class SettingsAnswer : public QObject {
public:
    // Has to be created before the settings action is triggered: the dialog is modal and holds up
    // the test's own code, so only a timer running inside its event loop can fill it in. The poll
    // looks every 10 ms until the dialog is the active modal widget; nothing or another widget
    // there casts to null and the poll goes on.
    SettingsAnswer(int marginMs, int probeMs, int expirySeconds) {
        connect(&m_poll, &QTimer::timeout, this, [=, this] {
            auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr) {
                // Stopped before the fields are filled, so that a later tick cannot answer the
                // dialog a second time.
                m_poll.stop();
                // The fields are found by object name. QSpinBox clamps a value outside its range,
                // so a test that reads its numbers back has to pass ones the dialog allows.
                dialog->findChild<QSpinBox*>(QStringLiteral("turnaroundMargin"))
                    ->setValue(marginMs);
                dialog->findChild<QSpinBox*>(QStringLiteral("probeInterval"))->setValue(probeMs);
                dialog->findChild<QSpinBox*>(QStringLiteral("expiry"))->setValue(expirySeconds);
                dialog->accept();
            }
        });
        m_poll.start(10);
    }

private:
    // A member, so the polling ends with the answer's scope even if no dialog ever came up.
    QTimer m_poll;
};

} // namespace

// Qt Test calls init() before and cleanup() after every test function and every data row, so each
// starts with empty settings and a new port. The windows are locals of the tests; two windows in a
// row are modelled by letting one go and reading the store again.
class ToolSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choicesAroundTheFormLastIntoTheNextWindow();
    void choicesFromTheLastRunAreTakenUp();
    void storedValuesThatCannotBeUsedArePassedOver();
    void onlyTheTextsTheToolWritesAreTaken_data();
    void onlyTheTextsTheToolWritesAreTaken();
    void settingsThatCannotBeSavedAreReportedOnce();
    void everyChoiceThatCannotBeSavedIsReported_data();
    void everyChoiceThatCannotBeSavedIsReported();
    void aDataLogThatCannotBeWrittenIsToldAndNotKept();
    void aDataLogThatStopsTakingRowsIsShownUntilItTakesThemAgain();
    void theDataLogCannotBeTheFileOfTheExchangeLog();

private:
    // Null when no action of the shell has this object name; the callers use the result unchecked,
    // so a renamed action crashes the test instead of failing it.
    QAction* action(ToolWindow& window, const char* name) const {
        return window.shell().findChild<QAction*>(QString::fromLatin1(name));
    }
    // The box for an outcome is named after it, "noise" giving "show_noise". Checked means shown,
    // the reverse of the set hiddenOutcomes() returns.
    QCheckBox* shown(ToolWindow& window, const char* outcome) const {
        return window.traffic().findChild<QCheckBox*>(QStringLiteral("show_") +
                                                      QString::fromLatin1(outcome));
    }

    // A member of the test object, so it is in place before init() first uses QSettings and stays
    // until the last cleanup().
    gui_test::IsolatedSettings m_settings;
    // One folder for the whole run, not one per test, so the tests use different file names in it.
    // It is deleted with the test object.
    QTemporaryDir m_folder;
    std::unique_ptr<ToolPort> m_port;
};

void ToolSettingsTest::init() {
    // The tests share one settings location, so what the previous test or row stored has to be
    // cleared. The temporary writes the change out when it is destroyed at the end of the
    // statement.
    QSettings().clear();
    PortMap ports;
    ports.setDevice(1, MissingDevice);
    m_port = std::make_unique<ToolPort>(ports);
}

// By now the test's local window has been destroyed, so nothing refers to the port any more.
void ToolSettingsTest::cleanup() {
    m_port.reset();
}

void ToolSettingsTest::choicesAroundTheFormLastIntoTheNextWindow() {
    const QString csv = m_folder.filePath(QStringLiteral("values.csv"));
    {
        // The window lives in this block alone. It is gone before the settings are read below, so
        // the values compared there come from the store and not from a running window.
        auto window = openWindow(*m_port);
        {
            SettingsAnswer answer(750, 2000, 90);
            action(*window, "settings")->trigger();
        }
        // The three numbers differ, so a field connected to the wrong setting is noticed. The
        // first two count milliseconds and the last one seconds.
        QCOMPARE(window->tool().monitor.turnaroundMargin(), 750ms);
        QCOMPARE(window->wakeQueue().probeInterval(), 2000ms);
        QCOMPARE(window->wakeQueue().expiry(), 90s);
        action(*window, "wakeWait")->trigger();
        QVERIFY(window->wakeQueue().enabled());
        shown(*window, "noise")->setChecked(false);
        QVERIFY(window->logValuesTo(csv));
        QVERIFY(action(*window, "logValues")->isChecked());
        {
            // Changing the language brings up a message box that would hold up the test, so the
            // closer has to exist before the trigger. Its `seen` stays empty if no box appeared.
            gui_test::BoxCloser closer;
            action(*window, "language_en")->trigger();
            QVERIFY(closer.seen.has_value());
        }
    }
    const ToolSettings kept;
    QCOMPARE(kept.turnaroundMargin(), std::optional(750ms));
    QCOMPARE(kept.probeInterval(), std::optional(2000ms));
    QCOMPARE(kept.expiry(), std::optional(90s));
    QCOMPARE(kept.wakeWait(), std::optional(true));
    // The box for noise was unchecked above, so noise is the one outcome in the hidden set.
    QCOMPARE(kept.hiddenOutcomes(), std::set<Outcome>{Outcome::Noise});
    QCOMPARE(kept.valueLogPath(), csv);
    QCOMPARE(kept.language(), std::optional(Language::English));
}

void ToolSettingsTest::choicesFromTheLastRunAreTakenUp() {
    // `last` is still alive when the window opens, so the test relies on each setter's value being
    // visible to another reader without `last` being destroyed first.
    ToolSettings last;
    last.setTurnaroundMargin(500ms);
    last.setWakeWait(true);
    last.setProbeInterval(1500ms);
    last.setExpiry(120s);
    last.setHiddenOutcomes({Outcome::Upload, Outcome::BadCrc});
    last.setValueLogPath(m_folder.filePath(QStringLiteral("old.csv")));
    auto window = openWindow(*m_port);
    QCOMPARE(window->tool().monitor.turnaroundMargin(), 500ms);
    QVERIFY(window->wakeQueue().enabled());
    QVERIFY(action(*window, "wakeWait")->isChecked());
    QCOMPARE(window->wakeQueue().probeInterval(), 1500ms);
    QCOMPARE(window->wakeQueue().expiry(), 120s);
    QVERIFY(!shown(*window, "upload")->isChecked());
    QVERIFY(!shown(*window, "badcrc")->isChecked());
    // An outcome that was not in the stored set keeps its box checked, so the stored set does not
    // hide more than it names.
    QVERIFY(shown(*window, "answered")->isChecked());
    QCOMPARE(window->traffic().hiddenOutcomes(),
             (std::set<Outcome>{Outcome::Upload, Outcome::BadCrc}));
    // The file is only proposed the next time; nothing is logged until the operator asks.
    QVERIFY(!action(*window, "logValues")->isChecked());
    // A null csv() means that no data log is running.
    QCOMPARE(window->values().csv(), nullptr);
    // The form starts as it always does.
    QCOMPARE(window->tool().window.txtStationID.text, std::string("1"));
    QCOMPARE(window->tool().window.Combo1.text(), std::string("COM1"));
}

void ToolSettingsTest::storedValuesThatCannotBeUsedArePassedOver() {
    QSettings stored;
    // Each key gets a value that is unusable in its own way: 5 and 0 are numbers that are not
    // accepted, "often" is no number, "loud" names no outcome and "fr" no language of the tool.
    stored.setValue(QStringLiteral("monitor/turnaroundMarginMs"), 5);
    stored.setValue(QStringLiteral("wake/probeIntervalMs"), QStringLiteral("often"));
    stored.setValue(QStringLiteral("wake/expirySeconds"), 0);
    stored.setValue(QStringLiteral("traffic/hiddenOutcomes"), QStringList{QStringLiteral("loud")});
    stored.setValue(QStringLiteral("window/language"), QStringLiteral("fr"));
    // `stored` lives until the end of the test, so its values are written out here instead of by
    // its destructor.
    stored.sync();
    auto window = openWindow(*m_port);
    QCOMPARE(window->tool().monitor.turnaroundMargin(), DefaultTurnaroundMargin);
    QCOMPARE(window->wakeQueue().probeInterval(), WakeQueue::DefaultProbeInterval);
    QCOMPARE(window->wakeQueue().expiry(), WakeQueue::DefaultExpiry);
    // No value was stored for waiting, so this is the start-up state, undisturbed by the bad
    // values stored beside it.
    QVERIFY(!window->wakeQueue().enabled());
    QVERIFY(window->traffic().hiddenOutcomes().empty());
    QCOMPARE(ToolSettings().language(), std::nullopt);
}

// Each row holds the raw text of a settings file and what should be read from it. An empty
// optional means the text is passed over, and the window then falls back to its default.
void ToolSettingsTest::onlyTheTextsTheToolWritesAreTaken_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<bool>>("wakeWait");
    QTest::addColumn<std::optional<std::chrono::milliseconds>>("margin");
    // Waiting was turned on by a file that said off.
    QTest::newRow("waitOff") << QByteArray("[wake]\nwait=off\n") << std::optional<bool>()
                             << std::optional<std::chrono::milliseconds>();
    QTest::newRow("waitTrue") << QByteArray("[wake]\nwait=true\n") << std::optional(true)
                              << std::optional<std::chrono::milliseconds>();
    QTest::newRow("waitFalse") << QByteArray("[wake]\nwait=false\n") << std::optional(false)
                               << std::optional<std::chrono::milliseconds>();
    // QVariant::toBool() would take "yes", "on", "TRUE" and "truly" as true and "0" and the empty
    // text as false. Here none of them counts as a value; just the exact texts true and false do.
    for (const char* other : {"0", "1", "yes", "on", "TRUE", "", "truly"}) {
        QTest::addRow("wait'%s'", other)
            << QByteArray("[wake]\nwait=") + other + '\n'
            << std::optional<bool>() << std::optional<std::chrono::milliseconds>();
    }
    QTest::newRow("margin") << QByteArray("[monitor]\nturnaroundMarginMs=750\n")
                            << std::optional<bool>() << std::optional(750ms);
    // A lenient parser could find 750 in each of these: 0x2EE is 2*256 + 14*16 + 14, and 7.5e2 is
    // 7.5*100. Only plain digits are taken, without sign, leading zero, unit or exponent.
    for (const char* other : {"+750", "0750", "750ms", "0x2EE", "7.5e2"}) {
        QTest::addRow("margin'%s'", other)
            << QByteArray("[monitor]\nturnaroundMarginMs=") + other + '\n'
            << std::optional<bool>() << std::optional<std::chrono::milliseconds>();
    }
}

void ToolSettingsTest::onlyTheTextsTheToolWritesAreTaken() {
    QFETCH(QByteArray, file);
    QFETCH(std::optional<bool>, wakeWait);
    QFETCH(std::optional<std::chrono::milliseconds>, margin);
    {
        // The file is written directly and not through QSettings, which would put its own form of
        // the value there. The block closes the file, and so flushes it, before anything reads it.
        QFile settings(QSettings().fileName());
        // The folder may not exist yet, and QFile does not create one. mkpath() also succeeds when
        // it is already there.
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(file);
    }
    const ToolSettings read;
    QCOMPARE(read.wakeWait(), wakeWait);
    QCOMPARE(read.turnaroundMargin(), margin);
    auto window = openWindow(*m_port);
    // An unusable text must act like a missing one: waiting stays off and the margin is the
    // default.
    QCOMPARE(window->wakeQueue().enabled(), wakeWait.value_or(false));
    QCOMPARE(window->tool().monitor.turnaroundMargin(), margin.value_or(DefaultTurnaroundMargin));
}

void ToolSettingsTest::settingsThatCannotBeSavedAreReportedOnce() {
    const QString file = QSettings().fileName();
    // QFile is given the path of the settings' folder, not of the settings file, because the
    // folder is what gets replaced.
    QFile notAFolder(QFileInfo(file).absolutePath());
    QVERIFY(putFileInPlaceOfFolder(notAFolder));
    auto window = openWindow(*m_port);
    window->shell().show();
    {
        gui_test::BoxCloser closer;
        action(*window, "wakeWait")->trigger();
        QVERIFY(closer.seen.has_value());
        QVERIFY2(closer.seen->text.contains(file), qPrintable(closer.seen->text));
        QCOMPARE(closer.seen->icon, QMessageBox::Warning);
    }
    // The choice holds for the run, and is not reported again.
    QVERIFY(window->wakeQueue().enabled());
    // A new closer, because the first one's `seen` is already set. The second failure comes from a
    // different setting, so one report covers the window's run and not just one choice.
    gui_test::BoxCloser closer;
    shown(*window, "noise")->setChecked(false);
    // Gives the event loop time to bring up a box that would be shown later than the click.
    QTest::qWait(50);
    QVERIFY(!closer.seen.has_value());
    // Without this the next test would find a file where its settings folder has to be.
    QVERIFY(notAFolder.remove());
}

using SettingsChoice = std::function<void(ToolSettings&)>;

// Each row is a call of one setter, kept as a function so that a single test body serves them all.
// A setter added to ToolSettings needs a row here to be covered.
void ToolSettingsTest::everyChoiceThatCannotBeSavedIsReported_data() {
    QTest::addColumn<SettingsChoice>("choose");
    const auto row = [](const char* name, SettingsChoice choose) {
        QTest::newRow(name) << std::move(choose);
    };
    row("language", [](ToolSettings& settings) { settings.setLanguage(Language::English); });
    row("margin", [](ToolSettings& settings) { settings.setTurnaroundMargin(750ms); });
    row("wakeWait", [](ToolSettings& settings) { settings.setWakeWait(true); });
    row("probeInterval", [](ToolSettings& settings) { settings.setProbeInterval(2000ms); });
    row("expiry", [](ToolSettings& settings) { settings.setExpiry(90s); });
    row("hiddenOutcomes",
        [](ToolSettings& settings) { settings.setHiddenOutcomes({Outcome::Noise}); });
    row("valueLog", [](ToolSettings& settings) { settings.setValueLogPath(QStringLiteral("v")); });
    row("networkPorts", [](ToolSettings& settings) {
        settings.setNetworkPorts({{3, QStringLiteral("tcp://127.0.0.1:4001")}});
    });
    row("connectTimeout", [](ToolSettings& settings) { settings.setConnectTimeout(3000ms); });
    row("roundTrip", [](ToolSettings& settings) { settings.setRoundTripAllowance(200ms); });
    row("dtuListen", [](ToolSettings& settings) {
        DtuListenTexts texts;
        texts.listen = QStringLiteral("127.0.0.1:9000");
        settings.setDtuListen(texts);
    });
}

// Whatever the choice, a settings file that cannot be written is told, with its name.
void ToolSettingsTest::everyChoiceThatCannotBeSavedIsReported() {
    QFETCH(SettingsChoice, choose);
    const QString file = QSettings().fileName();
    QFile notAFolder(QFileInfo(file).absolutePath());
    QVERIFY(putFileInPlaceOfFolder(notAFolder));
    // Declared outside the block because the callback writes to it by reference and it is read
    // after the settings are gone.
    std::optional<QString> reported;
    {
        ToolSettings settings;
        // Registered before the choice is made, or the failure would have nobody to tell.
        settings.setOnSaveFailed([&reported](const QString& failed) { reported = failed; });
        choose(settings);
    }
    // Removed before the comparison, since a failing QCOMPARE returns at once and would leave the
    // file in the way of later rows.
    QVERIFY(notAFolder.remove());
    QCOMPARE(reported, std::optional(file));
}

void ToolSettingsTest::aDataLogThatCannotBeWrittenIsToldAndNotKept() {
    auto window = openWindow(*m_port);
    window->shell().show();
    gui_test::BoxCloser closer;
    // The path is that of a folder, which cannot be opened for writing whatever the user's rights.
    QVERIFY(!window->logValuesTo(m_folder.path()));
    QVERIFY(closer.seen.has_value());
    QVERIFY(closer.seen->text.contains(m_folder.path()));
    QCOMPARE(closer.seen->icon, QMessageBox::Warning);
    QVERIFY(!action(*window, "logValues")->isChecked());
    QCOMPARE(window->values().csv(), nullptr);
    // A path that failed must not be stored, or the next window would propose it again.
    QVERIFY(ToolSettings().valueLogPath().isEmpty());
}

void ToolSettingsTest::aDataLogThatStopsTakingRowsIsShownUntilItTakesThemAgain() {
    auto window = openWindow(*m_port);
    window->shell().show();
    auto disk = std::make_shared<gui_test::DiskState>();
    // Leaves room for whatever open() writes. Setting the capacity to the size reached afterwards
    // makes the room exactly 0, so the next append returns -1.
    disk->capacity = 1000;
    auto file = std::make_unique<ValueLogFile>();
    QString reason;
    QVERIFY(file->open(std::make_unique<gui_test::SmallDisk>(disk),
                       QStringLiteral("/data/values.csv"), &reason));
    disk->capacity = disk->content.size();
    // The window owns the log from here on. `rows` refers into it and is valid until logging
    // stops.
    window->logValuesTo(std::move(file));
    RowLog& rows = window->values().csv()->rows();
    const QLabel* status = window->shell().logStatus();
    QVERIFY(status->isHidden());

    rows.write(QByteArrayLiteral("a row\n"));
    QVERIFY(status->isVisible());
    // The label has room for the file's name alone; the tool tip carries the full path and the
    // reason, which is SmallDisk's errorString().
    QCOMPARE(status->text(), QStringLiteral("values.csv 写入失败"));
    QVERIFY2(
        status->toolTip().contains(QStringLiteral("/data/values.csv: No space left on device")),
        qPrintable(status->toolTip()));

    // More room changes nothing by itself: the recovery is seen with the next row written.
    disk->capacity = 1000;
    rows.write(QByteArrayLiteral("another row\n"));
    QCOMPARE(status->text(), QStringLiteral("values.csv 已恢复写入"));

    // Rows that still wait when logging stops are told, not dropped in silence.
    disk->capacity = disk->content.size();
    // The disk is full again, so this row waits. The message counts 1 row, so the two earlier ones
    // must no longer be waiting.
    rows.write(QByteArrayLiteral("a last row\n"));
    gui_test::BoxCloser closer;
    // The action is checked while logging runs, so this trigger stops it. `rows` must not be used
    // after this.
    action(*window, "logValues")->trigger();
    QVERIFY(closer.seen.has_value());
    QVERIFY2(closer.seen->text.startsWith(QStringLiteral("1 行未能写入 /data/values.csv")),
             qPrintable(closer.seen->text));
    QCOMPARE(window->values().csv(), nullptr);
    QVERIFY(!action(*window, "logValues")->isChecked());
}

void ToolSettingsTest::theDataLogCannotBeTheFileOfTheExchangeLog() {
    const QString path = m_folder.filePath(QStringLiteral("traffic.csv"));
    // Declared before the window that watches it, so it is destroyed after the window.
    ExchangeLogFile log;
    QString reason;
    QVERIFY(log.open(path, &reason));
    auto window = openWindow(*m_port);
    window->watchExchangeLog(log);
    window->shell().show();
    gui_test::BoxCloser closer;
    // The file itself can be written, unlike the folder in the earlier test, so it is refused for
    // being the exchange log's. Two logs writing to one file would mix their rows.
    QVERIFY(!window->logValuesTo(path));
    QVERIFY(closer.seen.has_value());
    QVERIFY2(closer.seen->text.contains(QStringLiteral("--log")), qPrintable(closer.seen->text));
    QCOMPARE(window->values().csv(), nullptr);
}

} // namespace kv7000

QTEST_MAIN(kv7000::ToolSettingsTest)
#include "tool_settings_test.moc"
