// 工具 → 查找传感器 in the window offscreen: a sensor at 19200 baud and address 17 is found, and
// "使用" makes the form read it with one click.
#include "box_closer.h"
#include "isolated_settings.h"
#include "qt/finder_dialog.h"
#include "qt/port_map.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "sensor/pty_sensor.h"
#include "window_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace kv7000 {
namespace {

constexpr int SearchDeadlineMs = 10000;
constexpr sensor::RegisterValues SensorRegisters{1234, 3300, 12500, 725, 42, 10, 0, 750};

} // namespace

class FinderDialogTest : public QObject {
    Q_OBJECT

private slots:
    void findsASensorAndUseMakesOneClickRead();

private:
    gui_test::IsolatedSettings m_settings;
};

void FinderDialogTest::findsASensorAndUseMakesOneClickRead() {
    sensor::PtySensorSettings settings;
    settings.slave.registers = SensorRegisters;
    settings.slave.drift = false;
    settings.slave.address = 17;
    settings.slave.ownBaud = 19200;
    sensor::PtySensor sensor(settings);
    PortMap ports;
    ports.setDevice(1, QString::fromStdString(sensor.slavePath()));
    ToolPort port(ports);
    ToolWindow window(port);
    window.load();
    window.shell().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.shell()));

    bool used = false;
    QTimer::singleShot(0, this, [&] {
        FinderDialog* dialog = window.finderDialog();
        QVERIFY(dialog != nullptr);
        dialog->findChild<QPushButton*>(QStringLiteral("startSearch"))->click();
        auto* found = dialog->findChild<QListWidget*>(QStringLiteral("foundSensors"));
        QTRY_VERIFY_WITH_TIMEOUT(found->count() > 0, SearchDeadlineMs);
        QVERIFY(found->item(0)->text().startsWith(QStringLiteral("found: COM1 ")));
        QVERIFY(found->item(0)->text().contains(QStringLiteral("baud=19200 address=17")));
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
    QVERIFY(port.PortOpen());
    window.window().control<QPushButton>("comDoOnce")->click();
    QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownText(window.window().control<QWidget>("txtValue(0)")),
                              QStringLiteral("12.34"), SearchDeadlineMs);
}

} // namespace kv7000

QTEST_MAIN(kv7000::FinderDialogTest)
#include "finder_dialog_test.moc"
