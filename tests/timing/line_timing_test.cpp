#include "datalog/data_log.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "monitor/exchange_text.h"
#include "protocol/hex_text.h"
#include "recording_outlet.h"
#include "scheduled_sensor.h"
#include "wake/wake_queue.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += FormatHex(byte) + " ";
    }
    return text;
}

constexpr int Seeds = 200;
constexpr auto RunFor = 6s;
constexpr auto Step = 1ms;
// Distinct registers a setting can be written to, a read and an address read: the most that can
// wait at once.
constexpr std::size_t MostWaiting = 8;

// Reads of one length always start at the same register, so that two reads of the same shape,
// which no one can tell apart on the line, ask for the same registers; seven start at register 0,
// as the sensor's uploads do.
int startOf(int count) {
    return count == 7 ? 0 : (count * 3) % 5;
}

struct Schedule {
    const char* name;
    ScheduledSensor::Timing timing;
    bool wakeWait;
    // The operator's pause between actions, at most.
    std::chrono::milliseconds longestPause;
    // Up to this many clicks with no pause at all, as four set buttons clicked in a row.
    int longestBurst;
    bool hangsUp;
};

// One run of a seed: the operator clicks reads and settings at random moments while the sensor
// answers on its own schedule; the properties are checked as it goes and at the end.
class TimingRun {
public:
    TimingRun() {
        connectHandlers(tool);
        Form_Load(tool);
    }

    void run(const Schedule& schedule, std::uint32_t seed) {
        ASSERT_TRUE(port.PortOpen());
        std::mt19937 random(seed);
        ScheduledSensor sensor(port, seed, schedule.timing);
        WakeQueue queue(tool, [this] { return port.now; });
        queue.setEnabled(schedule.wakeWait);
        std::vector<EndedRequest> ended;
        queue.setOnEnded([&ended](const EndedRequest& request) { ended.push_back(request); });
        DataLog log(WallTime{}, port.now);
        tool.addExchangeListener([&log](const Exchange& exchange) {
            if (const ValuePoint* point = log.take(exchange)) {
                expectFromItsRegisters(*point, exchange);
            }
        });

        std::uniform_int_distribution<long long> pause(0, schedule.longestPause.count());
        std::uniform_int_distribution<int> action(0, 9);
        std::uniform_int_distribution<int> burst(1, schedule.longestBurst);
        const LineTime end = port.now + RunFor;
        const LineTime hangUp =
            schedule.hangsUp ? port.now + std::chrono::milliseconds{pause(random) * 20} : end;
        LineTime nextAction = port.now;
        std::size_t writtenAtHangUp = 0;
        bool hungUp = false;
        while (port.now < end) {
            if (!hungUp && port.now >= hangUp) {
                hungUp = true;
                port.setPortOpen(false);
                port.raiseEvent(comm_event::DeviceLost);
                writtenAtHangUp = port.written.size();
            }
            if (port.now >= nextAction && !hungUp) {
                for (int clicks = burst(random); clicks > 0; --clicks) {
                    act(action(random), random);
                }
                nextAction = port.now + std::chrono::milliseconds{pause(random)};
            }
            sensor.run();
            tool.monitor.advance(port.now);
            queue.advance(port.now);
            ASSERT_LE(queue.waiting().size(), MostWaiting);
            port.now += Step;
        }
        queue.setEnabled(false);
        port.now += 60s;
        tool.monitor.advance(port.now);

        if (hungUp) {
            EXPECT_EQ(port.written.size(), writtenAtHangUp) << "sent after the line hung up";
            EXPECT_TRUE(queue.waiting().empty());
        }
        expectConfirmedOnlyByTheirEcho(ended, sensor);
        expectCountersAddUp();
    }

private:
    void act(int choice, std::mt19937& random) {
        auto& window = tool.window;
        if (choice < 4) {
            std::uniform_int_distribution<int> count(1, 8);
            const int registers = count(random);
            window.txtStationID.text = "1";
            window.txtFunID.text = "3";
            window.txtStartID.text = std::to_string(startOf(registers));
            window.txtDataLength.text = std::to_string(registers);
            click(tool, "comDoOnce");
            return;
        }
        // Sleep time, wake time and mode: whole numbers the sensor may clip.
        std::uniform_int_distribution<int> setting(2, 4);
        std::uniform_int_distribution<int> value(1, 3);
        const int index = setting(random);
        const int typed = index == 4 ? value(random) % 2 : value(random);
        window.txtValue[static_cast<std::size_t>(index + 2)].text = std::to_string(typed);
        click(tool, "cmdSet(" + std::to_string(index) + ")");
    }

    // Every point of the data log comes from a frame that carried those registers.
    static void expectFromItsRegisters(const ValuePoint& point, const Exchange& exchange) {
        for (std::size_t k = 0; k < point.registers.size(); ++k) {
            ASSERT_EQ(point.registers[k], ScheduledSensor::registerValue(point.firstRegister + k))
                << "register " << point.firstRegister + k << " of " << outcomeName(exchange.outcome)
                << " request " << hexText(exchange.request) << " reply " << hexText(exchange.reply);
        }
    }

    static void expectConfirmedOnlyByTheirEcho(const std::vector<EndedRequest>& ended,
                                               const ScheduledSensor& sensor) {
        for (const EndedRequest& request : ended) {
            const auto& bytes = request.request.request.bytes;
            if (request.outcome != WakeOutcome::Confirmed || bytes[1] != 0x06) {
                continue;
            }
            const std::pair<std::uint16_t, std::uint16_t> write{
                static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]),
                static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5])};
            EXPECT_GT(sensor.echoes().count(write), 0U)
                << "a write confirmed that the sensor never echoed";
        }
    }

    void expectCountersAddUp() const {
        EXPECT_FALSE(tool.monitor.awaitingReply());
        const auto& counters = tool.monitor.counters();
        EXPECT_EQ(counters.answered + counters.late + counters.noReply + counters.badCrc +
                      counters.exceptions + counters.wrongStation,
                  counters.requests);
    }

    FakeSerialPort port;
    RecordingOutlet messages;
    Tool tool{port, messages};
};

// The sensor answers within twice a reply's timeout: later than that, a frame that answers no
// request on the wire is an upload by rule.
const Schedule schedules[] = {
    {"LateRepliesInPieces", {350ms, 10ms, 4, false, 0.1, 0ms}, false, 300ms, 1, false},
    {"LateRepliesWhileWaiting", {350ms, 10ms, 4, true, 0.1, 0ms}, true, 300ms, 1, false},
    {"UploadsCrossingEveryRequest", {120ms, 5ms, 3, false, 0.1, 23ms}, false, 100ms, 1, false},
    {"UploadsCrossingWhileWaiting", {120ms, 5ms, 3, true, 0.1, 23ms}, true, 100ms, 1, false},
    {"RequestsBackToBack", {80ms, 3ms, 2, false, 0.1, 0ms}, false, 1000ms, 4, false},
    {"RequestsBackToBackWhileWaiting", {300ms, 10ms, 4, true, 0.1, 700ms}, true, 1000ms, 4, false},
    {"HangUpWhileWaiting", {300ms, 10ms, 4, true, 0.1, 500ms}, true, 200ms, 2, true},
};

class TimingSchedules : public ::testing::TestWithParam<Schedule> {};

TEST_P(TimingSchedules, KeepWhatTheToolSaysTrueForEverySeed) {
    for (std::uint32_t seed = 1; seed <= Seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TimingRun run;
        run.run(GetParam(), seed);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeded, TimingSchedules, ::testing::ValuesIn(schedules),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
