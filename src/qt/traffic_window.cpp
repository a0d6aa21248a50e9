/*
 * Shows the recorded exchanges in a table that can be filtered by outcome, paused, copied and
 * saved as CSV. Each exchange goes into the model, passes the outcome filter and reaches the view,
 * which scrolls along only if it stood at the end before. Copying takes the selected rows of the
 * filtered view, while saving takes all rows of the model. The check boxes and the filter hold the
 * same choice twice, so code that changes one has to bring the other along.
 */
#include "qt/traffic_window.h"

#include "monitor/exchange_text.h"
#include "qt/log_target.h"
#include "qt/qt_wording.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kv7000 {
namespace {

// The object name ties a check box to its outcome: the constructor sets it and setHiddenOutcomes()
// finds the box by it, so both must build it here.
QString showName(Outcome outcome) {
    return QStringLiteral("show_") + QString::fromStdString(std::string(outcomeName(outcome)));
}

} // namespace

TrafficWindow::TrafficWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_view(new QTableView(this))
    , m_pause(new QCheckBox(tr("暂停"), this))
    , m_dropped(new QLabel(this)) {
    setObjectName(QStringLiteral("trafficWindow"));
    setWindowTitle(tr("通讯记录"));
    // A starting size; sizeColumns() widens it below if the columns need more.
    resize(980, 420);

    m_filter.setSourceModel(&m_model);
    m_view->setModel(&m_filter);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    // The link column comes last and takes whatever width the others leave.
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setWordWrap(false);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr("显示:"), this));
    for (const Outcome outcome : AllOutcomes) {
        auto* shown = new QCheckBox(coreText(outcomeWord(outcome)), this);
        shown->setObjectName(showName(outcome));
        shown->setChecked(true);
        connect(shown, &QCheckBox::toggled, this, [this, outcome](bool on) {
            // The signal is only for changes made by the operator. setHiddenOutcomes() sets the
            // filter before the box, so the toggle it causes finds both in agreement and emits
            // nothing.
            if (m_filter.outcomeShown(outcome) != on) {
                m_filter.setOutcomeShown(outcome, on);
                emit filterChanged();
            }
        });
        filters->addWidget(shown);
    }
    filters->addStretch();

    auto* clear = new QPushButton(tr("清除"), this);
    auto* copy = new QPushButton(tr("复制"), this);
    auto* save = new QPushButton(tr("另存为 CSV..."), this);
    clear->setObjectName(QStringLiteral("clearTraffic"));
    m_pause->setObjectName(QStringLiteral("pauseTraffic"));
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_pause);
    actions->addWidget(clear);
    actions->addWidget(copy);
    actions->addWidget(save);
    actions->addStretch();
    actions->addWidget(m_dropped);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_view, 1);
    layout->addLayout(actions);
    // Comes after the layout and the model are in place: it reads the layout's margins and the
    // header's size hints.
    sizeColumns();

    connect(clear, &QPushButton::clicked, this, [this] {
        m_model.clear();
        showDropped();
    });
    connect(copy, &QPushButton::clicked, this, &TrafficWindow::copySelection);
    // Pause freezes the view only: every exchange is still kept, saved and shown after it.
    connect(m_pause, &QCheckBox::toggled, this, [this](bool paused) {
        // The filter is released before the scroll, so that the rows held back are in the view and
        // the bottom is the newest one.
        m_filter.setFrozen(paused);
        if (!paused) {
            m_view->scrollToBottom();
        }
    });
    connect(save, &QPushButton::clicked, this, &TrafficWindow::saveAs);
    // The platform's copy key does the same as the copy button.
    auto* copyKey = new QShortcut(QKeySequence::Copy, m_view);
    connect(copyKey, &QShortcut::activated, this, &TrafficWindow::copySelection);
    showDropped();
}

void TrafficWindow::add(const Exchange& exchange) {
    // Follow the newest row unless the operator scrolled up to read an older one, or paused.
    const bool follow = isVisible() && following();
    // Compared after the add, so the label is rewritten only when a record really went, not on
    // every exchange.
    const auto dropped = m_model.dropped();
    m_model.add(exchange);
    if (follow) {
        m_view->scrollToBottom();
    }
    if (m_model.dropped() != dropped) {
        showDropped();
    }
}

// A table short enough to need no scrolling has both value and maximum at 0 and so counts as
// following. The add() caller must ask before the row goes in: the insertion can raise the
// maximum, and the bar would then no longer seem to be at its end.
bool TrafficWindow::following() const {
    const QScrollBar* bar = m_view->verticalScrollBar();
    return !m_filter.frozen() && bar->value() == bar->maximum();
}

void TrafficWindow::hideEvent(QHideEvent* event) {
    // While the window is hidden, add() does not scroll, so the position is judged now and made
    // good in showEvent().
    m_followWhenShown = following();
    QWidget::hideEvent(event);
}

void TrafficWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The pause is checked again because it may have been set since the window was hidden.
    if (m_followWhenShown && !m_filter.frozen()) {
        m_view->scrollToBottom();
    }
}

// On failure the reason goes into error, which must not be null; on success it is left untouched.
bool TrafficWindow::save(const QString& path, QString* error) const {
    // Checked before anything is opened, so a path that is refused is not written to.
    if (const auto unfit = unfitForLog(path)) {
        *error = *unfit;
        return false;
    }
    // Takes every row of the model, including outcomes hidden by the filter and exchanges that
    // came during a pause.
    std::vector<int> rows(static_cast<std::size_t>(m_model.rowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<int>(i);
    }
    // Whole or not at all: the rows go into a new file that takes the name once all is written.
    QSaveFile file(path);
    // Text mode writes the line ends of the platform. Any return before the commit drops the new
    // file and leaves an existing one as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray text = QByteArray::fromStdString(m_model.csv(rows));
    // Flushed before the commit: the commit does not see a flush that fails inside it (a full
    // disk), and would put an empty file in the old one's place.
    if (file.write(text) != text.size() || !file.flush() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void TrafficWindow::saveAs() {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("保存通讯记录"), QString(), tr("CSV 文件 (*.csv)"));
    // The path is empty when the operator cancels the dialog, which is no error.
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!save(path, &error)) {
        QMessageBox::warning(this, tr("保存通讯记录"), tr("无法保存 %1: %2").arg(path, error));
    }
}

void TrafficWindow::copySelection() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) {
        // The selection speaks in rows of the filtered view. With rows 0 and 1 of the model
        // hidden, the first row shown is row 2 of the model, and that is the one csv() needs.
        rows.push_back(m_filter.mapToSource(index).row());
    }
    // With nothing selected the clipboard keeps its content instead of receiving a lone header.
    if (rows.empty()) {
        return;
    }
    // The selection may list rows in the order they were picked: choosing row 7 and then row 3
    // still copies 3 before 7, oldest first.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(QString::fromStdString(m_model.csv(rows)));
}

// Read from the filter, not from the boxes, and suited to be handed back to setHiddenOutcomes().
std::set<Outcome> TrafficWindow::hiddenOutcomes() const {
    std::set<Outcome> hidden;
    for (const Outcome outcome : AllOutcomes) {
        if (!m_filter.outcomeShown(outcome)) {
            hidden.insert(outcome);
        }
    }
    return hidden;
}

void TrafficWindow::setHiddenOutcomes(const std::set<Outcome>& hidden) {
    for (const Outcome outcome : AllOutcomes) {
        const bool shown = hidden.count(outcome) == 0;
        // The filter goes first, so that the box's toggle handler sees no difference and
        // filterChanged is not emitted. The lookup relies on the constructor having made a box for
        // every outcome in AllOutcomes.
        m_filter.setOutcomeShown(outcome, shown);
        findChild<QCheckBox*>(showName(outcome))->setChecked(shown);
    }
}

// Each column as wide as its header and the widest text its cells usually hold, in this language
// and font; the reply and the meaning, whose texts vary most, get a width of their own and show the
// rest in their tool tips. The window starts wide enough for all of them.
void TrafficWindow::sizeColumns() {
    constexpr int CellPadding = 12;
    constexpr int ReplyWidth = 190;
    constexpr int MeaningWidth = 230;
    QHeaderView* header = m_view->horizontalHeader();
    const QFontMetrics metrics(m_view->font());
    int total = 0;
    for (int column = 0; column < TrafficModel::Columns; ++column) {
        // The header is the least width; a column without sample texts or a width of its own keeps
        // it.
        int width = header->sectionSizeHint(column);
        if (column == TrafficModel::Reply) {
            width = std::max(width, ReplyWidth);
        } else if (column == TrafficModel::Meaning) {
            width = std::max(width, MeaningWidth);
        }
        for (const QString& text :
             TrafficModel::widestTexts(static_cast<TrafficModel::Column>(column))) {
            width = std::max(width, metrics.horizontalAdvance(text) + CellPadding);
        }
        m_view->setColumnWidth(column, width);
        total += width;
    }
    // Room for the table's border on both sides and for the vertical scroll bar, counted even
    // while the bar is not shown.
    const int frame = 2 * m_view->frameWidth() + m_view->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    // Only ever widens: at a width of 980, a need of 1100 gives 1100, while a need of 900 leaves
    // 980. The height stays.
    resize(std::max(width(), total + frame + margins.left() + margins.right()), height());
}

// The label is empty until the first record is dropped.
void TrafficWindow::showDropped() {
    m_dropped->setText(
        m_model.dropped() == 0 ? QString() : tr("已丢弃最早的 %1 条记录").arg(m_model.dropped()));
}

} // namespace kv7000
