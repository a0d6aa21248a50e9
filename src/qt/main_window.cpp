#include "qt/main_window.h"

#include "protocol/request_frame.h"
#include "qt/fit_texts.h"
#include "ui_main_window.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

// Resources of a static library are registered by hand, outside any namespace.
static void initToolResources() {
    Q_INIT_RESOURCE(kv7000_tool);
}

namespace kv7000 {
namespace {

// The two fonts of the window that are not whole points; the window file holds whole points only.
constexpr double ListenButtonPoints = 14.25;
constexpr double UnitLabelPoints = 10.5;

void setPoints(QWidget* widget, double points) {
    QFont font = widget->font();
    font.setPointSizeF(points);
    widget->setFont(font);
}

// Every request the box shows is one frame; it is to stay on the one line the box has room for,
// CRC included.
void fitSentRequest(QPlainTextEdit* box) {
    const QFontMetrics metrics(box->font());
    QChar widest = QLatin1Char('0');
    for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest)) {
            widest = digit;
        }
    }
    QStringList bytes;
    for (std::size_t i = 0; i < RequestFrameSize; ++i) {
        bytes.append(QString(2, widest));
    }
    const int margins =
        2 * (box->frameWidth() + static_cast<int>(box->document()->documentMargin()));
    fitWidest(box, bytes.join(QLatin1Char(' ')), box->width() - margins);
}

} // namespace

QString widgetName(std::string_view control) {
    QString name = QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size()));
    if (name.endsWith(QLatin1Char(')'))) {
        name.chop(1);
        name.replace(QLatin1Char('('), QLatin1Char('_'));
    }
    return name;
}

// Alone, a fixed window with no maximise button; inside the tool's window, a plain child. The
// flags go in before the window file is applied: changing them later re-parents the window, and
// its children then lose the window's font.
MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, parent == nullptr ? FixedWindowFlags : Qt::Widget)
    , m_ui(std::make_unique<Ui::frmMain>()) {
    initToolResources();
    // The window is drawn in 宋体; where it is missing, a Chinese font of the system takes its
    // place.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                                QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC")});
    m_ui->setupUi(this);
    setFixedSize(size());

    // The address label leaves gaps for the two address fields with blanks half as wide as a
    // Chinese character, as in 宋体; where 宋体 is missing, a monospaced Chinese font keeps them.
    QFont address = m_ui->Label2_7->font();
    address.setFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                         QStringLiteral("WenQuanYi Micro Hei Mono"),
                         QStringLiteral("Noto Sans Mono CJK SC")});
    m_ui->Label2_7->setFont(address);
    setPoints(m_ui->Command2, ListenButtonPoints);
    setPoints(m_ui->lblDanWei_0, UnitLabelPoints);
    setPoints(m_ui->lblDanWei_3, UnitLabelPoints);
    // The geometry is exact; the platform's font may be wider than the one it was drawn for. The
    // address label keeps its blanks for the two fields as wide as they are.
    fitTexts(this, {m_ui->Label2_7});
    fitSentRequest(m_ui->txtCommand);
    // The listen button is painted in the system's highlighted-text colour.
    QPalette listen = m_ui->Command2->palette();
    listen.setColor(QPalette::Button, listen.color(QPalette::HighlightedText));
    m_ui->Command2->setPalette(listen);
    // What changes with every poll paints its own background in the form's colour, so that a
    // change does not repaint the frames and the window beneath it.
    for (QWidget* changing :
         std::initializer_list<QWidget*>{m_ui->Picture2, m_ui->lblCounter, m_ui->lblErrCounter}) {
        QPalette background = changing->palette();
        background.setColor(QPalette::Window, palette().color(QPalette::Window));
        changing->setPalette(background);
        changing->setAutoFillBackground(true);
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

} // namespace kv7000
