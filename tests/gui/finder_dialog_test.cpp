// 工具 → 查找传感器 in the window offscreen: a sensor at 19200 baud and address 17 is found, and
// "使用" makes the form read it with one click; what the form cannot use is said and not offered;
// the search's exchanges are in the traffic window; requests that wait on the port searched are
// cancelled only when the operator agrees; one sweep unless asked for sleeping sensors.
#include "box_closer.h"
#include "isolated_settings.h"
#include "qt/finder_dialog.h"
#include "qt/port_map.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "sensor/pty_sensor.h"
#include "window_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace kv7000 {
namespace {

// QTRY waits return as soon as their condition holds, so this limit costs time only in a run that
// fails.
constexpr int SearchDeadlineMs = 10000;
// One sweep of one port at the form's four rates takes under a second.
constexpr int OneSweepMs = 3000;
// The one-click test expects "12.34" in txtValue(0) from the leading 1234 here, so the two have to
// change together.
constexpr sensor::RegisterValues SensorRegisters{1234, 3300, 12500, 725, 42, 10, 0, 750};

// Drift is off because a test compares a shown value exactly. The address and rate given here are
// what a search has to report.
sensor::PtySensorSettings sensorAt(int baud, std::uint8_t address) {
    sensor::PtySensorSettings settings;
    settings.slave.registers = SensorRegisters;
    settings.slave.drift = false;
    settings.slave.address = address;
    settings.slave.ownBaud = baud;
    return settings;
}

// A missing widget ends the run through qFatal instead of returning null, so callers use the
// result unchecked. The name is the Qt object name, looked up at any depth below `parent`.
template <typename Widget> Widget* child(QWidget* parent, const char* name) {
    auto* widget = parent->findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        qFatal("no %s", name);
    }
    return widget;
}

// The window on COM1, mapped to the sensor, as the operator finds it after start-up.
struct WindowOnSensor {
    // The lambda runs at once, while `port` is being initialised, so the map is complete before
    // the port and the window on it exist.
    explicit WindowOnSensor(const sensor::PtySensor& sensor)
        : port([&sensor] {
            PortMap ports;
            ports.setDevice(1, QString::fromStdString(sensor.slavePath()));
            return ports;
        }())
        , window(port) {
        window.load();
        window.shell().show();
    }

    // Opens the dialog and runs `inDialog` while it is open.
    void withDialog(const std::function<void(FinderDialog&)>& inDialog) {
        // findSensor() returns only when the dialog has closed, so the work is queued first and
        // runs from the dialog's own event loop. `ran` proves that it did.
        bool ran = false;
        QTimer::singleShot(0, &window.shell(), [&] {
            FinderDialog* dialog = window.finderDialog();
            if (dialog != nullptr) {
                // A failed QVERIFY inside `inDialog` returns from that function only. The failure
                // is recorded, and the dialog is still rejected below, so findSensor() can return.
                inDialog(*dialog);
                ran = true;
                dialog->reject();
            }
        });
        window.findSensor();
        QVERIFY(ran);
    }

    // Declared before `window`, which is constructed from it; members are destroyed in reverse
    // order, so the window goes first.
    ToolPort port;
    ToolWindow window;
};

// The start button is disabled while a search runs. It is enabled before the first search too, so
// this tells something only after a click on it.
bool searchEnded(FinderDialog& dialog) {
    return child<QPushButton>(&dialog, "startSearch")->isEnabled();
}

} // namespace

class FinderDialogTest : public QObject {
    Q_OBJECT

private slots:
    void findsASensorAndUseMakesOneClickRead();
    void aRateTheFormDoesNotOfferIsListedWithTheReasonAndCannotBeUsed();
    void theSearchsExchangesAreInTheTrafficWindow();
    void waitingRequestsAreCancelledOnlyWhenTheOperatorAgrees();
    void aCancelledSearchDoesNotShowAFullBar();

private:
    // Built with the test object, before any slot makes a window. One folder serves all the slots;
    // it is not emptied between them.
    gui_test::IsolatedSettings m_settings;
};

void FinderDialogTest::findsASensorAndUseMakesOneClickRead() {
    // 19200 is second in the default list 9600, 19200, 4800, 2400, so the search has to get past a
    // rate that stays silent.
    sensor::PtySensor sensor(sensorAt(19200, 17));
    WindowOnSensor on(sensor);
    ToolWindow& window = on.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window.shell()));

    bool used = false;
    // withDialog() is not used here because it rejects the dialog itself; in this test the click
    // on useFound has to close it and let findSensor() return.
    QTimer::singleShot(0, this, [&] {
        FinderDialog* dialog = window.finderDialog();
        QVERIFY(dialog != nullptr);
        dialog->findChild<QPushButton*>(QStringLiteral("startSearch"))->click();
        auto* found = dialog->findChild<QListWidget*>(QStringLiteral("foundSensors"));
        QTRY_VERIFY_WITH_TIMEOUT(found->count() > 0, SearchDeadlineMs);
        QVERIFY(found->item(0)->text().startsWith(QStringLiteral("found: COM1 ")));
        QVERIFY(found->item(0)->text().contains(QStringLiteral("baud=19200 address=17")));
        // The wait above ends at the first row, possibly with the search still going, so it is
        // cancelled before the row is used.
        dialog->findChild<QPushButton*>(QStringLiteral("cancelSearch"))->click();
        found->setCurrentRow(0);
        dialog->findChild<QPushButton*>(QStringLiteral("useFound"))->click();
        used = true;
    });
    window.findSensor();
    QVERIFY(used);

    QCOMPARE(window.window().control<QComboBox>("Combo2")->currentText(), QStringLiteral("19200"));
    QCOMPARE(gui_test::shownText(window.window().control<QWidget>("txtStationID")),
             QStringLiteral("17"));
    // Nothing in the test opens the port after the search; using the found sensor has to leave it
    // open for the single click that follows.
    QVERIFY(on.port.PortOpen());
    window.window().control<QPushButton>("comDoOnce")->click();
    QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownText(window.window().control<QWidget>("txtValue(0)")),
                              QStringLiteral("12.34"), SearchDeadlineMs);
}

// 使用 once left the form at 9600 with the port closed and the dot green.
void FinderDialogTest::aRateTheFormDoesNotOfferIsListedWithTheReasonAndCannotBeUsed() {
    sensor::PtySensor sensor(sensorAt(115200, 17));
    WindowOnSensor on(sensor);
    on.withDialog([](FinderDialog& dialog) {
        auto* bauds = child<QLineEdit>(&dialog, "searchBauds");
        QCOMPARE(bauds->text(), QStringLiteral("9600,19200,4800,2400"));
        // 115200 is not among the default rates, so it is typed in. 9600 stays in front as a rate
        // without an answer.
        bauds->setText(QStringLiteral("9600,115200"));
        child<QPushButton>(&dialog, "startSearch")->click();
        // Waits for the end and not for the first row, since the count checked next is to be the
        // final one.
        QTRY_VERIFY_WITH_TIMEOUT(searchEnded(dialog), SearchDeadlineMs);
        auto* found = child<QListWidget>(&dialog, "foundSensors");
        QCOMPARE(found->count(), 1);
        // The row is made current first, so that a disabled useFound button comes from the rate
        // and not from an empty selection.
        found->setCurrentRow(0);
        QVERIFY(found->item(0)->text().contains(QStringLiteral("baud=115200 address=17")));
        QVERIFY(found->item(0)->text().contains(QStringLiteral("窗体的波特率列表没有这个波特率")));
        QVERIFY(!child<QPushButton>(&dialog, "useFound")->isEnabled());
    });
    QCOMPARE(on.window.window().control<QComboBox>("Combo2")->currentText(),
             QStringLiteral("9600"));
    // Closed for the search, and open again as it was.
    QVERIFY(on.port.PortOpen());
}

void FinderDialogTest::theSearchsExchangesAreInTheTrafficWindow() {
    sensor::PtySensor sensor(sensorAt(19200, 17));
    WindowOnSensor on(sensor);
    // Rows are counted from here, so exchanges logged before the search do not matter.
    const int before = on.window.traffic().model().rowCount();
    on.withDialog([](FinderDialog& dialog) {
        child<QPushButton>(&dialog, "startSearch")->click();
        QTRY_VERIFY_WITH_TIMEOUT(searchEnded(dialog), SearchDeadlineMs);
    });
    // The count is exact: the default list has four rates, but only two rows come in, so 4800 and
    // 2400 are not tried once 19200 has answered.
    TrafficModel& traffic = on.window.traffic().model();
    // The probe at 9600 that nobody answered and the one at 19200 that the sensor answered.
    QCOMPARE(traffic.rowCount(), before + 2);
    for (const int row : {before, before + 1}) {
        QVERIFY(traffic.exchangeAt(row).search);
        QCOMPARE(traffic.data(traffic.index(row, TrafficModel::Kind), Qt::DisplayRole).toString(),
                 QStringLiteral("查找 · 读地址"));
    }
    QCOMPARE(traffic.exchangeAt(before + 1).outcome, Outcome::Answered);
}

void FinderDialogTest::waitingRequestsAreCancelledOnlyWhenTheOperatorAgrees() {
    // Rate 9600 and address 1 are what the form starts with, so the silence comes from noReply
    // alone and not from wrong settings.
    auto settings = sensorAt(9600, 1);
    settings.slave.faults.noReply = true; // asleep
    sensor::PtySensor sensor(settings);
    WindowOnSensor on(sensor);
    // With this on, the unanswered single read stays in the wake queue, which gives the search
    // something to ask about.
    on.window.setWakeWait(true);
    on.window.window().control<QPushButton>("comDoOnce")->click();
    QTRY_COMPARE_WITH_TIMEOUT(on.window.wakeQueue().waiting().size(), std::size_t{1},
                              SearchDeadlineMs);

    on.withDialog([&on](FinderDialog& dialog) {
        auto* start = child<QPushButton>(&dialog, "startSearch");
        {
            // Answers the question with No. It must exist before the click, which returns only
            // after the box is closed; the inner scope ends it before the second closer is made.
            gui_test::BoxCloser keep({}, QMessageBox::No);
            start->click();
            QVERIFY(keep.seen.has_value());
            QVERIFY(keep.seen->text.contains(QStringLiteral("COM1")));
        }
        QCOMPARE(on.window.wakeQueue().waiting().size(), std::size_t{1});
        QVERIFY(on.port.PortOpen());
        // Still enabled after No: no search was started, and the operator can try again.
        QVERIFY(start->isEnabled());
        {
            gui_test::BoxCloser cancel({}, QMessageBox::Yes);
            start->click();
            QVERIFY(cancel.seen.has_value());
        }
        QVERIFY(on.window.wakeQueue().waiting().empty());
        // Checked straight after the click, with no wait: the search has already taken the port
        // from the form.
        QVERIFY(!on.port.PortOpen());
        // One sweep by default: a dead port is not tried again for minutes.
        QVERIFY(!child<QCheckBox>(&dialog, "searchSleeping")->isChecked());
        // The short limit is the check itself: a search that went on sweeping for a sleeping
        // sensor would overrun it.
        QTRY_VERIFY_WITH_TIMEOUT(searchEnded(dialog), OneSweepMs);
        auto* bar = dialog.findChild<QProgressBar*>();
        // A search that ran to its end fills the bar even though it found nothing.
        QCOMPARE(bar->value(), bar->maximum());
    });
    QVERIFY(on.port.PortOpen());
}

void FinderDialogTest::aCancelledSearchDoesNotShowAFullBar() {
    sensor::PtySensor sensor(sensorAt(9600, 17));
    WindowOnSensor on(sensor);
    on.withDialog([](FinderDialog& dialog) {
        // Keeps work ahead of the search after its first find, so that the cancel comes early,
        // with the bar below half.
        child<QCheckBox>(&dialog, "searchStations")->setChecked(true);
        child<QPushButton>(&dialog, "startSearch")->click();
        auto* found = child<QListWidget>(&dialog, "foundSensors");
        QTRY_VERIFY_WITH_TIMEOUT(found->count() > 0, SearchDeadlineMs);
        child<QPushButton>(&dialog, "cancelSearch")->click();
        // No QTRY here: the search has to be over by the time the click on cancelSearch returns.
        QVERIFY(searchEnded(dialog));
        auto* bar = dialog.findChild<QProgressBar*>();
        QVERIFY2(bar->value() < bar->maximum() / 2, qPrintable(QString::number(bar->value())));
    });
}

} // namespace kv7000

// Creates the QApplication, then the test object with its settings folder, and runs the private
// slots in their order of declaration. The moc include is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(kv7000::FinderDialogTest)
#include "finder_dialog_test.moc"
