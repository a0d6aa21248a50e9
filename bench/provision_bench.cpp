// Provisioning a bench of twenty awake virtual sensors in a row: the time from the start of each
// run to its outcome, against the bare wire time of its requests and replies at 9600 baud (10 bits
// a byte). Each run writes all five settings and a new address, so it makes nine requests. The
// sensors answer at the pace of the line (paced pty); the tool's own handlers, monitor and
// provisioning run are in this process.
#include "bench_support.h"
#include "form/tool.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "qt/monitor_timer.h"
#include "qt/port_map.h"
#include "qt/provision_runner.h"
#include "qt/qt_serial_port.h"
#include "sensor/pty_sensor.h"

#include <QCoreApplication>
#include <cstdio>
#include <vector>

namespace {

using namespace kv7000;

class NoMessages : public MessageOutlet {
public:
    void show(const Message&) override {}
};

constexpr int Sensors = 20;
constexpr double BitsPerByte = 10.0;
constexpr double Baud = 9600.0;

struct Run {
    double runMs = 0;
    double wireMs = 0;
    int requests = 0;
    bool provisioned = false;
};

Run provisionOne(int number, const Profile& profile) {
    sensor::PtySensorSettings settings;
    settings.slave.drift = false;
    settings.paced = true;
    sensor::PtySensor sensor(settings);
    PortMap map;
    map.setDevice(1, QString::fromStdString(sensor.slavePath()));
    QtSerialPort port(map);
    NoMessages messages;
    Tool tool(port, messages);
    connectHandlers(tool);
    MonitorTimer monitorTimer(tool.monitor);
    port.setLineObserver(&monitorTimer);
    ProvisionRunner runner(tool, nullptr, chineseWording());
    Run run;
    std::size_t bytes = 0;
    tool.addExchangeListener([&](const Exchange& exchange) {
        bytes += exchange.request.size() + exchange.reply.size();
        ++run.requests;
    });
    load(tool);
    const auto started = bench::Clock::now();
    bench::runUntilCalled(
        [&](std::function<void()> done) {
            QObject::connect(&runner, &ProvisionRunner::ended, [done] { done(); });
            runner.start({profile, static_cast<std::uint8_t>(number + 2)});
        },
        10000);
    run.runMs = std::chrono::duration<double, std::milli>(bench::Clock::now() - started).count();
    run.wireMs = static_cast<double>(bytes) * BitsPerByte / Baud * 1000.0;
    run.provisioned = runner.run().result().outcome == ProvisionOutcome::Provisioned;
    port.setLineObserver(nullptr);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Profile profile = std::get<Profile>(
        parseProfile("format = 1\nrange_coefficient = 1.2\nmoisture_offset = 3\nsleep_time = 20\n"
                     "wake_time = 5\nmode = 1\n"));
    std::printf("%s\n", bench::machineLine().c_str());
    std::printf("%d awake sensors in a row, five settings and a new address each, 9600 baud\n",
                Sensors);
    std::vector<double> runs;
    std::vector<double> ratios;
    double wire = 0;
    int failed = 0;
    for (int i = 0; i < Sensors; ++i) {
        const Run run = provisionOne(i, profile);
        failed += run.provisioned ? 0 : 1;
        runs.push_back(run.runMs);
        ratios.push_back(run.runMs / run.wireMs);
        wire = run.wireMs;
        std::printf("  sensor %2d: %6.1f ms, %d requests, wire %.1f ms, ratio %.2f%s\n", i + 1,
                    run.runMs, run.requests, run.wireMs, run.runMs / run.wireMs,
                    run.provisioned ? "" : " (not provisioned)");
    }
    const auto time = bench::spreadOf(runs);
    const auto ratio = bench::spreadOf(ratios);
    std::printf(
        "per sensor: median %.1f ms, p99 %.1f ms; wire %.1f ms; ratio median %.2f, p99 %.2f "
        "(goal: at most 1.50); %d not provisioned\n",
        time.median, time.p99, wire, ratio.median, ratio.p99, failed);
    return failed == 0 ? 0 : 1;
}
