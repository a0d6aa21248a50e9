// The main window reading a virtual sensor on a pty, clicked as the operator clicks it.

#include "box_closer.h"
#include "form/message_outlet.h"
#include "isolated_settings.h"
#include "qt/port_map.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "sensor/pty_sensor.h"
#include "window_texts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <array>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace kv7000 {
namespace {

// Upper limit for the QTRY waits. They return as soon as their condition holds, so a large value
// costs time in a failing run and not in a passing one.
constexpr int ReplyDeadlineMs = 5000;
// The read of seven registers from station 1, before its CRC.
constexpr std::array<std::uint8_t, 6> ReadRequestStart{0x01, 0x03, 0x00, 0x00, 0x00, 0x07};
// The six bytes of ReadRequestStart plus the two CRC bytes.
constexpr std::size_t FrameBytes = 8;

// 12.34 %, 3.300 V, 1.25, 7.25, 42; the rest as a sensor starts.
constexpr sensor::RegisterValues SensorRegisters{1234, 3300, 12500, 725, 42, 10, 0, 750};

// The speed the line of the pty is set to, read from its termios.
speed_t lineSpeed(const std::string& device) {
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process, and
    // O_NONBLOCK keeps the open from waiting for a carrier.
    const int descriptor = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // B0 stands for failure here and after a failed tcgetattr. It equals neither B9600 nor B19200,
    // so a failure shows up as a mismatch in the caller's QCOMPARE.
    if (descriptor < 0) {
        return B0;
    }
    termios settings{};
    const bool read = ::tcgetattr(descriptor, &settings) == 0;
    ::close(descriptor);
    return read ? cfgetospeed(&settings) : B0;
}

} // namespace

// QtTest calls init before and cleanup after each test slot, so sensor, port and window are new
// for every test. The settings object is made once with the class and is shared by all of them.
class MainWindowSensorTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readOnceShowsTheDecodedValuesAndTheGreenDot();
    void badFieldShowsItsMessageAndSendsNothing();
    void choosing19200ReopensThePortAtThatRate();
    void cyclicReadingPollsOnTheTimerUntilStopped();
    void statusBarAndTrafficWindowShowEachExchange();
    void aLineThatHangsUpShowsThePortClosedAndWhy();
    void aTickRefusedByACheckStopsThePollingSoItsBoxComesOnce();
    void quittingAsksWhileRequestsWait();

private:
    template <typename Widget = QWidget> Widget* widget(const char* control) const {
        return m_window->window().control<Widget>(control);
    }
    QString shown(const char* control) const { return gui_test::shownText(widget(control)); }
    void click(const char* button) {
        QTest::mouseClick(widget<QPushButton>(button), Qt::LeftButton);
    }
    void expectValuesShown();

    std::vector<std::uint8_t> received() const {
        // Returns a copy taken under the lock, so the caller can examine the bytes while the
        // sensor's thread goes on appending.
        const std::lock_guard lock(m_receivedMutex);
        return m_received;
    }

    mutable std::mutex m_receivedMutex; // the sensor's thread adds, the test reads
    std::vector<std::uint8_t> m_received;
    std::unique_ptr<sensor::PtySensor> m_sensor;
    gui_test::IsolatedSettings m_settings;
    std::unique_ptr<ToolPort> m_port;
    std::unique_ptr<ToolWindow> m_window;
};

void MainWindowSensorTest::init() {
    // No lock is needed: cleanup has destroyed the previous sensor and the next one does not exist
    // yet.
    m_received.clear();
    sensor::PtySensorSettings settings;
    settings.slave.registers = SensorRegisters;
    // The tests compare against fixed texts such as 12.34, so the registers have to keep their
    // starting values.
    settings.slave.drift = false;
    // Runs on the sensor's thread and captures this, so the sensor has to be gone before the mutex
    // and the byte list are.
    settings.trace = [this](sensor::Direction direction, std::span<const std::uint8_t> bytes) {
        if (direction == sensor::Direction::Received) {
            const std::lock_guard lock(m_receivedMutex);
            m_received.insert(m_received.end(), bytes.begin(), bytes.end());
        }
    };
    m_sensor = std::make_unique<sensor::PtySensor>(std::move(settings));
    PortMap ports;
    // Port 1 leads to the pty, which is why the status bar test expects COM1 in front of a /dev/
    // path.
    ports.setDevice(1, QString::fromStdString(m_sensor->slavePath()));
    m_port = std::make_unique<ToolPort>(ports);
    m_window = std::make_unique<ToolWindow>(*m_port);
    m_window->load();
    m_window->shell().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->shell()));
    // The port is already open when a test body starts; no test opens it itself.
    QVERIFY(m_port->PortOpen());
}

// A request waiting for a sleeping sensor is not dropped without a word when the window closes.
void MainWindowSensorTest::quittingAsksWhileRequestsWait() {
    m_window->setWakeWait(true);
    auto* station = widget<QLineEdit>("txtStationID");
    station->clear();
    QTest::keyClicks(station, QStringLiteral("9")); // no sensor answers station 9
    click("comDoOnce");
    // Checked straight after the click, with no wait: the request is put in the queue while the
    // click is handled.
    QCOMPARE(m_window->wakeQueue().waiting().size(), std::size_t{1});

    // The closer has to exist before close() is called, because the question box holds up that
    // call until it is answered.
    gui_test::BoxCloser keepOpen({}, QMessageBox::No);
    // close() returns false when the window refuses the close event, here because the answer was
    // No.
    QVERIFY(!m_window->shell().close());
    QVERIFY(keepOpen.seen);
    QCOMPARE(keepOpen.seen->buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(m_window->shell().isVisible());
    QCOMPARE(m_window->wakeQueue().waiting().size(), std::size_t{1});

    gui_test::BoxCloser quit({}, QMessageBox::Yes);
    QVERIFY(m_window->shell().close());
    QVERIFY(m_window->wakeQueue().waiting().empty());
}

// Users go before what they use: the window was built on a reference to the port, and the port has
// the sensor's pty open. With the sensor destroyed first, the port would see a hang-up while the
// window is still watching it.
void MainWindowSensorTest::cleanup() {
    m_window.reset();
    m_port.reset();
    m_sensor.reset();
}

void MainWindowSensorTest::expectValuesShown() {
    // Only the first value is waited for; the others come from the same reply and are compared at
    // once. The registers carry different scales: 1234 becomes 12.34 (hundredths), 3300 becomes
    // 3.30 (thousandths, two places shown) and 12500 becomes 1.2500 (ten-thousandths).
    QTRY_COMPARE_WITH_TIMEOUT(shown("txtValue(0)"), QStringLiteral("12.34"), ReplyDeadlineMs);
    QCOMPARE(shown("txtValue(1)"), QStringLiteral("3.30"));
    QCOMPARE(shown("txtValue(2)"), QStringLiteral("1.2500"));
    QCOMPARE(shown("txtValue(3)"), QStringLiteral("7.25"));
    QCOMPARE(shown("txtValue(4)"), QStringLiteral("42"));
    // childAt returns the visible child on top at that point, so this checks which dot the
    // operator really sees.
    QCOMPARE(widget("Picture2")->childAt(QPoint(24 + 7, 8)), widget("imgConnected"));
}

void MainWindowSensorTest::statusBarAndTrafficWindowShowEachExchange() {
    const QLabel* port = m_window->shell().portStatus();
    QVERIFY(port->text().startsWith(QStringLiteral("COM1 → /dev/")));
    QVERIFY(port->text().endsWith(QStringLiteral(" · 9600 8N1")));
    TrafficWindow& traffic = m_window->traffic();
    m_window->shell().findChild<QAction*>(QStringLiteral("showTraffic"))->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&traffic));

    click("comDoOnce");
    expectValuesShown();
    // 19 bytes: station, function and byte count, then 14 data bytes for seven registers, then two
    // CRC bytes.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_window->shell().exchangeStatus()->text().startsWith(QStringLiteral("回复 19 字节 · ")),
        ReplyDeadlineMs);
    QVERIFY(m_window->shell().exchangeStatus()->toolTip().startsWith(
        QStringLiteral("requests=1 answered=1 ")));
    // This is the model behind the view, with filter and pause applied; traffic.model() further
    // down holds the full record. The two row counts differ while the window is paused.
    QAbstractItemModel* shownRows = traffic.view()->model();
    QCOMPARE(shownRows->rowCount(), 1);
    QCOMPARE(shownRows->index(0, TrafficModel::Request).data().toString(),
             QStringLiteral("01 03 00 00 00 07 04 08"));
    QVERIFY(shownRows->index(0, TrafficModel::Meaning)
                .data()
                .toString()
                .startsWith(QStringLiteral("读 站1 寄存器0 起 7 个 → 水分 12.34 %")));

    // Hidden outcomes leave the view, not the records; a paused window shows nothing new, but
    // keeps every exchange and shows it once it goes on.
    traffic.findChild<QCheckBox*>(QStringLiteral("show_answered"))->setChecked(false);
    QCOMPARE(shownRows->rowCount(), 0);
    traffic.findChild<QCheckBox*>(QStringLiteral("show_answered"))->setChecked(true);
    auto* pause = traffic.findChild<QCheckBox*>(QStringLiteral("pauseTraffic"));
    pause->setChecked(true);
    click("comDoOnce");
    // The second answer is awaited on the monitor's counter, since the paused view gives no sign
    // of it.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->tool().monitor.counters().answered, 2U, ReplyDeadlineMs);
    QCOMPARE(shownRows->rowCount(), 1);
    QCOMPARE(traffic.model().rowCount(), 2);
    pause->setChecked(false);
    QCOMPARE(shownRows->rowCount(), 2);
}

void MainWindowSensorTest::aLineThatHangsUpShowsThePortClosedAndWhy() {
    m_sensor->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!m_port->PortOpen(), ReplyDeadlineMs);
    const QString port = m_window->shell().portStatus()->text();
    QVERIFY2(port.endsWith(QStringLiteral(" · 未打开 (线路已挂断)")), qPrintable(port));
    QCOMPARE(m_window->tool().state.RecvCount, 1);
    // The hang-up alone leaves the dot as it was; it changes after the next attempt to read, which
    // also brings up a box.
    QCOMPARE(widget("Picture2")->childAt(QPoint(24 + 7, 8)), widget("imgConnected"));
    {
        gui_test::BoxCloser closer;
        click("comDoOnce");
        QVERIFY(closer.seen.has_value());
    }
    QCOMPARE(widget("Picture2")->childAt(QPoint(24 + 7, 8)), widget("imgNotConnected"));
}

void MainWindowSensorTest::readOnceShowsTheDecodedValuesAndTheGreenDot() {
    click("comDoOnce");
    // Checked before any wait, so the dot is caught between the sending of the request and the
    // handling of its reply.
    QCOMPARE(widget("Picture2")->childAt(QPoint(24 + 7, 8)), widget("ImgYellow"));
    QVERIFY(shown("txtCommand").startsWith(QStringLiteral("01 03 00 00 00 07")));
    expectValuesShown();
    QCOMPARE(shown("lblCounter"), QStringLiteral("1"));
    // This label reads 1 after a good exchange too, so it is not a plain count of failures.
    QCOMPARE(shown("lblErrCounter"), QStringLiteral("1"));
    // 0E is the byte count, 14 for seven registers; 04 D2 is 1234 and 0C E4 is 3300, the first two
    // registers, high byte first.
    QVERIFY(shown("txtState").startsWith(QStringLiteral(" 01 03 0E 04 D2 0C E4")));
}

void MainWindowSensorTest::badFieldShowsItsMessageAndSendsNothing() {
    auto* function = widget<QLineEdit>("txtFunID");
    // Selecting first makes the typed text replace the old content instead of adding to it.
    function->selectAll();
    QTest::keyClicks(function, QStringLiteral("x3"));
    {
        gui_test::BoxCloser closer;
        click("comDoOnce");
        QVERIFY(closer.seen.has_value());
        QCOMPARE(closer.seen->text, QStringLiteral("你输入的功能码格式有误!"));
        QCOMPARE(closer.seen->title,
                 QString::fromUtf8(ApplicationTitle.data(),
                                   static_cast<qsizetype>(ApplicationTitle.size())));
        QCOMPARE(closer.seen->icon, QMessageBox::NoIcon);
        QCOMPARE(closer.seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCOMPARE(shown("lblCounter"), QStringLiteral("0"));

    // A good read after it: had the refused one sent anything, the sensor would have got that
    // first. All it got is one read request (with at most a trailing zero).
    function->selectAll();
    QTest::keyClicks(function, QStringLiteral("3"));
    click("comDoOnce");
    expectValuesShown();
    const auto bytes = received();
    // The size check also guards the next line, where std::equal reads six bytes from the start of
    // this list.
    QVERIFY(bytes.size() == FrameBytes || (bytes.size() == FrameBytes + 1 && bytes.back() == 0));
    QVERIFY(std::equal(ReadRequestStart.begin(), ReadRequestStart.end(), bytes.begin()));
}

void MainWindowSensorTest::choosing19200ReopensThePortAtThatRate() {
    // The speed belongs to the terminal and not to one descriptor, so a second open of the same
    // path sees what the port has set. Checking 9600 first shows that the later 19200 comes from
    // the choice.
    QCOMPARE(lineSpeed(m_sensor->slavePath()), speed_t{B9600});
    auto* rates = widget<QComboBox>("Combo2");
    rates->setFocus();
    QTest::keyClick(rates, Qt::Key_Down);
    QCOMPARE(rates->currentText(), QStringLiteral("19200"));
    QCOMPARE(m_window->tool().state.CommRate, 19200);
    QVERIFY(m_port->PortOpen());
    QCOMPARE(lineSpeed(m_sensor->slavePath()), speed_t{B19200});
    click("comDoOnce");
    expectValuesShown();
}

void MainWindowSensorTest::cyclicReadingPollsOnTheTimerUntilStopped() {
    auto* interval = widget<QLineEdit>("txtTimerSet");
    interval->selectAll();
    QTest::keyClicks(interval, QStringLiteral("100"));
    click("cmdOneM");
    expectValuesShown();
    // One click on comDoOnce brings the counter to 1, so 3 can be reached here only by the timer.
    QTRY_VERIFY_WITH_TIMEOUT(shown("lblCounter").toInt() >= 3, ReplyDeadlineMs);
    click("cmdStopOnce");
    QVERIFY(!m_window->tool().window.Timer2.enabled);
}

void MainWindowSensorTest::aTickRefusedByACheckStopsThePollingSoItsBoxComesOnce() {
    auto* interval = widget<QLineEdit>("txtTimerSet");
    interval->selectAll();
    QTest::keyClicks(interval, QStringLiteral("50"));
    click("cmdOneM");
    QTRY_COMPARE_WITH_TIMEOUT(shown("txtValue(0)"), QStringLiteral("12.34"), ReplyDeadlineMs);
    {
        // This box comes from a timer tick, not from a click, so the closer is in place before the
        // bad count is typed. The wait below runs the event loop in which the tick fires.
        gui_test::BoxCloser closer;
        auto* count = widget<QLineEdit>("txtDataLength");
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("15"));
        QTRY_VERIFY_WITH_TIMEOUT(closer.seen.has_value(), ReplyDeadlineMs);
        QCOMPARE(closer.seen->text, QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!"));
    }
    QVERIFY(!m_window->tool().window.Timer2.enabled);
    // Ten intervals later no box has come back.
    gui_test::BoxCloser later;
    QTest::qWait(500);
    QVERIFY(!later.seen.has_value());
}

} // namespace kv7000

// Creates the QApplication the widgets need and runs the test slots in the order they are
// declared.
QTEST_MAIN(kv7000::MainWindowSensorTest)
#include "main_window_sensor_test.moc"
