/*
 * Plots the recorded moisture and voltage against time and shows the values of the point nearest
 * the mouse. A new point goes from the recorder to follow, which offers it to m_lines and starts a
 * timer; when that fires, draw copies the changed end of each line into its curve. Where the lines
 * cannot simply be extended, rebuild refills them and both curves. Points that come while the
 * window is hidden or paused are passed over, so showing it or ending the pause rebuilds.
 */
#include "qt/trend_window.h"

#include "qt/value_recorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kv7000 {
namespace {

// In the order of the combo box's entries, since an index stands for the same span in both: index
// 1 is the last hour.
constexpr TrendSpan Spans[] = {TrendSpan::LastTenMinutes, TrendSpan::LastHour, TrendSpan::All};
// A change of the plot's width smaller than this share keeps the lines as they are, so that axis
// labels growing by a digit do not rebuild them.
constexpr double WidthTolerance = 0.05;
constexpr double DayMs = 24 * 60 * 60 * 1000.0;
// New points are drawn together, at most twice a second, so that a fast poll does not lay out the
// axes and replot the window for every point.
constexpr int DrawIntervalMs = 500;

const QColor MoistureColour(30, 110, 200);
const QColor VoltageColour(210, 110, 20);

// The cast drops whatever part of x is finer than the clock's own tick.
WallTime wallTimeOf(double x) {
    return WallTime(std::chrono::duration_cast<WallClock::duration>(
        std::chrono::duration<double, std::milli>(x)));
}

QDateTime dateTimeOf(double x) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(x)));
}

// The plot counts its keys in seconds, as its time axis does; the lines in milliseconds.
constexpr double MsPerSecond = 1000.0;

// Writes what changed in `line` since its last changes into `curve`, which held it before. A
// curve keeps its points in the order of their parameter t, here a running number, so it draws
// the line in the line's own order and a point is found by its place.
void mirror(MinMaxLine& line, QCPCurve* curve) {
    // Example: the curve holds t = 0 to 4, two points were dropped in front and the first change
    // is at place 2. Removing before t = 2 leaves 2, 3, 4; removing after t = 3 leaves 2, 3; the
    // line's points from place 2 on are then added as t = 4, 5 and so on.
    const MinMaxLine::Changes changes = line.takeChanges();
    QCPCurveDataContainer& data = *curve->data();
    const auto count = [&data] { return static_cast<std::size_t>(data.size()); };
    // The front goes first, because firstChanged is a place in the line as it is after the drop.
    const std::size_t dropped = std::min(changes.droppedFront, count());
    if (dropped == count()) {
        data.clear();
    } else if (dropped > 0) {
        data.removeBefore(data.at(static_cast<int>(dropped))->t);
    }
    const std::size_t first = std::min(changes.firstChanged, count());
    if (first == 0) {
        data.clear();
    } else if (first < count()) {
        // The point before the first changed one is the last that stays.
        data.removeAfter(data.at(static_cast<int>(first) - 1)->t);
    }
    // Numbering goes on from the last point kept, so t keeps rising even though the front no
    // longer starts at 0.
    double t = data.isEmpty() ? 0.0 : (data.constEnd() - 1)->t + 1.0;
    const auto& points = line.points();
    QVector<QCPCurveData> added;
    added.reserve(static_cast<qsizetype>(points.size() - first));
    for (std::size_t i = first; i < points.size(); ++i, t += 1.0) {
        added.append(QCPCurveData(t, points[i].x / MsPerSecond, points[i].y));
    }
    // True says the points are already sorted by t, which the running number ensures.
    data.add(added, true);
}

void replaceAll(MinMaxLine& line, QCPCurve* curve) {
    // The pending changes are thrown away, as the whole line is copied below; left in place, the
    // next mirror would apply them to a curve that already has them.
    line.takeChanges();
    QVector<QCPCurveData> points;
    points.reserve(static_cast<qsizetype>(line.points().size()));
    double t = 0.0;
    for (const TrendPoint& point : line.points()) {
        points.append(QCPCurveData(t, point.x / MsPerSecond, point.y));
        t += 1.0;
    }
    curve->data()->set(points, true);
}

// The axis range around the line's values, with some room; `fallback` while it has none.
void fitAxis(QCPAxis* axis, const MinMaxLine& line, double leastRoom,
             std::pair<double, double> fallback) {
    // Values from 10 to 30 get a tenth of their spread as room, so 8 to 32. With a least room of
    // 0.5, a flat line at 10 gets 9.5 to 10.5 and never a range of zero height.
    const auto range = line.valueRange().value_or(fallback);
    const double room = std::max((range.second - range.first) * 0.1, leastRoom);
    axis->setRange(range.first - room, range.second + room);
}

QCPCurve* makeLine(QCPAxis* valueAxis, const QString& name, const QColor& colour) {
    // The curve registers itself with the plot of its axes, which then owns it.
    auto* curve = new QCPCurve(valueAxis->axisRect()->axis(QCPAxis::atBottom), valueAxis);
    curve->setName(name);
    QPen pen(colour);
    pen.setWidthF(1.5);
    curve->setPen(pen);
    return curve;
}

// The mark of the point under the mouse: a dot, and no entry in the legend.
QCPGraph* makeMark(QCPAxis* valueAxis, const QColor& colour) {
    auto* mark = new QCPGraph(valueAxis->axisRect()->axis(QCPAxis::atBottom), valueAxis);
    mark->setLineStyle(QCPGraph::lsNone);
    mark->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 8.0));
    // The plot enters each new plottable in its legend by default.
    mark->removeFromLegend();
    return mark;
}

void styleValueAxis(QCPAxis* axis, const QString& label, const QColor& colour, int decimals) {
    // The right-hand value axis is hidden by default in QCustomPlot.
    axis->setVisible(true);
    axis->setLabel(label);
    axis->setBasePen(QPen(colour));
    axis->setNumberFormat(QStringLiteral("f"));
    axis->setNumberPrecision(decimals);
}

} // namespace

TrendPlot::TrendPlot(QWidget* parent)
    : QCustomPlot(parent) {
    // Qt otherwise reports mouse moves only while a button is held.
    setMouseTracking(true);
    setAntialiasedElements(QCP::aePlottables);
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    if (axisRect()->rect().contains(position.toPoint())) {
        // Axis keys are seconds, while the signal carries milliseconds.
        emit hovered(xAxis->pixelToCoord(position.x()) * MsPerSecond);
    } else {
        emit left();
    }
    QCustomPlot::mouseMoveEvent(event);
}

// Needed beside the check in mouseMoveEvent: a fast mouse can leave the widget without a last move
// outside the axes' rectangle.
void TrendPlot::leaveEvent(QEvent* event) {
    emit left();
    QCustomPlot::leaveEvent(event);
}

// The members are initialised in the order of the header: the plot must come before the curves and
// marks, which are built on its axes.
TrendWindow::TrendWindow(const ValueRecorder& values, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_values(values)
    , m_lines(values.series())
    , m_plot(new TrendPlot(this))
    , m_moisture(makeLine(m_plot->yAxis, tr("水分 (%)"), MoistureColour))
    , m_voltage(makeLine(m_plot->yAxis2, tr("电压 (V)"), VoltageColour))
    , m_moistureMark(makeMark(m_plot->yAxis, MoistureColour))
    , m_voltageMark(makeMark(m_plot->yAxis2, VoltageColour))
    , m_timeTicker(new QCPAxisTickerDateTime)
    , m_span(new QComboBox(this))
    , m_pause(new QCheckBox(tr("暂停"), this))
    , m_readout(new QLabel(this))
    , m_count(new QLabel(this)) {
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(tr("趋势图"));
    resize(900, 480);

    m_plot->xAxis->setTicker(m_timeTicker);
    m_plot->xAxis->setLabel(tr("时间"));
    styleValueAxis(m_plot->yAxis, tr("水分 (%)"), MoistureColour, 2);
    styleValueAxis(m_plot->yAxis2, tr("电压 (V)"), VoltageColour, 3);
    // One grid, of the time and the moisture axis, in a light solid line.
    m_plot->yAxis2->grid()->setVisible(false);
    for (QCPAxis* axis : {m_plot->xAxis, m_plot->yAxis, m_plot->yAxis2}) {
        QFont label = axis->labelFont();
        label.setBold(true);
        axis->setLabelFont(label);
        axis->grid()->setPen(QPen(QColor(225, 225, 225)));
        axis->grid()->setZeroLinePen(Qt::NoPen);
    }
    // The legend in a row of its own under the axes.
    auto* legendRow = new QCPLayoutGrid;
    m_plot->plotLayout()->addElement(1, 0, legendRow);
    legendRow->setMargins(QMargins(4, 0, 4, 4));
    // Adding the legend here takes it out of the axes' rectangle, where it starts.
    legendRow->addElement(0, 0, m_plot->legend);
    // Beside the default factor of 1 for the axes' row, this keeps the legend's row near its least
    // height.
    m_plot->plotLayout()->setRowStretchFactor(1, 0.001);
    m_plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    m_plot->legend->setBorderPen(Qt::NoPen);
    m_plot->legend->setVisible(true);

    m_plot->setObjectName(QStringLiteral("trendChart"));
    m_span->setObjectName(QStringLiteral("trendSpan"));
    m_span->addItems({tr("最近 10 分钟"), tr("最近 1 小时"), tr("全部")});
    m_pause->setObjectName(QStringLiteral("pauseTrend"));
    m_readout->setObjectName(QStringLiteral("trendReadout"));
    m_count->setObjectName(QStringLiteral("trendCount"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("显示:"), this));
    controls->addWidget(m_span);
    controls->addWidget(m_pause);
    controls->addSpacing(16);
    controls->addWidget(m_readout, 1);
    controls->addWidget(m_count);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_plot, 1);

    // The clamp turns the index -1, which Qt sends when nothing is selected, into the first span.
    connect(m_span, &QComboBox::currentIndexChanged, this,
            [this](int index) { setSpan(Spans[std::clamp(index, 0, 2)]); });
    connect(m_pause, &QCheckBox::toggled, this, [this](bool paused) {
        if (!paused) {
            rebuild();
        }
    });
    connect(m_plot, &TrendPlot::hovered, this, &TrendWindow::showValuesAt);
    connect(m_plot, &TrendPlot::left, this, &TrendWindow::clearValues);
    // Later, not inside the plot's own layout pass, which the new lines and ranges would upset.
    connect(m_plot, &QCustomPlot::afterLayout, this, &TrendWindow::fitWidth, Qt::QueuedConnection);
    connect(&values, &ValueRecorder::pointAdded, this, &TrendWindow::follow);
    m_drawTimer.setSingleShot(true);
    m_drawTimer.setInterval(DrawIntervalMs);
    connect(&m_drawTimer, &QTimer::timeout, this, &TrendWindow::draw);
    rebuild();
}

// A new span goes through the combo box, whose signal calls this again with the index already
// matching; only that second call changes the lines. So the box and the plot cannot disagree. This
// works during a pause too.
void TrendWindow::setSpan(TrendSpan span) {
    const auto index =
        static_cast<int>(std::find(std::begin(Spans), std::end(Spans), span) - std::begin(Spans));
    if (m_span->currentIndex() != index) {
        m_span->setCurrentIndex(index);
        return;
    }
    m_lines.setSpan(span);
    rebuild();
}

// The check box holds the state; clearing it triggers the rebuild through its toggled signal.
void TrendWindow::setPaused(bool paused) {
    m_pause->setChecked(paused);
}

bool TrendWindow::live() const {
    return isVisible() && !m_pause->isChecked();
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The points that came while the window was hidden were not followed.
    if (!m_pause->isChecked()) {
        rebuild();
    }
}

void TrendWindow::follow(const ValuePoint& point) {
    if (!live()) {
        return;
    }
    // Once the lines refuse a point, later ones are not offered until the rebuild, which starts
    // afresh from the series.
    if (!m_rebuildDue && !m_lines.follow(point)) {
        m_rebuildDue = true;
    }
    // A running timer is not restarted: with points every 50 ms it would otherwise be pushed back
    // each time and never fire.
    if (!m_drawTimer.isActive()) {
        m_drawTimer.start();
    }
}

void TrendWindow::draw() {
    // The window may have been hidden or paused since the timer started; a rebuild on its return
    // makes up for the skipped draw.
    if (!live()) {
        return;
    }
    if (m_rebuildDue) {
        rebuild();
        return;
    }
    mirror(m_lines.moisture(), m_moisture);
    mirror(m_lines.voltage(), m_voltage);
    updateAxes();
    showCount();
    m_plot->replot();
}

void TrendWindow::rebuild() {
    m_rebuildDue = false;
    // The width must be set before the rebuild, since the lines are thinned to fit it.
    m_lines.setWidth(m_plot->axisRect()->width());
    m_lines.rebuild(WallClock::now());
    replaceAll(m_lines.moisture(), m_moisture);
    replaceAll(m_lines.voltage(), m_voltage);
    updateAxes();
    showCount();
    m_plot->replot();
}

// Runs after each layout of the plot, including those its own rebuild causes; the tolerance ends
// that cycle. Lines made for 800 pixels stay at 830 and are rebuilt at 850. During a pause nothing
// is rebuilt, as that would move the picture on to the present.
void TrendWindow::fitWidth() {
    const int width = m_plot->axisRect()->width();
    if (width < 1 || m_pause->isChecked()) {
        return;
    }
    if (std::abs(width - m_lines.width()) > WidthTolerance * m_lines.width()) {
        rebuild();
    }
}

void TrendWindow::updateAxes() {
    // The date appears only when the range is longer than a day; at exactly 24 hours the labels
    // still show the time alone.
    m_timeTicker->setDateTimeFormat(m_lines.to() - m_lines.from() > DayMs
                                        ? QStringLiteral("MM-dd HH:mm")
                                        : QStringLiteral("HH:mm:ss"));
    m_plot->xAxis->setRange(m_lines.from() / MsPerSecond, m_lines.to() / MsPerSecond);
    fitAxis(m_plot->yAxis, m_lines.moisture(), 0.5, {0.0, 100.0});
    fitAxis(m_plot->yAxis2, m_lines.voltage(), 0.05, {0.0, 5.0});
}

void TrendWindow::showCount() {
    // Counts the whole series, not just the points within the chosen span.
    const ValueSeries& series = m_values.series();
    QString text = tr("%1 个点").arg(series.size());
    if (series.dropped() > 0) {
        text += QStringLiteral(" · ") + tr("已丢弃最早的 %1 个").arg(series.dropped());
    }
    m_count->setText(text);
}

void TrendWindow::showValuesAt(double x) {
    // Searches the recorded series, not the thinned lines, so the readout can name a point that is
    // not drawn. Its time is the point's own, not the mouse's.
    const ValuePoint* point = m_values.series().nearest(wallTimeOf(x));
    if (point == nullptr) {
        clearValues();
        return;
    }
    const auto moisture = moisturePercent(*point);
    const auto voltage = voltageVolts(*point);
    const QString none = QStringLiteral("—");
    const double pointX = trendX(point->time);
    m_readout->setText(tr("%1 · 站 %2 · 水分 %3 % · 电压 %4 V")
                           .arg(dateTimeOf(pointX).toString(QStringLiteral("HH:mm:ss.zzz")),
                                QString::number(point->station),
                                moisture ? QString::number(*moisture, 'f', 2) : none,
                                voltage ? QString::number(*voltage, 'f', 3) : none));
    m_moistureMark->data()->clear();
    m_voltageMark->data()->clear();
    // A missing value has a dash in the readout and no dot on its axis.
    if (moisture) {
        m_moistureMark->addData(pointX / MsPerSecond, *moisture);
    }
    if (voltage) {
        m_voltageMark->addData(pointX / MsPerSecond, *voltage);
    }
    // Queued, so that several mouse moves in one pass of the event loop cost one replot.
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TrendWindow::clearValues() {
    m_readout->clear();
    m_moistureMark->data()->clear();
    m_voltageMark->data()->clear();
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace kv7000
