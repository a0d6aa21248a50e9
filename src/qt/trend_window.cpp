#include "qt/trend_window.h"

#include "qt/value_recorder.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace kv7000 {
namespace {

constexpr TrendSpan Spans[] = {TrendSpan::LastTenMinutes, TrendSpan::LastHour, TrendSpan::All};
// A change of the plot's width smaller than this share keeps the lines as they are, so that axis
// labels growing by a digit do not rebuild them.
constexpr double WidthTolerance = 0.05;
constexpr double DayMs = 24 * 60 * 60 * 1000.0;
// New points are drawn together, at most twice a second: each drawing lays out the axes and the
// chart works out both lines' shapes afresh, some 20 ms for 2000 points on a slow machine.
constexpr int DrawIntervalMs = 500;

const QColor MoistureColour(30, 110, 200);
const QColor VoltageColour(210, 110, 20);

WallTime wallTimeOf(double x) {
    return WallTime(std::chrono::duration_cast<WallClock::duration>(
        std::chrono::duration<double, std::milli>(x)));
}

QDateTime dateTimeOf(double x) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(x)));
}

// Writes what changed in `line` since its last changes into `series`, which held it before.
void mirror(MinMaxLine& line, QLineSeries* series) {
    const MinMaxLine::Changes changes = line.takeChanges();
    const int dropped = std::min(static_cast<int>(changes.droppedFront), series->count());
    if (dropped > 0) {
        series->removePoints(0, dropped);
    }
    const auto& points = line.points();
    const int first = std::min(static_cast<int>(changes.firstChanged), series->count());
    if (first < series->count()) {
        series->removePoints(first, series->count() - first);
    }
    QList<QPointF> added;
    for (std::size_t i = static_cast<std::size_t>(first); i < points.size(); ++i) {
        added.append(QPointF(points[i].x, points[i].y));
    }
    if (!added.isEmpty()) {
        series->append(added);
    }
}

void replaceAll(MinMaxLine& line, QLineSeries* series) {
    line.takeChanges();
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(line.points().size()));
    for (const TrendPoint& point : line.points()) {
        points.append(QPointF(point.x, point.y));
    }
    series->replace(points);
}

// The axis range around the line's values, with some room; `fallback` while it has none.
void fitAxis(QValueAxis* axis, const MinMaxLine& line, double leastRoom,
             std::pair<double, double> fallback) {
    const auto range = line.valueRange().value_or(fallback);
    const double room = std::max((range.second - range.first) * 0.1, leastRoom);
    axis->setRange(range.first - room, range.second + room);
    axis->applyNiceNumbers();
}

QLineSeries* makeLine(const QString& name, const QColor& colour) {
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(1.5);
    series->setPen(pen);
    return series;
}

QScatterSeries* makeMark(const QColor& colour) {
    auto* mark = new QScatterSeries;
    mark->setMarkerSize(8.0);
    mark->setColor(colour);
    mark->setBorderColor(colour);
    return mark;
}

} // namespace

TrendChartView::TrendChartView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent) {
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing);
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    if (chart()->plotArea().contains(position)) {
        emit hovered(chart()->mapToValue(position).x());
    } else {
        emit left();
    }
    QChartView::mouseMoveEvent(event);
}

void TrendChartView::leaveEvent(QEvent* event) {
    emit left();
    QChartView::leaveEvent(event);
}

TrendWindow::TrendWindow(const ValueRecorder& values, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_values(values)
    , m_lines(values.series())
    , m_chart(new QChart)
    , m_moisture(makeLine(tr("水分 (%)"), MoistureColour))
    , m_voltage(makeLine(tr("电压 (V)"), VoltageColour))
    , m_moistureMark(makeMark(MoistureColour))
    , m_voltageMark(makeMark(VoltageColour))
    , m_timeAxis(new QDateTimeAxis)
    , m_moistureAxis(new QValueAxis)
    , m_voltageAxis(new QValueAxis)
    , m_span(new QComboBox(this))
    , m_pause(new QCheckBox(tr("暂停"), this))
    , m_readout(new QLabel(this))
    , m_count(new QLabel(this)) {
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(tr("趋势图"));
    resize(900, 480);

    m_timeAxis->setTitleText(tr("时间"));
    m_moistureAxis->setTitleText(tr("水分 (%)"));
    m_voltageAxis->setTitleText(tr("电压 (V)"));
    m_moistureAxis->setLinePenColor(MoistureColour);
    m_voltageAxis->setLinePenColor(VoltageColour);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_moistureAxis, Qt::AlignLeft);
    m_chart->addAxis(m_voltageAxis, Qt::AlignRight);
    for (auto [series, axis] : {std::pair<QXYSeries*, QValueAxis*>{m_moisture, m_moistureAxis},
                                {m_voltage, m_voltageAxis},
                                {m_moistureMark, m_moistureAxis},
                                {m_voltageMark, m_voltageAxis}}) {
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(axis);
    }
    for (QScatterSeries* mark : {m_moistureMark, m_voltageMark}) {
        for (QLegendMarker* marker : m_chart->legend()->markers(mark)) {
            marker->setVisible(false);
        }
    }
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setMargins(QMargins(4, 4, 4, 4));

    auto* view = new TrendChartView(m_chart, this);
    view->setObjectName(QStringLiteral("trendChart"));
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
    layout->addWidget(view, 1);

    connect(m_span, &QComboBox::currentIndexChanged, this,
            [this](int index) { setSpan(Spans[std::clamp(index, 0, 2)]); });
    connect(m_pause, &QCheckBox::toggled, this, [this](bool paused) {
        if (!paused) {
            rebuild();
        }
    });
    connect(view, &TrendChartView::hovered, this, &TrendWindow::showValuesAt);
    connect(view, &TrendChartView::left, this, &TrendWindow::clearValues);
    // Later, not inside the chart's own layout pass, which the new lines and ranges would upset.
    connect(m_chart, &QChart::plotAreaChanged, this, &TrendWindow::fitWidth, Qt::QueuedConnection);
    connect(&values, &ValueRecorder::pointAdded, this, &TrendWindow::follow);
    m_drawTimer.setSingleShot(true);
    m_drawTimer.setInterval(DrawIntervalMs);
    connect(&m_drawTimer, &QTimer::timeout, this, &TrendWindow::draw);
    rebuild();
}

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

void TrendWindow::setPaused(bool paused) {
    m_pause->setChecked(paused);
}

bool TrendWindow::live() const {
    return isVisible() && !m_pause->isChecked();
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_pause->isChecked()) {
        rebuild();
    }
}

void TrendWindow::follow(const ValuePoint& point) {
    if (!live()) {
        return;
    }
    if (!m_rebuildDue && !m_lines.follow(point)) {
        m_rebuildDue = true;
    }
    if (!m_drawTimer.isActive()) {
        m_drawTimer.start();
    }
}

void TrendWindow::draw() {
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
}

void TrendWindow::rebuild() {
    m_rebuildDue = false;
    m_lines.setWidth(static_cast<int>(m_chart->plotArea().width()));
    m_lines.rebuild(WallClock::now());
    replaceAll(m_lines.moisture(), m_moisture);
    replaceAll(m_lines.voltage(), m_voltage);
    updateAxes();
    showCount();
}

void TrendWindow::fitWidth() {
    const double width = m_chart->plotArea().width();
    if (width < 1.0 || m_pause->isChecked()) {
        return;
    }
    if (std::abs(width - m_lines.width()) > WidthTolerance * m_lines.width()) {
        rebuild();
    }
}

void TrendWindow::updateAxes() {
    m_timeAxis->setFormat(m_lines.to() - m_lines.from() > DayMs ? QStringLiteral("MM-dd HH:mm")
                                                                : QStringLiteral("HH:mm:ss"));
    m_timeAxis->setRange(dateTimeOf(m_lines.from()), dateTimeOf(m_lines.to()));
    fitAxis(m_moistureAxis, m_lines.moisture(), 0.5, {0.0, 100.0});
    fitAxis(m_voltageAxis, m_lines.voltage(), 0.05, {0.0, 5.0});
}

void TrendWindow::showCount() {
    const ValueSeries& series = m_values.series();
    QString text = tr("%1 个点").arg(series.size());
    if (series.dropped() > 0) {
        text += QStringLiteral(" · ") + tr("已丢弃最早的 %1 个").arg(series.dropped());
    }
    m_count->setText(text);
}

void TrendWindow::showValuesAt(double x) {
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
    m_moistureMark->clear();
    m_voltageMark->clear();
    if (moisture) {
        m_moistureMark->append(pointX, *moisture);
    }
    if (voltage) {
        m_voltageMark->append(pointX, *voltage);
    }
}

void TrendWindow::clearValues() {
    m_readout->clear();
    m_moistureMark->clear();
    m_voltageMark->clear();
}

} // namespace kv7000
