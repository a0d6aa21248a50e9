#pragma once

#include "datalog/trend_lines.h"

#include <QTimer>
#include <QWidget>
#include <qcustomplot.h>

class QCheckBox;
class QComboBox;
class QLabel;

namespace kv7000 {

class ValueRecorder;

// The plot of the trend window: it tells where the mouse is over the axes' rectangle.
class TrendPlot : public QCustomPlot {
    Q_OBJECT

public:
    explicit TrendPlot(QWidget* parent = nullptr);

signals:
    // The time under the mouse, in milliseconds since the epoch; left() when it leaves the plot.
    void hovered(double x);
    void left();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// The trend window: moisture (%) and voltage (V) of the recorded points against time, on two
// value axes, live; the last ten minutes, the last hour or all of the run; pause; the values of
// the point under the mouse. It draws what TrendLines keeps, about two points per pixel, and
// redraws at most twice a second however fast points come, so an hour at 20 points a second stays
// as light to draw as a minute. Not modal.
class TrendWindow : public QWidget {
    Q_OBJECT

public:
    explicit TrendWindow(const ValueRecorder& values, QWidget* parent = nullptr);

    void setSpan(TrendSpan span);
    void setPaused(bool paused);
    // Tells the values of the point nearest to `x` (milliseconds since the epoch).
    void showValuesAt(double x);

    // The plot's keys are seconds since the epoch, as its time axis counts them.
    QCustomPlot* plot() const { return m_plot; }
    QCPCurve* moistureLine() const { return m_moisture; }
    QCPCurve* voltageLine() const { return m_voltage; }
    const TrendLines& lines() const { return m_lines; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow(const ValuePoint& point);
    // Shows what the lines took since the last time.
    void draw();
    void rebuild();
    void fitWidth();
    void updateAxes();
    void showCount();
    void clearValues();
    bool live() const;

    const ValueRecorder& m_values;
    TrendLines m_lines;
    TrendPlot* m_plot;
    QCPCurve* m_moisture;
    QCPCurve* m_voltage;
    QCPGraph* m_moistureMark;
    QCPGraph* m_voltageMark;
    QSharedPointer<QCPAxisTickerDateTime> m_timeTicker;
    QComboBox* m_span;
    QCheckBox* m_pause;
    QLabel* m_readout;
    QLabel* m_count;
    QTimer m_drawTimer;
    bool m_rebuildDue = false;
};

} // namespace kv7000
