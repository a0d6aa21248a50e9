// The trend window's cost when a sensor is read twenty times a second for an hour: the time to
// follow each point, a live drawing of the points that came since the last one (at most two a
// second, painting included), drawing the whole run afresh (a change of span), the points each
// line keeps, and the share of one core that adds up to. Run offscreen:
// QT_QPA_PLATFORM=offscreen trend_bench [HOURS]
#include "bench_support.h"
#include "protocol/crc16.h"
#include "qt/trend_window.h"
#include "qt/value_recorder.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace kv7000;
using namespace std::chrono_literals;

constexpr int PointsPerSecond = 20;
constexpr int DrawsPerSecond = 2;
constexpr int LiveDraws = 20;

Exchange readAt(LineTime at, std::uint16_t moisture, std::uint16_t millivolts) {
    Exchange exchange;
    exchange.kind = ExchangeKind::Read;
    exchange.outcome = Outcome::Answered;
    exchange.request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
    exchange.reply = {0x01,
                      0x03,
                      0x04,
                      static_cast<std::uint8_t>(moisture >> 8),
                      static_cast<std::uint8_t>(moisture & 0xFF),
                      static_cast<std::uint8_t>(millivolts >> 8),
                      static_cast<std::uint8_t>(millivolts & 0xFF)};
    const std::uint16_t crc = crc16Modbus(exchange.reply);
    exchange.reply.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    exchange.reply.push_back(static_cast<std::uint8_t>(crc >> 8));
    exchange.sent = at;
    return exchange;
}

const char* spanName(TrendSpan span) {
    switch (span) {
    case TrendSpan::LastTenMinutes:
        return "last 10 min";
    case TrendSpan::LastHour:
        return "last hour";
    case TrendSpan::All:
        break;
    }
    return "all";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double hours = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int points = static_cast<int>(hours * 3600 * PointsPerSecond);

    std::printf("%s\n", bench::machineLine().c_str());
    std::printf("| span | points | follow per point (us) | live drawing, median (ms) | whole run "
                "afresh (ms) | points per line | plot width (px) | CPU share (%%) |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const TrendSpan span : {TrendSpan::LastTenMinutes, TrendSpan::LastHour, TrendSpan::All}) {
        ValueRecorder values;
        TrendWindow window(values);
        window.resize(1200, 600);
        window.show();
        window.setSpan(span);
        QCoreApplication::processEvents();

        LineTime at = LineClock::now();
        const auto start = bench::Clock::now();
        for (int n = 0; n < points; ++n) {
            values.take(readAt(at, static_cast<std::uint16_t>(1000 + n % 500),
                               static_cast<std::uint16_t>(3300 + n % 17)));
            at += 50ms;
        }
        const double follow = bench::Micros(bench::Clock::now() - start).count() / points;

        // A change of span draws the whole run afresh; twice, to come back to the span measured.
        const auto drawStart = bench::Clock::now();
        window.setSpan(span == TrendSpan::All ? TrendSpan::LastHour : TrendSpan::All);
        window.setSpan(span);
        QCoreApplication::processEvents();
        const double draw = bench::Micros(bench::Clock::now() - drawStart).count() / 2000.0;

        // Live: the points of one drawing's interval come, the drawing timer fires, and the
        // event loop draws and paints them.
        std::vector<double> live;
        for (int draw = 0; draw < LiveDraws; ++draw) {
            for (int n = 0; n < PointsPerSecond / DrawsPerSecond; ++n) {
                values.take(readAt(at, 1000, 3300));
                at += 50ms;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / DrawsPerSecond + 20));
            const auto drawn = bench::Clock::now();
            QCoreApplication::processEvents();
            live.push_back(bench::Micros(bench::Clock::now() - drawn).count() / 1000.0);
        }
        const double liveDraw = bench::spreadOf(live).median;

        const double share = (follow * PointsPerSecond + liveDraw * 1000.0 * DrawsPerSecond) / 1e4;
        std::printf("| %s | %d | %s | %s | %s | %d | %d | %s |\n", spanName(span), points,
                    bench::fixed(follow, 2).c_str(), bench::fixed(liveDraw, 2).c_str(),
                    bench::fixed(draw, 2).c_str(), window.moistureLine()->dataCount(),
                    window.lines().width(), bench::fixed(share, 2).c_str());
    }
    return 0;
}
