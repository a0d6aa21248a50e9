// The window in English: no Chinese character left in any text the operator can see, in the form,
// its menus and status bar, the traffic and trend windows, or a message box.

#include "box_closer.h"
#include "isolated_settings.h"
#include "qt/language.h"
#include "qt/port_map.h"
#include "qt/tool_port.h"
#include "qt/tool_window.h"
#include "sensor/pty_sensor.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <qcustomplot.h>

namespace kv7000 {
namespace {

// An upper limit for the polling waits; a passing case goes on as soon as its condition holds.
constexpr int ReplyDeadlineMs = 5000;

// Covers CJK punctuation, the ideograph blocks, and full-width forms. A full-width colon left in
// an otherwise English text, U+FF1A, therefore counts as Chinese too.
bool isChinese(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// Every text of `texts` that holds a Chinese character, with where it was found.
QStringList chineseAmong(const QList<std::pair<QString, QString>>& texts) {
    QStringList found;
    for (const auto& [where, text] : texts) {
        // UCS-4 gives one value per character, where UTF-16 could split one into two surrogates
        // that match no range.
        const auto characters = text.toUcs4();
        if (std::any_of(characters.begin(), characters.end(), isChinese)) {
            found.append(where + QStringLiteral(": ") + text);
        }
    }
    return found;
}

// Calls itself for submenus, so entries at any depth are collected. A submenu appears twice, as an
// entry and by its own title, since the two texts can differ.
void addMenu(const QMenu* menu, QList<std::pair<QString, QString>>& texts) {
    texts.append({QStringLiteral("menu"), menu->title()});
    for (const QAction* action : menu->actions()) {
        texts.append({QStringLiteral("menu entry"), action->text()});
        if (action->menu() != nullptr) {
            addMenu(action->menu(), texts);
        }
    }
}

// Reads only top-level rows, which is enough for flat tables. Headers are collected even when
// there are no rows.
void addModel(const QAbstractItemModel* model, QList<std::pair<QString, QString>>& texts) {
    for (int column = 0; column < model->columnCount(); ++column) {
        texts.append(
            {QStringLiteral("header"), model->headerData(column, Qt::Horizontal).toString()});
        for (int row = 0; row < model->rowCount(); ++row) {
            texts.append({QStringLiteral("cell"), model->index(row, column).data().toString()});
        }
    }
}

// The texts a window and its widgets show: titles, captions, entries, fields, tool tips, menus,
// table headers and cells, chart titles and legends.
QList<std::pair<QString, QString>> textsOf(const QWidget* window) {
    // The list of widgets starts with the window itself, because findChildren returns only what
    // lies below it.
    QList<std::pair<QString, QString>> texts{{QStringLiteral("title"), window->windowTitle()}};
    QList<const QWidget*> widgets{window};
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        widgets.append(child);
    }
    for (const QWidget* widget : widgets) {
        const QString where = widget->objectName();
        // Every widget gives its tool tip, then the first matching type below decides which
        // further texts are read. Testing for the button base class covers check boxes and radio
        // buttons as well as push buttons.
        texts.append({where + QStringLiteral(" tool tip"), widget->toolTip()});
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            texts.append({where, label->text()});
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            texts.append({where, button->text()});
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
            texts.append({where, frame->title()});
        } else if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
            // The current text is read apart from the entries because an editable list can show
            // something that is not among them.
            texts.append({where, list->currentText()});
            for (int i = 0; i < list->count(); ++i) {
                texts.append({where, list->itemText(i)});
            }
        } else if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
            texts.append({where, line->text()});
        } else if (const auto* lines = qobject_cast<const QPlainTextEdit*>(widget)) {
            texts.append({where, lines->toPlainText()});
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
            // Each top-level entry must have a menu, since addMenu uses the pointer without a
            // check.
            for (const QAction* action : bar->actions()) {
                addMenu(action->menu(), texts);
            }
        } else if (const auto* table = qobject_cast<const QTableView*>(widget)) {
            addModel(table->model(), texts);
        }
    }
    return texts;
}

// The chart paints its axes and legend itself, so the widget search above does not reach them and
// they are read from the plot's own objects.
QList<std::pair<QString, QString>> textsOf(const QCustomPlot* plot) {
    QList<std::pair<QString, QString>> texts;
    for (const QCPAxis* axis : plot->axisRect()->axes()) {
        texts.append({QStringLiteral("axis"), axis->label()});
    }
    for (int i = 0; i < plot->legend->itemCount(); ++i) {
        // Legend items that do not stand for a plotted series are skipped; for the others the
        // series name is the text drawn.
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot->legend->item(i))) {
            texts.append({QStringLiteral("legend"), item->plottable()->name()});
        }
    }
    return texts;
}

} // namespace

class EnglishWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsNoChineseAfterEveryKindOfExchange();
    void messageBoxesSpeakEnglish();
    void waitingForASleepingSensorAndItsDialogsSpeakEnglish();
    void englishTextsFitTheirControls();

private:
    QWidget* widget(const char* control) const {
        return m_window->window().control<QWidget>(control);
    }

    gui_test::IsolatedSettings m_settings;
    std::unique_ptr<sensor::PtySensor> m_sensor;
    std::unique_ptr<ToolPort> m_port;
    std::unique_ptr<ToolWindow> m_window;
};

// Runs once, before init() builds the first window, so each window is made with the English texts
// already in use.
void EnglishWindowTest::initTestCase() {
    QVERIFY(useLanguage(Language::English));
    QCOMPARE(languageInUse(), Language::English);
}

// Builds the chain from the far end: the virtual sensor first, then a port map that makes its
// terminal COM1, then the port, then the window that uses it. Waiting for exposure makes sure that
// clicks and sizes refer to a window that is really up.
void EnglishWindowTest::init() {
    m_sensor = std::make_unique<sensor::PtySensor>(sensor::PtySensorSettings{});
    PortMap ports;
    ports.setDevice(1, QString::fromStdString(m_sensor->slavePath()));
    m_port = std::make_unique<ToolPort>(ports);
    m_window = std::make_unique<ToolWindow>(*m_port);
    m_window->load();
    m_window->shell().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->shell()));
}

// Takes the chain down in the reverse order, because the window works through the port and the
// port through the sensor's terminal.
void EnglishWindowTest::cleanup() {
    m_window.reset();
    m_port.reset();
    m_sensor.reset();
}

// Produces four kinds of traffic one after another, waiting for each to be registered before
// starting the next, and only then collects the texts. This way the outcome wording of all four is
// on screen when it is checked.
void EnglishWindowTest::showsNoChineseAfterEveryKindOfExchange() {
    m_window->traffic().show();
    m_window->trend().show();
    // Has to be a reference: the waits below evaluate it again and again, and a copy would stay at
    // its first values.
    const ExchangeCounters& counters = m_window->tool().monitor.counters();
    // An answered read, an exception, an upload and noise, each told in the status bar, the
    // traffic window and, for the values, the trend.
    QTest::mouseClick(qobject_cast<QPushButton*>(widget("comDoOnce")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(counters.answered, 1U, ReplyDeadlineMs);
    sensor::Faults exception;
    exception.exceptionCode = 0x02;
    m_sensor->setFaults(exception);
    QTest::mouseClick(qobject_cast<QPushButton*>(widget("comDoOnce")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(counters.exceptions, 1U, ReplyDeadlineMs);
    // The fault is cleared only after the exception was counted; earlier, the sensor might have
    // answered the second read normally.
    m_sensor->setFaults({});
    // A reply that nobody asked for, so it counts as an upload: address 1, function 3, four data
    // bytes holding 0x04D2 = 1234 and 0x0CE4 = 3300, then the checksum.
    m_sensor->inject({0x01, 0x03, 0x04, 0x04, 0xD2, 0x0C, 0xE4, 0x5E, 0x71});
    QTRY_COMPARE_WITH_TIMEOUT(counters.uploads, 1U, ReplyDeadlineMs);
    // Five bytes that form no frame. They make the fourth traffic row, after the read, the
    // exception and the upload, and the status bar reports them as "Noise 5 bytes".
    m_sensor->inject({0x41, 0x42, 0x43, 0x44, 0x45});
    QTRY_COMPARE_WITH_TIMEOUT(m_window->traffic().model().rowCount(), 4, ReplyDeadlineMs);
    // Brings up the value readout at the newest point, so its text is among those checked. back()
    // needs at least one stored value, which the exchanges above provide.
    m_window->trend().showValuesAt(trendX(m_window->values().series().back().time));

    QList<std::pair<QString, QString>> texts = textsOf(&m_window->shell());
    texts += textsOf(&m_window->traffic());
    texts += textsOf(&m_window->trend());
    texts += textsOf(m_window->trend().plot());
    const QStringList chinese = chineseAmong(texts);
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    // The words are there, in English.
    QVERIFY(m_window->shell().exchangeStatus()->text().startsWith(QStringLiteral("Noise 5 bytes")));
    // Rows run from oldest to newest, so index 1 is the second exchange, the one answered with
    // exception code 0x02.
    QCOMPARE(m_window->traffic().model().index(1, TrafficModel::OutcomeColumn).data().toString(),
             QStringLiteral("Exception 02: illegal data address"));
    QCOMPARE(m_window->window().control<QComboBox>("Combo3")->currentText(),
             QStringLiteral("None"));
}

void EnglishWindowTest::messageBoxesSpeakEnglish() {
    auto* function = qobject_cast<QLineEdit*>(widget("txtFunID"));
    function->selectAll();
    // Typed over the selection, so the field holds just "x3", which is not a valid function code
    // and makes the read open a message box.
    QTest::keyClicks(function, QStringLiteral("x3"));
    // Must exist before the click. The click does not return while the modal box is open, and the
    // closer's timer answers it from inside the box's own event loop.
    gui_test::BoxCloser closer;
    QTest::mouseClick(qobject_cast<QPushButton*>(widget("comDoOnce")), Qt::LeftButton);
    QVERIFY(closer.seen.has_value());
    QCOMPARE(closer.seen->text, QStringLiteral("The function code you entered is not valid!"));
    QCOMPARE(closer.seen->title, QStringLiteral("KV7000 Series Sensor Tool (Sleep Mode)"));
}

// A sensor that does not reply leaves the request in the wake queue. The texts are collected while
// it waits, while each dialog is open, and once more after the cancel.
void EnglishWindowTest::waitingForASleepingSensorAndItsDialogsSpeakEnglish() {
    m_window->setWakeWait(true);
    sensor::Faults asleep;
    asleep.noReply = true;
    m_sensor->setFaults(asleep);
    QTest::mouseClick(qobject_cast<QPushButton*>(widget("comDoOnce")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->wakeQueue().waiting().size(), std::size_t{1},
                              ReplyDeadlineMs);
    // Updates the status bar now, so the waiting text is in place before the texts are collected.
    m_window->refreshStatus();
    QList<std::pair<QString, QString>> texts = textsOf(&m_window->shell());
    QVERIFY(m_window->shell().wakeStatus()->text().startsWith(QStringLiteral("Waiting for wake")));

    // The dialogs of 工具: each is read while it is open, then closed.
    for (const char* entry : {"findSensor", "settings"}) {
        // Queued before the trigger, because opening a modal dialog blocks until it closes. The
        // timer fires inside the dialog's event loop, reads its texts and closes it, which lets
        // the trigger return.
        QTimer::singleShot(0, this, [&texts] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            texts += textsOf(dialog);
            dialog->close();
        });
        m_window->shell().findChild<QAction*>(QString::fromLatin1(entry))->trigger();
    }
    m_window->shell().cancelWaiting()->click();
    // The earlier collection was made before the cancel, so the new wording is added separately.
    // It says 1 because exactly one request was waiting.
    texts.append({QStringLiteral("wake status"), m_window->shell().wakeStatus()->text()});
    QCOMPARE(m_window->shell().wakeStatus()->text(),
             QStringLiteral("Waiting requests: 1 cancelled"));
    const QStringList chinese = chineseAmong(texts);
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
}

// Every label and button of the form shows its whole English text in the platform's font.
void EnglishWindowTest::englishTextsFitTheirControls() {
    // Gathers all the controls that are too narrow before failing, so one run names each of them.
    QStringList cut;
    for (const QWidget* shown : m_window->window().findChildren<QWidget*>()) {
        // Stays empty for widgets that are neither label nor push button, and the check below then
        // skips them.
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(shown)) {
            text = label->text();
        } else if (const auto* button = qobject_cast<const QPushButton*>(shown)) {
            text = button->text();
        }
        // The address label leaves blanks for the two fields on it; its text runs under them.
        if (text.isEmpty() || shown->objectName() == QStringLiteral("Label2_7")) {
            continue;
        }
        // Compares the width of the text on a single line with the room inside the control, both
        // in pixels, so the result depends on the font in use.
        if (shown->fontMetrics().horizontalAdvance(text) > shown->contentsRect().width()) {
            cut.append(shown->objectName() + QStringLiteral(": ") + text);
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

} // namespace kv7000

// Provides main() with a QApplication, which the widgets need, and runs the cases in the order
// they are declared.
QTEST_MAIN(kv7000::EnglishWindowTest)
#include "english_window_test.moc"
