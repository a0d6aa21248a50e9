// The look of the main window: where its controls sit, what they say, their colours and fonts,
// and that the binder shows the model and takes the operator's edits. No device is opened: COM1
// stands for a device that does not exist.

#include "box_closer.h"
#include "isolated_settings.h"
#include "qt/port_map.h"
#include "qt/shell_window.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "window_texts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <functional>
#include <memory>

namespace kv7000 {
namespace {

// Opening this path fails, which the failed-opening test needs; the port list test looks for the
// same text in the tool tips.
const QString MissingDevice = QStringLiteral("/nonexistent/kv7000-test-port");
const QColor Red(255, 0, 0);
const QColor BlackText(0, 0, 0);
// Compared exactly with drawn pixels, so a slight change of shade in the form's background fails
// the test.
const QColor WindowGrey(224, 224, 224);
const QString IndicatorTip = QStringLiteral("数据采集通讯状态指示");

// The offscreen platform on Windows has no fonts and draws every glyph as a square box, so what
// depends on the widths of real glyphs can only be checked where there are fonts.
bool platformHasFonts() {
    // A function and not a constant of the namespace, because the font database can be asked only
    // once the application object exists.
    return !QFontDatabase::families().isEmpty();
}
constexpr const char* NoFonts = "the platform has no fonts: every glyph is a square box";

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // Counting starts here, so paints handled before the counter was made are left out. Qt drops
    // the filter when this object is destroyed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        // False passes the event on, so the widget still paints itself; true would swallow it and
        // change what the test looks at.
        return false;
    }
};

using StatusChange = std::function<void(ShellWindow&)>;

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so every
// row starts with a freshly loaded window and no edit carries over.
class MainWindowLookTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsSitWhereTheWindowPutsThem_data();
    void controlsSitWhereTheWindowPutsThem();
    void windowIsFixedTitledAndGrey();
    void coloursAndFontsOfLabelsAndButtons();
    void textsFitTheirControlsInThePlatformsFont_data();
    void textsFitTheirControlsInThePlatformsFont();
    void aWholeRequestStaysOnTheSentBoxsOneLine();
    void longStatusTextsAreShortenedAndTheWindowKeepsItsSize();
    void statusBarOnTheScreenIsAsIfDrawnWhole_data();
    void statusBarOnTheScreenIsAsIfDrawnWhole();
    void hiddenRowAndDisplayOnlyListsStayAsTheyAre();
    void indicatorShowsOnlyTheImageRaisedLast();
    void indicatorImagesLieInTheOrderOfTheModel();
    void portListTellsWhichDeviceEachEntryIs();
    void failedOpeningWarnsOverTheRedMark();
    void operatorEditsGoIntoTheModelWithoutAHandler();

private:
    // Looks a control up by its name in the form, indexed names such as "txtValue(7)" included, as
    // a plain QWidget whatever its type.
    QWidget* widget(const char* control) const {
        return m_window->window().control<QWidget>(control);
    }
    // The images start at x 24 in Picture2 and are 15 or 16 pixels wide and 16 high, so the point
    // (31, 8) lies near the middle of them. childAt() gives the uppermost visible child there.
    QWidget* imageOnTop() const { return widget("Picture2")->childAt(QPoint(24 + 7, 8)); }

    gui_test::IsolatedSettings m_settings;
    std::unique_ptr<ToolPort> m_port;
    // Holds a reference to the port, so it is declared after it and released before it.
    std::unique_ptr<ToolWindow> m_window;
};

void MainWindowLookTest::init() {
    PortMap ports;
    // Only COM1 gets a device; the other entries stay without one, which the port list test relies
    // on for COM5.
    ports.setDevice(1, MissingDevice);
    m_port = std::make_unique<ToolPort>(ports);
    m_window = std::make_unique<ToolWindow>(*m_port);
    // Fills in the start-up values, such as station "1" and register count "7", that the table of
    // controls expects.
    m_window->load();
    m_window->shell().show();
    // Tests that grab the screen or ask what is visible need the window exposed. A failure here
    // keeps the test function from running.
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->shell()));
}

void MainWindowLookTest::cleanup() {
    // The window goes first because it was built on the port and must not outlive it.
    m_window.reset();
    m_port.reset();
}

void MainWindowLookTest::controlsSitWhereTheWindowPutsThem_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("text");

    // The control's name is both the row's tag and its first column, so a failing row names its
    // control. Boxes are relative to the container, not to the window.
    const auto row = [](const char* control, const char* container, QRect box, const char* text) {
        QTest::newRow(control) << QString::fromUtf8(control) << QString::fromUtf8(container) << box
                               << QString::fromUtf8(text);
    };
    // Frames, in the window.
    row("Frame5", "frmMain", {8, 8, 161, 441}, "串口设置");
    row("Frame10", "frmMain", {176, 8, 425, 49}, "MODBUS设置");
    row("Frame12", "frmMain", {176, 64, 425, 81}, "设备地址修改操作");
    row("Frame3", "frmMain", {176, 152, 425, 297}, "数据及参数查询");
    // Serial port settings; the lists as start-up leaves them.
    row("Label3", "Frame5", {24, 16, 73, 17}, "串口号");
    row("Combo1", "Frame5", {72, 16, 57, 20}, "COM1");
    row("Combo2", "Frame5", {72, 40, 57, 20}, "9600");
    row("Label5(0)", "Frame5", {24, 64, 41, 17}, "校验位");
    row("Combo3", "Frame5", {72, 64, 57, 20}, "无校验");
    row("Combo5", "Frame5", {72, 112, 57, 20}, "1");
    // The container of the indicator images: their boxes below count from its corner, so x 24
    // there is x 64 in Frame5.
    row("Picture2", "Frame5", {40, 144, 60, 17}, "");
    row("imgConnected", "Picture2", {24, 0, 16, 16}, "");
    // One pixel narrower than imgConnected, so the two boxes differ on purpose of the table and
    // are compared each with its own width.
    row("imgNotConnected", "Picture2", {24, 0, 15, 16}, "");
    row("cmdCom", "Frame5", {8, 168, 65, 25}, "打开串口");
    row("Command1", "Frame5", {88, 168, 65, 25}, "关闭串口");
    row("txtState", "Frame5", {8, 272, 145, 65}, "");
    row("Label1(1)", "Frame5", {8, 344, 129, 17}, "成功接收/循环 计数");
    row("lblErrCounter", "Frame5", {8, 368, 65, 17}, "0");
    row("Line1(0)", "Frame5", {72, 368, 9, 17}, "");
    row("lblCounter", "Frame5", {88, 368, 65, 17}, "0");
    row("Label1(3)", "Frame5", {8, 408, 137, 17}, "KV7000 KV7030R");
    // Modbus fields; start-up sets the station address and the register count.
    row("Label8(0)", "Frame10", {8, 24, 57, 17}, "设备地址");
    row("txtStationID", "Frame10", {56, 24, 33, 18}, "1");
    row("Label8(3)", "Frame10", {104, 24, 57, 17}, "功 能 码");
    row("txtFunID", "Frame10", {152, 24, 33, 18}, "3");
    row("Label8(1)", "Frame10", {192, 24, 57, 17}, "超始地址");
    row("txtDataLength", "Frame10", {336, 24, 33, 18}, "7");
    // Address commands.
    // Eight pixels left of where the blanks put 修改为 under the new address field.
    row("Label2(7)", "Frame12", {8, 26, 121, 17}, "将地址      修改为  ");
    // Lies over the label above: the label covers x 8 to 128 and this field 56 to 84, in the gap
    // that the blanks in the label's text leave.
    row("txtSetID(0)", "Frame12", {56, 24, 29, 18}, "1");
    row("txtSetID(1)", "Frame12", {128, 24, 37, 18}, "1");
    row("cmdChangeID", "Frame12", {184, 16, 81, 25}, "执行");
    row("cmdReadAdd", "Frame12", {304, 16, 81, 25}, "读地址");
    row("Label2(13)", "Frame12", {16, 56, 393, 17},
        "PX61及PX84系列通过产品内部拔码开关修改地址，软件修改仅限PX52系列");
    // Data and parameters.
    row("lblDanWei(2)", "Frame3", {16, 24, 93, 20}, "水分值");
    row("txtValue(0)", "Frame3", {112, 24, 67, 18}, "0");
    row("lblDanWei(5)", "Frame3", {16, 96, 93, 20}, "水分偏移量");
    row("txtValue(3)", "Frame3", {112, 96, 67, 18}, "0");
    row("cmdSet(1)", "Frame3", {184, 96, 57, 18}, "设置");
    row("lblDanWei(12)", "Frame3", {16, 144, 93, 20}, "醒来时间");
    row("cmdSet(4)", "Frame3", {184, 168, 57, 18}, "设置");
    row("Command2", "Frame3", {240, 16, 160, 40}, "主动上传模式");
    // Lines carry no text and are checked by their box alone, here a single pixel high.
    row("Line2", "Frame3", {8, 232, 401, 1}, "");
    row("Label8(4)", "Frame3", {16, 256, 81, 17}, "定时时长(ms)");
    row("txtTimerSet", "Frame3", {104, 256, 41, 18}, "1000");
    row("comDoOnce", "Frame3", {192, 248, 65, 25}, "单次");
    row("cmdOneM", "Frame3", {268, 248, 65, 25}, "循环");
    row("cmdStopOnce", "Frame3", {344, 248, 57, 25}, "停止");
}

void MainWindowLookTest::controlsSitWhereTheWindowPutsThem() {
    QFETCH(QString, control);
    QFETCH(QString, container);
    QFETCH(QRect, box);
    QFETCH(QString, text);

    // The temporary byte array lives until the end of this statement, long enough for the lookup.
    const QWidget* shown = widget(control.toUtf8().constData());
    QVERIFY2(shown != nullptr, qPrintable(control));
    // The parent is checked as well because geometry() is relative to it: the same box in another
    // frame would be another place on the screen.
    QCOMPARE(shown->parentWidget()->objectName(), container);
    QCOMPARE(shown->geometry(), box);
    QCOMPARE(gui_test::shownText(shown), text);
}

void MainWindowLookTest::windowIsFixedTitledAndGrey() {
    // The form keeps its size inside the window, which adds a menu bar above and a status bar
    // below and is as fixed as the form.
    const MainWindow& form = m_window->window();
    const ShellWindow& window = m_window->shell();
    QCOMPARE(form.size(), QSize(609, 457));
    // Equal minimum and maximum sizes are what makes the form impossible to resize.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // The form starts directly under the menu bar, at the left edge of the shell.
    QCOMPARE(form.mapTo(&window, QPoint(0, 0)), QPoint(0, window.menuBar()->height()));
    QCOMPARE(window.size(),
             QSize(609, 457 + window.menuBar()->height() + window.statusBar()->height()));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.windowTitle(), QStringLiteral("带休眠功能KV7000系列传感器工具软件"));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!window.windowIcon().isNull());
    // Empty spots of the window and of each frame, as drawn.
    const QImage drawn = m_window->window().grab().toImage();
    // Points are in the form's coordinates. The first lies beyond all frames, which end at x 601
    // and y 449; the others lie one in each frame, clear of its controls. For example, (128, 158)
    // is (120, 150) in Frame5, right of Picture2, which ends at x 100.
    for (const QPoint spot :
         {QPoint(604, 452), QPoint(128, 158), QPoint(576, 38), QPoint(576, 94), QPoint(476, 352)}) {
        QCOMPARE(drawn.pixelColor(spot), WindowGrey);
    }
}

void MainWindowLookTest::coloursAndFontsOfLabelsAndButtons() {
    // The palette is read instead of drawn pixels, so labels that are hidden, such as Label2(0)
    // and Label2(6), can be checked too.
    for (const char* label : {"Label2(0)", "Label2(1)", "Label2(2)", "Label2(3)", "Label2(4)",
                              "Label2(6)", "lblDanWei(0)", "lblDanWei(3)", "Label1(2)"}) {
        QVERIFY2(widget(label)->palette().color(QPalette::WindowText) == Red, label);
    }
    for (const char* label :
         {"lblDanWei(2)", "lblDanWei(1)", "lblDanWei(6)", "lblDanWei(5)", "lblDanWei(7)",
          "lblDanWei(12)", "lblDanWei(9)", "lblDanWei(11)", "Label2(13)"}) {
        QVERIFY2(widget(label)->palette().color(QPalette::WindowText) == BlackText, label);
    }
    for (const char* unit : {"lblDanWei(0)", "lblDanWei(3)"}) {
        // family() gives the family that was asked for, not the one the platform puts in its
        // place, so this holds on a machine without Arial.
        QCOMPARE(widget(unit)->font().family(), QStringLiteral("Arial"));
        // 10.5, and 14.25 below, are exact in binary, so comparing them as floating point numbers
        // is sound.
        QCOMPARE(widget(unit)->font().pointSizeF(), 10.5);
    }
    const QWidget* listen = widget("Command2");
    QCOMPARE(listen->font().family(), QStringLiteral("宋体"));
    QCOMPARE(listen->font().pointSizeF(), 14.25);
    QVERIFY(listen->font().bold());
    QCOMPARE(listen->palette().color(QPalette::Button),
             QApplication::palette().color(QPalette::HighlightedText));
    // All three need the tip, since the pointer meets whichever image is on top.
    for (const char* image : {"imgConnected", "ImgYellow", "imgNotConnected"}) {
        QCOMPARE(widget(image)->toolTip(), IndicatorTip);
    }
}

// The hints at the right of the settings and the address note were cut in the fonts of Linux.
void MainWindowLookTest::textsFitTheirControlsInThePlatformsFont_data() {
    QTest::addColumn<QString>("control");
    for (const char* control : {"Label2(4)", "Label2(1)", "Label2(3)", "Label2(2)", "Label2(13)",
                                "Label1(2)", "cmdReadAdd", "cmdChangeID", "Command2"}) {
        QTest::newRow(control) << QString::fromLatin1(control);
    }
}

void MainWindowLookTest::textsFitTheirControlsInThePlatformsFont() {
    // Widths measured on square boxes would say nothing about real text, so the row is skipped and
    // not passed.
    if (!platformHasFonts()) {
        QSKIP(NoFonts);
    }
    QFETCH(QString, control);
    const QWidget* shown = widget(control.toLatin1().constData());
    const QString text = gui_test::shownText(shown);
    // An empty text would fit any control and make the width check pass for nothing.
    QVERIFY(!text.isEmpty());
    const int needed = shown->fontMetrics().horizontalAdvance(text);
    // The text is measured as one line against the space inside the control's margins; the message
    // gives both widths, so a failure shows how many pixels are short.
    QVERIFY2(needed <= shown->contentsRect().width(),
             qPrintable(QStringLiteral("%1 needs %2 px of %3")
                            .arg(text)
                            .arg(needed)
                            .arg(shown->contentsRect().width())));
    // Keeps a text from being made to fit by shrinking its font until nobody can read it.
    QVERIFY(shown->font().pointSizeF() >= 6.0);
}

// The CRC's last byte once wrapped onto a second line that the box has no room to show.
void MainWindowLookTest::aWholeRequestStaysOnTheSentBoxsOneLine() {
    if (!platformHasFonts()) {
        QSKIP(NoFonts);
    }
    auto* sent = m_window->window().control<QPlainTextEdit>("txtCommand");
    // Both frames are eight bytes of two digits and a blank, 24 characters in all, the trailing
    // blank included. The second repeats one letter, to try a line of different width.
    for (const char* frame : {"FA 06 0A 01 27 10 D4 65 ", "DD DD DD DD DD DD DD DD "}) {
        sent->setPlainText(QString::fromLatin1(frame));
        sent->document()->adjustSize();
        // A wrapped line stays in the same text block, so the lines of the block's layout are
        // counted; the number of blocks would be 1 either way.
        QCOMPARE(sent->document()->firstBlock().layout()->lineCount(), 1);
    }
}

// The status bar gives each part the room of its text; where the window has not room for all,
// the texts end in "…" and the window keeps its size.
void MainWindowLookTest::longStatusTextsAreShortenedAndTheWindowKeepsItsSize() {
    if (!platformHasFonts()) {
        QSKIP(NoFonts);
    }
    ShellWindow& window = m_window->shell();
    // Kept for comparison after each change of text: a long text must not push the fixed window
    // wider.
    const QSize size = window.size();
    window.portStatus()->setText(
        QStringLiteral("COM1 → /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K4Z3B-if00-port0 · "
                       "9600 8N1"));
    window.exchangeStatus()->setText(QStringLiteral("No reply (timeout 262 ms) · station 17"));
    // Setting a text only posts the new layout; it has to be processed before the positions below
    // mean anything.
    QCoreApplication::processEvents();
    QCOMPARE(window.size(), size);
    const QLabel* port = window.portStatus();
    const QLabel* exchange = window.exchangeStatus();
    QVERIFY(port->geometry().right() < exchange->geometry().left());
    QVERIFY(exchange->geometry().right() < window.width());
    // A width below the size hint shows that the part got less room than its full text wants.
    QVERIFY(exchange->width() < exchange->sizeHint().width());

    // Back to a short text: both parts must regain their full width, so that shortening does not
    // outlast its cause.
    window.portStatus()->setText(QStringLiteral("COM1 → /dev/ttyUSB0 · 9600 8N1"));
    QCoreApplication::processEvents();
    QCOMPARE(window.size(), size);
    QVERIFY(port->width() >= port->sizeHint().width());
    QVERIFY(exchange->width() >= exchange->sizeHint().width());
}

// A status text that changes repaints its own part; the bar is repainted whole only when its parts
// moved. Either way the bar on the screen is what drawing the whole window afresh gives.
void MainWindowLookTest::statusBarOnTheScreenIsAsIfDrawnWhole_data() {
    QTest::addColumn<StatusChange>("change");
    // Whether the port part gets a paint event. In the rows that change another part, this tells a
    // repaint of the whole bar from one of the changed part alone.
    QTest::addColumn<bool>("portRepainted");

    QTest::newRow("exchange text, same room") << StatusChange([](ShellWindow& window) {
        window.exchangeStatus()->setText(QStringLiteral("回复 19 字节 · 22 ms"));
    }) << false;
    QTest::newRow("longer port text moves the exchange part")
        << StatusChange([](ShellWindow& window) {
               // Three characters longer than the text set at the start: one each in the port
               // number, the device number and the rate. That shifts the exchange part to the
               // right.
               window.portStatus()->setText(QStringLiteral("COM12 → /dev/ttyUSB10 · 19200 8N1"));
           })
        << true;
    QTest::newRow("longer exchange text, room enough") << StatusChange([](ShellWindow& window) {
        // Longer than the starting text, but it grows into free room, so the port part keeps its
        // place and must not be repainted.
        window.exchangeStatus()->setText(QStringLiteral("迟到的回复 19 字节 · 1021 ms"));
    }) << false;
    QTest::newRow("wake part fills and takes room") << StatusChange([](ShellWindow& window) {
        // The wake part has no text until now; filling it takes room from the bar and moves the
        // parts, hence the expected repaint.
        window.wakeStatus()->setText(QStringLiteral("等待唤醒 · 1 个请求 · 3 s"));
    }) << true;
}

void MainWindowLookTest::statusBarOnTheScreenIsAsIfDrawnWhole() {
    if (!platformHasFonts()) {
        QSKIP(NoFonts);
    }
    QFETCH(StatusChange, change);
    QFETCH(bool, portRepainted);
    ShellWindow& window = m_window->shell();
    window.portStatus()->setText(QStringLiteral("COM1 → /dev/ttyUSB0 · 9600 8N1"));
    // The first row replaces this with a text of the same length, 21 ms against 22 ms.
    window.exchangeStatus()->setText(QStringLiteral("回复 19 字节 · 21 ms"));
    // Lets the paints caused by the starting texts finish, so that the counter made next sees only
    // those of the change.
    QCoreApplication::processEvents();
    const PaintCounter portPaints(window.portStatus());

    change(window);
    QCoreApplication::processEvents();

    // Only whether it was painted is compared: Qt may merge several updates into one paint event,
    // so the exact number means little.
    QCOMPARE(portPaints.count > 0, portRepainted);
    const QRect bar = window.statusBar()->geometry();
    // Reads what is already on the screen, including anything a partial repaint left behind,
    // whereas grab() below has the widgets draw themselves again. A difference means that some
    // area was not updated.
    const QImage onScreen = window.screen()
                                ->grabWindow(window.winId())
                                .toImage()
                                .copy(bar)
                                .convertToFormat(QImage::Format_RGB32);
    // Both images are brought to the same format without alpha, so the comparison sees colours
    // only.
    const QImage afresh = window.grab().toImage().copy(bar).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen, afresh);
}

void MainWindowLookTest::hiddenRowAndDisplayOnlyListsStayAsTheyAre() {
    for (const char* hidden :
         {"lblDanWei(11)", "txtValue(7)", "cmdSet(5)", "Label2(0)", "Label2(6)"}) {
        QVERIFY2(!widget(hidden)->isVisible(), hidden);
    }
    // isVisible() is false for a child of a hidden parent too. These visible neighbours show that
    // the controls above are hidden in their own right.
    for (const char* shown : {"lblDanWei(9)", "txtValue(6)", "cmdSet(4)", "Label2(2)"}) {
        QVERIFY2(widget(shown)->isVisible(), shown);
    }
    // A handler that shows the model again leaves the row hidden.
    m_window->tool().gate.run([] {});
    QVERIFY(!widget("txtValue(7)")->isVisible());

    const std::pair<const char*, const char*> displayOnly[] = {
        {"Combo3", "无校验"}, {"Combo4", "8"}, {"Combo5", "1"}};
    for (const auto& [name, entry] : displayOnly) {
        const auto* list = m_window->window().control<QComboBox>(name);
        // Disabled but visible: the operator reads the setting and cannot change it, and the
        // single entry leaves nothing else to choose.
        QVERIFY2(list->isVisible() && !list->isEnabled(), name);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->itemText(0), QString::fromUtf8(entry));
    }
}

void MainWindowLookTest::indicatorShowsOnlyTheImageRaisedLast() {
    // A reference into the model, not a widget: raising an image here reaches the screen through
    // gate.run().
    Indicator& indicator = m_window->tool().window.indicator;
    // Each step raises a different image from the one before, so a step that did nothing would
    // leave the wrong one on top. Yellow comes twice, to show that it can return from beneath.
    for (const IndicatorImage image :
         {IndicatorImage::ImgYellow, IndicatorImage::imgConnected, IndicatorImage::imgNotConnected,
          IndicatorImage::ImgYellow}) {
        m_window->tool().gate.run([&] { indicator.raise(image); });
        const char* expected = image == IndicatorImage::imgConnected ? "imgConnected"
                               : image == IndicatorImage::ImgYellow  ? "ImgYellow"
                                                                     : "imgNotConnected";
        QCOMPARE(imageOnTop()->objectName(), QString::fromUtf8(expected));
    }
    // The close button raises the red mark through its handler.
    QTest::mouseClick(m_window->window().control<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(imageOnTop()->objectName(), QStringLiteral("imgNotConnected"));
}

void MainWindowLookTest::indicatorImagesLieInTheOrderOfTheModel() {
    // The images are partly transparent, so the ones beneath the top show through its corners:
    // all three lie in the model's order, also after several raises in one handler.
    Indicator& indicator = m_window->tool().window.indicator;
    // Turns the model's stack into object names, in its own order, so that it can be compared with
    // the widgets.
    const auto names = [](const Indicator::Stack& stack) {
        QStringList list;
        for (const IndicatorImage image : stack) {
            list << (image == IndicatorImage::imgConnected ? "imgConnected"
                     : image == IndicatorImage::ImgYellow  ? "ImgYellow"
                                                           : "imgNotConnected");
        }
        return list;
    };
    const auto shown = [this] {
        QStringList list;
        // QWidget::raise() moves a child to the end of its parent's list, so children() runs from
        // the lowest image to the top one. Anything else placed in Picture2 would show up in this
        // list and fail the comparison.
        for (const QObject* child : widget("Picture2")->children()) {
            list << child->objectName();
        }
        return list;
    };
    // The handlers run one after the other on the same window, each from the order the last one
    // left. Yellow is on top after the first, so the second ends with yellow, connected,
    // notConnected from the bottom up, and the third with notConnected, connected, yellow.
    const std::vector<std::vector<IndicatorImage>> handlers = {
        {IndicatorImage::ImgYellow},
        {IndicatorImage::imgConnected, IndicatorImage::imgNotConnected},
        {IndicatorImage::ImgYellow, IndicatorImage::imgConnected, IndicatorImage::ImgYellow},
        {IndicatorImage::ImgYellow},
        {IndicatorImage::imgNotConnected, IndicatorImage::imgConnected},
    };
    for (const auto& raises : handlers) {
        // All raises of one handler happen in a single run, and the widgets are compared only
        // afterwards: the order must come out right, not just the top image.
        m_window->tool().gate.run([&] {
            for (const IndicatorImage image : raises) {
                indicator.raise(image);
            }
        });
        QCOMPARE(shown(), names(indicator.stack()));
    }
}

void MainWindowLookTest::portListTellsWhichDeviceEachEntryIs() {
    const auto* ports = m_window->window().control<QComboBox>("Combo1");
    QCOMPARE(ports->count(), 25);
    // Entry i stands for port i + 1, so index 24 is COM25, index 0 the mapped COM1 and index 4 the
    // unmapped COM5.
    QCOMPARE(ports->itemText(24), QStringLiteral("COM25"));
    QVERIFY(ports->itemData(0, Qt::ToolTipRole).toString().contains(MissingDevice));
    QCOMPARE(ports->itemData(4, Qt::ToolTipRole).toString(), QStringLiteral("COM5: no device"));
    // The closed list tells the device of the port chosen, COM1 after start-up, without being
    // opened.
    QVERIFY(ports->toolTip().contains(MissingDevice));
}

void MainWindowLookTest::failedOpeningWarnsOverTheRedMark() {
    Indicator& indicator = m_window->tool().window.indicator;
    // Starts from yellow, so that a red mark seen later must come from the failed opening.
    m_window->tool().gate.run([&] { indicator.raise(IndicatorImage::ImgYellow); });
    QString topWhileOpen;
    {
        // Made before the click, which does not return while the box is up. The callback notes the
        // top image at that moment; looking after the click would miss a mark that came too late.
        gui_test::BoxCloser closer([&] { topWhileOpen = imageOnTop()->objectName(); });
        QTest::mouseClick(m_window->window().control<QPushButton>("cmdCom"), Qt::LeftButton);
        QVERIFY(closer.seen.has_value());
        QCOMPARE(closer.seen->text, QStringLiteral("串口已打开或被占用！"));
        QCOMPARE(closer.seen->title, QStringLiteral("出错提示"));
        QCOMPARE(closer.seen->icon, QMessageBox::Warning);
        QCOMPARE(closer.seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    // The window shows the red mark while the box is up, not only once it is closed.
    QCOMPARE(topWhileOpen, QStringLiteral("imgNotConnected"));
}

void MainWindowLookTest::operatorEditsGoIntoTheModelWithoutAHandler() {
    auto* function = m_window->window().control<QLineEdit>("txtFunID");
    // Typing then replaces the start-up value "3"; without the selection the digits would be added
    // to it.
    function->selectAll();
    QTest::keyClicks(function, QStringLiteral("16"));
    // No button is pressed and no handler is run by the test: the keystrokes alone must bring the
    // text into the model.
    QCOMPARE(m_window->tool().window.txtFunID.text, std::string("16"));

    auto* sent = m_window->window().control<QPlainTextEdit>("txtCommand");
    sent->setFocus();
    // The box is empty after start-up, so the two letters are its whole text and the model must
    // hold just them.
    QTest::keyClicks(sent, QStringLiteral("AB"));
    QCOMPARE(m_window->tool().window.txtCommand.text, std::string("AB"));
    // Typing counts nothing.
    QCOMPARE(m_window->tool().window.lblCounter.caption, std::string("0"));
}

} // namespace kv7000

// Creates the QApplication first, which the fonts and palettes used above need, then the test
// object, and runs its slots in their order of declaration.
QTEST_MAIN(kv7000::MainWindowLookTest)
#include "main_window_look_test.moc"
