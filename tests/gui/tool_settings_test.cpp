// What the operator chooses around the form lasts into the next window: the reply timeout's
// margin, how requests wait for a sleeping sensor, the traffic window's filters, the data log's
// file and the language. The form itself
// starts as it always does. The settings live in a folder of the test's own.

#include "box_closer.h"
#include "isolated_settings.h"
#include "qt/port_map.h"
#include "qt/settings_dialog.h"
#include "qt/system_serial_port.h"
#include "qt/tool_settings.h"
#include "qt/tool_window.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;

const QString MissingDevice = QStringLiteral("/nonexistent/kv7000-test-port");

std::unique_ptr<ToolWindow> openWindow(SystemSerialPort& port) {
    auto window = std::make_unique<ToolWindow>(port);
    window->load();
    return window;
}

// Fills the settings dialog the window opens, as the operator would, and presses OK.
class SettingsAnswer : public QObject {
public:
    SettingsAnswer(int marginMs, int probeMs, int expirySeconds) {
        connect(&m_poll, &QTimer::timeout, this, [=, this] {
            auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr) {
                m_poll.stop();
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
    QTimer m_poll;
};

} // namespace

class ToolSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choicesAroundTheFormLastIntoTheNextWindow();
    void choicesFromTheLastRunAreTakenUp();
    void storedValuesThatCannotBeUsedArePassedOver();
    void aDataLogThatCannotBeWrittenIsToldAndNotKept();

private:
    QAction* action(ToolWindow& window, const char* name) const {
        return window.shell().findChild<QAction*>(QString::fromLatin1(name));
    }
    QCheckBox* shown(ToolWindow& window, const char* outcome) const {
        return window.traffic().findChild<QCheckBox*>(QStringLiteral("show_") +
                                                      QString::fromLatin1(outcome));
    }

    gui_test::IsolatedSettings m_settings;
    QTemporaryDir m_folder;
    std::unique_ptr<SystemSerialPort> m_port;
};

void ToolSettingsTest::init() {
    QSettings().clear();
    PortMap ports;
    ports.setDevice(1, MissingDevice);
    m_port = makeSystemSerialPort(ports);
}

void ToolSettingsTest::cleanup() {
    m_port.reset();
}

void ToolSettingsTest::choicesAroundTheFormLastIntoTheNextWindow() {
    const QString csv = m_folder.filePath(QStringLiteral("values.csv"));
    {
        auto window = openWindow(*m_port);
        {
            SettingsAnswer answer(750, 2000, 90);
            action(*window, "settings")->trigger();
        }
        QCOMPARE(window->tool().monitor.turnaroundMargin(), 750ms);
        QCOMPARE(window->wakeQueue().probeInterval(), 2000ms);
        QCOMPARE(window->wakeQueue().expiry(), 90s);
        action(*window, "wakeWait")->trigger();
        QVERIFY(window->wakeQueue().enabled());
        shown(*window, "noise")->setChecked(false);
        QVERIFY(window->logValuesTo(csv));
        QVERIFY(action(*window, "logValues")->isChecked());
        {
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
    QCOMPARE(kept.hiddenOutcomes(), std::set<Outcome>{Outcome::Noise});
    QCOMPARE(kept.valueLogPath(), csv);
    QCOMPARE(kept.language(), std::optional(Language::English));
}

void ToolSettingsTest::choicesFromTheLastRunAreTakenUp() {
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
    QVERIFY(shown(*window, "answered")->isChecked());
    QCOMPARE(window->traffic().hiddenOutcomes(),
             (std::set<Outcome>{Outcome::Upload, Outcome::BadCrc}));
    // The file is only proposed the next time; nothing is logged until the operator asks.
    QVERIFY(!action(*window, "logValues")->isChecked());
    QCOMPARE(window->values().csv(), nullptr);
    // The form starts as it always does.
    QCOMPARE(window->tool().window.txtStationID.text, std::string("1"));
    QCOMPARE(window->tool().window.Combo1.text(), std::string("COM1"));
}

void ToolSettingsTest::storedValuesThatCannotBeUsedArePassedOver() {
    QSettings stored;
    stored.setValue(QStringLiteral("monitor/turnaroundMarginMs"), 5);
    stored.setValue(QStringLiteral("wake/probeIntervalMs"), QStringLiteral("often"));
    stored.setValue(QStringLiteral("wake/expirySeconds"), 0);
    stored.setValue(QStringLiteral("traffic/hiddenOutcomes"), QStringList{QStringLiteral("loud")});
    stored.setValue(QStringLiteral("window/language"), QStringLiteral("fr"));
    stored.sync();
    auto window = openWindow(*m_port);
    QCOMPARE(window->tool().monitor.turnaroundMargin(), DefaultTurnaroundMargin);
    QCOMPARE(window->wakeQueue().probeInterval(), WakeQueue::DefaultProbeInterval);
    QCOMPARE(window->wakeQueue().expiry(), WakeQueue::DefaultExpiry);
    QVERIFY(!window->wakeQueue().enabled());
    QVERIFY(window->traffic().hiddenOutcomes().empty());
    QCOMPARE(ToolSettings().language(), std::nullopt);
}

void ToolSettingsTest::aDataLogThatCannotBeWrittenIsToldAndNotKept() {
    auto window = openWindow(*m_port);
    window->shell().show();
    gui_test::BoxCloser closer;
    QVERIFY(!window->logValuesTo(m_folder.path()));
    QVERIFY(closer.seen.has_value());
    QVERIFY(closer.seen->text.contains(m_folder.path()));
    QCOMPARE(closer.seen->icon, QMessageBox::Warning);
    QVERIFY(!action(*window, "logValues")->isChecked());
    QCOMPARE(window->values().csv(), nullptr);
    QVERIFY(ToolSettings().valueLogPath().isEmpty());
}

} // namespace kv7000

QTEST_MAIN(kv7000::ToolSettingsTest)
#include "tool_settings_test.moc"
