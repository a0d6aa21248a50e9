// Time the scan takes to find a sensor, against the sweep of tools that ask every station with a
// fixed timeout: a second a probe over stations 1 to 247 at one baud rate, 247 s to cover one
// rate. The scan runs as the program runs it (the QSerialPort adapter, the event loop, the steady
// clock) against a virtual sensor on a pty that hears and answers only at its own baud rate.
//
//   scan_bench [RUNS]       (5 unless given)
//
// Times, each the median of RUNS searches: a sensor at address 17 at each of the window's four
// baud rates; a port where nothing answers; and, once, the station sweep at 9600 baud where only
// the sensor answers. Prints one table with the ratios to 247 s both ways.

#include "bench_support.h"
#include "qt/qt_serial_port.h"
#include "qt/scan_runner.h"
#include "sensor/pty_sensor.h"

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

using namespace kv7000;
using namespace kv7000::bench;

constexpr std::uint8_t Address = 17;
constexpr double FixedTimeoutSweepMs = 247 * 1000.0;
constexpr int SearchTimeoutMs = 60'000;

struct Search {
    std::optional<int> sensorBaud; // none: nothing answers
    bool sweepStations = false;
};

// One search on COM1; its time in milliseconds, or nothing when it did not find what it should.
std::optional<double> timeSearch(const Search& search) {
    sensor::PtySensorSettings settings;
    settings.slave.address = Address;
    settings.slave.ownBaud = search.sensorBaud.value_or(9600);
    settings.slave.faults.noReply = !search.sensorBaud;
    const sensor::PtySensor sensor(settings);
    PortMap map;
    map.setDevice(1, QString::fromStdString(sensor.slavePath()));
    QtSerialPort port(map);
    ScanRunner runner(port);
    FinderOptions options;
    options.ports = {{1, sensor.slavePath()}};
    options.sweepStations = search.sweepStations;

    Clock::time_point started;
    const bool ended = runUntilCalled(
        [&](const std::function<void()>& done) {
            QObject::connect(&runner, &ScanRunner::finished, done);
            started = Clock::now();
            runner.start(options);
        },
        SearchTimeoutMs);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    const auto& found = runner.finder().results().sensors;
    const bool right = search.sensorBaud ? found.size() == 1 && found[0].address == Address &&
                                               found[0].baud == *search.sensorBaud
                                         : found.empty();
    if (!ended || !right) {
        return std::nullopt;
    }
    return ms;
}

void printRow(const std::string& what, const Search& search, int runs) {
    std::vector<double> times;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        if (const auto ms = timeSearch(search)) {
            times.push_back(*ms);
        } else {
            ++failed;
        }
    }
    const double median = spreadOf(times).median;
    std::cout << "| " << what << " | " << runs << " | " << failed << " | " << fixed(median, 0)
              << " | " << fixed(median / FixedTimeoutSweepMs, 4) << " | "
              << ratioText(FixedTimeoutSweepMs, median) << " |" << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::cout << "Scan of one port, baud rates 9600, 19200, 4800, 2400; median of " << runs
              << " searches a row (the station sweep: one)\n"
              << machineLine() << "\n\n"
              << "| search | runs | failed | median ms | scan / 247 s sweep | 247 s sweep / scan "
                 "|\n|---|---|---|---|---|---|\n";
    for (const int baud : DefaultScanBauds) {
        printRow("sensor at " + std::to_string(baud) + " baud found", {baud}, runs);
    }
    printRow("nothing answers: all four rates tried", {std::nullopt}, runs);
    printRow("station sweep 1 to 247 at 9600 baud, sensor only", {9600, true}, 1);
    return 0;
}
