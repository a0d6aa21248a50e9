// The trend window offscreen: recorded points drawn as two lines on their own axes, live, paused,
// over the chosen span, with the values under the mouse.

#include "line_bytes.h"
#include "qt/trend_window.h"
#include "qt/value_recorder.h"

#include <QImage>
#include <QLabel>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;

constexpr auto Period = 50ms;
const QColor MoistureColour(30, 110, 200);
const QColor VoltageColour(210, 110, 20);

// An answered read of moisture and voltage, the reply's last byte `at`.
Exchange readAt(LineTime at, std::uint16_t moisture, std::uint16_t millivolts) {
    char reply[32];
    std::snprintf(reply, sizeof reply, "01 03 04 %02X %02X %02X %02X", moisture >> 8,
                  moisture & 0xFF, millivolts >> 8, millivolts & 0xFF);
    Exchange exchange;
    exchange.kind = ExchangeKind::Read;
    exchange.outcome = Outcome::Answered;
    exchange.request = testing::frame("01 03 00 00 00 02");
    exchange.reply = testing::frame(reply);
    exchange.sent = at;
    return exchange;
}

// How many pixels of the picture are close to `colour`.
int pixelsLike(const QImage& picture, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

class TrendWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawsMoistureAndVoltageOnTheirOwnAxes();
    void followsALongRunWithAboutTwoPointsAPixel();
    void pausedItTakesNothingNewAndCatchesUpAfter();
    void tellsTheValuesOfThePointUnderTheMouse();

private:
    // `count` reads, one every 50 ms from the last one fed; moisture climbs 0.01 % a read.
    void feed(int count);
    // Whether the chart shows what the reduced lines hold; it draws a little after points come.
    bool drawn() const {
        return sameAs(m_window->lines().moisture(), m_window->moistureLine()) &&
               sameAs(m_window->lines().voltage(), m_window->voltageLine());
    }
    // Point by point, in the line's order; the plot counts seconds, the lines milliseconds.
    static bool sameAs(const MinMaxLine& line, const QCPCurve* curve) {
        if (static_cast<std::size_t>(curve->dataCount()) != line.points().size()) {
            return false;
        }
        auto drawn = curve->data()->constBegin();
        for (const TrendPoint& point : line.points()) {
            if (!qFuzzyCompare(drawn->key * 1000.0, point.x) || drawn->value != point.y) {
                return false;
            }
            ++drawn;
        }
        return true;
    }
    QCPRange range(QCPAxis::AxisType side) const {
        return m_window->plot()->axisRect()->axis(side)->range();
    }

    std::unique_ptr<ValueRecorder> m_values;
    std::unique_ptr<TrendWindow> m_window;
    LineTime m_next;
    int m_fed = 0;
};

void TrendWindowTest::init() {
    m_values = std::make_unique<ValueRecorder>();
    m_window = std::make_unique<TrendWindow>(*m_values);
    m_next = LineClock::now();
    m_fed = 0;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TrendWindowTest::cleanup() {
    m_window.reset();
    m_values.reset();
}

void TrendWindowTest::feed(int count) {
    for (int i = 0; i < count; ++i, ++m_fed) {
        const auto moisture = static_cast<std::uint16_t>(1200 + m_fed % 200);
        const auto millivolts = static_cast<std::uint16_t>(3300 + m_fed % 7);
        m_values->take(readAt(m_next, moisture, millivolts));
        m_next += Period;
    }
}

void TrendWindowTest::drawsMoistureAndVoltageOnTheirOwnAxes() {
    feed(200);
    QTRY_VERIFY(drawn());
    QVERIFY(m_window->moistureLine()->dataCount() > 10);
    QVERIFY(m_window->voltageLine()->dataCount() > 10);
    // 12.00 % to 13.99 % on the left, 3.300 V to 3.306 V on the right, the last ten minutes of the
    // run on the time axis (in seconds).
    QVERIFY(range(QCPAxis::atLeft).lower <= 12.0 && range(QCPAxis::atLeft).upper >= 13.99);
    QVERIFY(range(QCPAxis::atRight).lower <= 3.3 && range(QCPAxis::atRight).upper >= 3.306);
    const double lastKey =
        m_window->moistureLine()->data()->at(m_window->moistureLine()->dataCount() - 1)->key;
    QVERIFY(range(QCPAxis::atBottom).upper >= lastKey);
    QCOMPARE(qRound(range(QCPAxis::atBottom).size()), 600);

    const QImage picture = m_window->plot()->grab().toImage();
    QVERIFY(pixelsLike(picture, MoistureColour) > 50);
    QVERIFY(pixelsLike(picture, VoltageColour) > 50);
}

// Fifteen minutes at twenty points a second, followed live over the last ten minutes and then
// shown whole: the chart holds what the reduced lines hold, about two points a pixel.
void TrendWindowTest::followsALongRunWithAboutTwoPointsAPixel() {
    feed(20 * 60 * 15);
    QTRY_VERIFY(drawn());
    const int width = m_window->lines().width();
    QVERIFY(std::abs(m_window->plot()->axisRect()->width() - width) <= 0.05 * width);
    QVERIFY(m_window->moistureLine()->dataCount() <= 2 * width + 4);

    m_window->setSpan(TrendSpan::All);
    feed(20 * 60);
    QTRY_VERIFY(drawn());
    QVERIFY(m_window->moistureLine()->dataCount() <= 2 * width + 4);
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("trendCount"))->text(),
             QStringLiteral("19200 个点"));
}

void TrendWindowTest::pausedItTakesNothingNewAndCatchesUpAfter() {
    feed(20);
    QTRY_VERIFY(drawn());
    const int before = m_window->moistureLine()->dataCount();
    m_window->setPaused(true);
    feed(2000);
    // Longer than the window waits to draw what came.
    QTest::qWait(700);
    QCOMPARE(m_window->moistureLine()->dataCount(), before);
    m_window->setPaused(false);
    QVERIFY(drawn());
    QVERIFY(m_window->moistureLine()->dataCount() > before);
}

void TrendWindowTest::tellsTheValuesOfThePointUnderTheMouse() {
    feed(40);
    const ValuePoint& point = m_values->series().at(34); // 12.34 %, 3.306 V
    m_window->showValuesAt(trendX(point.time) + 10.0);
    const QString readout = m_window->findChild<QLabel*>(QStringLiteral("trendReadout"))->text();
    QVERIFY2(readout.contains(QStringLiteral("12.34 %")), qPrintable(readout));
    QVERIFY2(readout.contains(QStringLiteral("3.306 V")), qPrintable(readout));
}

} // namespace kv7000

QTEST_MAIN(kv7000::TrendWindowTest)
#include "trend_window_test.moc"
