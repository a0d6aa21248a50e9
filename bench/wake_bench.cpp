// Sleeping sensor: from the sensor's waking (its upload in mode 1) to the last of four writes
// confirmed, against the sum of their round trips plus one probe interval; and the probes sent
// per sleep period when the sensor is polled (mode 0). A virtual sensor on a pty, sleeping 2 s and
// awake 200 ms, and the tool's own handlers, monitor and wake queue in this process.
#include "bench_support.h"
#include "form/tool.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "qt/monitor_timer.h"
#include "qt/port_map.h"
#include "qt/qt_serial_port.h"
#include "qt/wake_timer.h"
#include "sensor/pty_sensor.h"
#include "wait_for.h"
#include "wake/wake_queue.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using namespace kv7000;
using namespace std::chrono_literals;

// Drops the tool's messages; the results come from the exchanges and counters alone.
class NoMessages : public MessageOutlet {
public:
    void show(const Message&) override {}
};

constexpr auto SensorSecond = 20ms;
// Used for the printed sleep period only: 10 * 10 * 20 ms = 2000 ms.
constexpr int SleepTime = 10; // tens of sensor seconds: 2 s asleep
constexpr auto ProbeInterval = 500ms;

struct Run {
    double wakeToLastMs = 0;
    double roundTripsMs = 0;
    int probes = 0;
};

// Builds a fresh sensor, port and tool, queues four writes while the sensor sleeps and waits until
// the queue is empty. With mode 1 the waking time comes from the upload; with mode 0 only the
// probe count is of use.
Run runOnce(std::uint16_t mode) {
    sensor::PtySensorSettings settings;
    settings.slave.drift = false;
    settings.slave.sleeping = true;
    settings.slave.sensorSecond = SensorSecond;
    settings.slave.registers[static_cast<std::size_t>(sensor::Register::Mode)] = mode;
    std::mutex mutex;
    std::vector<LineTime> uploads;
    // Stamps each 19-byte frame the sensor sends as an upload. The echo of a write has 8 bytes and
    // is passed over. The lock guards the list against the reading further down.
    settings.trace = [&](sensor::Direction direction, std::span<const std::uint8_t> bytes) {
        if (direction == sensor::Direction::Sent && bytes.size() == 19) {
            const std::lock_guard lock(mutex);
            uploads.push_back(LineClock::now());
        }
    };
    // Declared after the mutex and the list its trace refers to, so it is destroyed before them.
    sensor::PtySensor sensor(settings);
    PortMap map;
    map.setDevice(1, QString::fromStdString(sensor.slavePath()));
    QtSerialPort port(map);
    NoMessages messages;
    Tool tool(port, messages);
    connectHandlers(tool);
    MonitorTimer monitorTimer(tool.monitor);
    port.setLineObserver(&monitorTimer);
    WakeQueue queue(tool, [] { return LineClock::now(); });
    WakeTimer wakeTimer(queue);
    // An exchange or a handler may change what the queue waits for, so the timer is set anew after
    // either.
    tool.addExchangeListener([&](const Exchange&) { wakeTimer.rearm(); });
    tool.gate.setAfterHandlers([&] { wakeTimer.rearm(); });
    load(tool);
    queue.setEnabled(true);
    // In mode 1 the 60 s interval outlasts the 10 s wait below, so the upload has to start the
    // writes, not a probe.
    queue.setProbeInterval(mode == 1 ? 60000ms : ProbeInterval);

    Run run;
    double roundTrips = 0;
    LineTime lastConfirmed{};
    // The time of confirmation is computed as sent plus round trip, so delays in calling this
    // listener do not count. Each answer overwrites the last, which leaves the final one.
    tool.addExchangeListener([&](const Exchange& exchange) {
        if (exchange.outcome == Outcome::Answered && exchange.roundTrip) {
            roundTrips += std::chrono::duration<double, std::milli>(*exchange.roundTrip).count();
            lastConfirmed = exchange.sent + *exchange.roundTrip;
        }
    });
    // 300 ms outlasts the 200 ms awake window and ends well inside the 2 s sleep.
    testing::runEventLoop(300); // asleep now
    const auto requestsBefore = tool.monitor.counters().requests;
    const std::pair<int, const char*> writes[] = {{0, "1.2"}, {1, "3"}, {2, "10"}, {3, "10"}};
    for (const auto& [index, value] : writes) {
        // The value fields lie two above the button index: cmdSet(0) takes txtValue[2], cmdSet(3)
        // takes txtValue[5].
        tool.window.txtValue[static_cast<std::size_t>(index + 2)].text = value;
        click(tool, "cmdSet(" + std::to_string(index) + ")");
    }
    const auto clicked = LineClock::now();
    testing::waitFor([&] { return queue.waiting().empty(); }, 10000);
    run.roundTripsMs = roundTrips;
    // Stays at the clicks when no upload follows them, as in mode 0.
    LineTime woke = clicked;
    {
        const std::lock_guard lock(mutex);
        // Uploads are appended in time order, so the first one after the clicks is the waking that
        // released the writes.
        for (const LineTime upload : uploads) {
            if (upload > clicked) {
                woke = upload;
                break;
            }
        }
    }
    run.wakeToLastMs = std::chrono::duration<double, std::milli>(lastConfirmed - woke).count();
    // The operator's four sends and the four of the awake window are not probes.
    run.probes = static_cast<int>(tool.monitor.counters().requests - requestsBefore) - 8;
    // The callback and the observer refer to timers declared after the tool and the port, hence
    // destroyed before them. Both are detached first so that neither is called during the
    // teardown.
    tool.gate.setAfterHandlers({});
    port.setLineObserver(nullptr);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int Rounds = 5;
    std::printf("%s\n", kv7000::bench::machineLine().c_str());
    std::printf("mode 1 (upload on waking): waking to last of four confirmed, against the sum of "
                "their round trips + one probe interval (%lld ms)\n",
                static_cast<long long>(ProbeInterval.count()));
    std::vector<double> ratios;
    for (int round = 0; round < Rounds; ++round) {
        const Run run = runOnce(1);
        // With round trips of 80 ms the budget is 580 ms, so a wake-to-last time of 290 ms gives a
        // ratio of 0.50.
        const double budget = run.roundTripsMs + static_cast<double>(ProbeInterval.count());
        ratios.push_back(run.wakeToLastMs / budget);
        std::printf("  round %d: %.1f ms, round trips %.1f ms, ratio %.2f\n", round + 1,
                    run.wakeToLastMs, run.roundTripsMs, run.wakeToLastMs / budget);
    }
    // Sorting puts the median at index 5 / 2 = 2, the middle of five.
    std::sort(ratios.begin(), ratios.end());
    std::printf("  median ratio %.2f (goal: at most 1.00)\n", ratios[ratios.size() / 2]);
    const Run polled = runOnce(0);
    std::printf("mode 0 (probed): %d probes until confirmed, sleep period %lld ms, probe interval "
                "%lld ms\n",
                polled.probes, static_cast<long long>((SleepTime * 10 * SensorSecond).count()),
                static_cast<long long>(ProbeInterval.count()));
    return 0;
}
