/*
 * Runs whole provisioning jobs against simulated sensors on a fake serial port, with time that
 * moves only when a test steps it. Each step lets the line carry bytes and then gives the new time
 * to the monitor, the wake queue and the run. The tests compare the frames sent, the result and
 * what the sensor finally stores. Together they fix the order of a run: find the address, read the
 * settings, probe the new address, write what differs, read back, and change the address last.
 */
#include "bench_line.h"
#include "protocol/hex_text.h"
#include "provision/provisioning_run.h"
#include "tool_fixture.h"
#include "wake/wake_queue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;
using sensor::Register;

// For texts known to be good: std::get throws if the profile does not parse.
Profile profileOf(const char* text) {
    return std::get<Profile>(parseProfile(text));
}

// A sensor that keeps still, so that what is read is what it stores.
sensor::SlaveSettings steadySensor(std::uint8_t address = 1) {
    // With the defaults this sensor holds 20000, 500, 10, 10 and 0, as the read-only test below
    // shows. The coefficient of 2.0 is set here so that it differs from the profile's 1.0.
    sensor::SlaveSettings settings;
    settings.address = address;
    settings.drift = false;
    settings.registers[sensor::index(Register::RangeCoefficient)] = 20000;
    return settings;
}

class ProvisioningRunTest : public StartedToolFixture {
protected:
    ProvisionResult runToEnd(ProvisionPlan plan, LineDuration limit = 30s) {
        EXPECT_TRUE(run.start(std::move(plan)));
        return finish(limit);
    }
    // Also finishes a run that a test has started and stepped itself. The limit is simulated time,
    // 30 s being 30000 steps, and keeps a run that hangs from looping forever.
    ProvisionResult finish(LineDuration limit = 30s) {
        const LineTime until = port.now + limit;
        while (run.running() && port.now < until) {
            // The run comes last, after the monitor and the queue have been given the same new
            // time.
            line.step([this] {
                tool.monitor.advance(port.now);
                queue.advance(port.now);
                run.advance(port.now);
            });
        }
        EXPECT_FALSE(run.running()) << "the run did not end";
        return run.result();
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> frames;
        for (const auto& bytes : port.written) {
            std::string text = frameText(bytes);
            // frameText ends every byte with a space; the last one goes, so that the expected
            // frames can be written without it.
            text.pop_back();
            frames.push_back(text);
        }
        return frames;
    }

    // Declaration order matters: the line needs the fixture's port, and the run holds a pointer to
    // the queue, so the queue is built before it and destroyed after it.
    BenchLine line{port};
    WakeQueue queue{tool, [this] { return port.now; }};
    ProvisioningRun run{tool, &queue, [this] { return port.now; }};
};

// Against steadySensor() this differs in three settings: coefficient 10000 for 20000, wake time 12
// for 10 and mode 1 for 0. Offset and sleep time already match, so they are not written.
const char* const BenchProfile = "format = 1\nrange_coefficient = 1.0\nmoisture_offset = 5\n"
                                 "sleep_time = 10\nwake_time = 12\nmode = 1\n";

TEST_F(ProvisioningRunTest, WritesWhatDiffersThroughTheSetButtonsProvesItThenTheAddress) {
    sensor::Slave& sensor = line.add(steadySensor());
    const auto result = runToEnd({profileOf(BenchProfile), 7});

    EXPECT_EQ(result.outcome, ProvisionOutcome::Provisioned) << result.reason;
    EXPECT_EQ(provisionLine(result), "provisioned address=7");
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "FA 03 00 00 00 01 91 81", // the service-address read
                          "01 03 00 02 00 05 24 09", // registers 2 to 6 at its address
                          "07 03 00 00 00 01 84 6C", // is address 7 free?
                          "FA 06 0A 01 27 10 D4 65", // the set buttons' frames: range 1.0,
                          "FA 06 0A 04 00 0C DE 5D", // wake time 12,
                          "FA 06 0A 05 00 01 4E 58", // mode 1; the rest already was so
                          "01 03 00 02 00 05 24 09", // read back
                          "01 06 0B 00 00 07 CA 2C", // the address change, last
                          "FA 03 00 00 00 01 91 81", // and its proof
                      }));
    EXPECT_EQ(sensor.address(), 7);
    const auto kept = sensor.registers(port.now);
    EXPECT_EQ(kept[sensor::index(Register::RangeCoefficient)], 10000);
    EXPECT_EQ(kept[sensor::index(Register::WakeTime)], 12);
    EXPECT_EQ(kept[sensor::index(Register::Mode)], 1);
    EXPECT_EQ(result.addressBefore, 1);
    EXPECT_EQ(result.addressAfter, 7);
    EXPECT_EQ(result.settings[0].before, 20000);
    EXPECT_EQ(result.settings[0].written, 10000);
    EXPECT_EQ(result.settings[0].after, 10000);
    // An equal setting has no written value but is still read back, so its after value is filled
    // in.
    EXPECT_EQ(result.settings[1].written, std::nullopt);
    EXPECT_EQ(result.settings[1].after, 500);
    EXPECT_TRUE(messages.shown.empty());
}

// The sensor already has the wanted address, so there is neither a probe for a free address nor a
// change: two reads are all that is sent.
TEST_F(ProvisioningRunTest, ASensorAlreadySetUpIsOnlyReadAndKeepsItsAddress) {
    auto settings = steadySensor(7);
    settings.registers[sensor::index(Register::RangeCoefficient)] = 10000;
    line.add(settings);
    const auto result = runToEnd({profileOf("format = 1\nsleep_time = 10\n"), 7});
    EXPECT_EQ(result.outcome, ProvisionOutcome::Provisioned);
    EXPECT_EQ(provisionLine(result), "provisioned address=7");
    EXPECT_EQ(sent(),
              (std::vector<std::string>{"FA 03 00 00 00 01 91 81", "07 03 00 02 00 05 24 6F"}));
}

TEST_F(ProvisioningRunTest, ASettingEchoedButNotKeptIsNamedAndTheAddressStays) {
    auto settings = steadySensor();
    // A bit mask by register index: the sensor echoes the write of this register but keeps the old
    // value, which only the read-back can reveal.
    settings.faults.notKeptRegisters = 1U << sensor::index(Register::SleepTime);
    sensor::Slave& sensor = line.add(settings);
    const auto result = runToEnd({profileOf("format = 1\nsleep_time = 60\nmode = 1\n"), 7});

    EXPECT_EQ(result.outcome, ProvisionOutcome::Failed);
    EXPECT_EQ(result.reason, "休眠时间: 写入 60, 读回 10");
    EXPECT_EQ(provisionLine(result), "failed: 休眠时间: 写入 60, 读回 10");
    EXPECT_EQ(result.settings[2].written, 60);
    EXPECT_EQ(result.settings[2].after, 10);
    // The mode was still written and read back after the sleep time: the run compares once all
    // writes are done, and one mismatch then holds back the address change.
    EXPECT_EQ(result.settings[4].after, 1);
    EXPECT_EQ(sensor.address(), 1);
    EXPECT_EQ(result.addressAfter, std::nullopt);
}

TEST_F(ProvisioningRunTest, AnExceptionEndsTheRunWithItsMeaning) {
    auto settings = steadySensor();
    settings.faults.exceptionCode = 2;
    line.add(settings);
    const auto result = runToEnd({profileOf(BenchProfile), {}});
    EXPECT_EQ(result.outcome, ProvisionOutcome::Failed);
    EXPECT_EQ(result.reason, "读地址: 异常 02: 非法数据地址");
    // The exception answers the first request, the address read, and nothing is sent after it.
    EXPECT_EQ(port.written.size(), 1U);
}

TEST_F(ProvisioningRunTest, ASensorThatVanishesHalfWaySaysWhatWasWritten) {
    line.add(steadySensor());
    EXPECT_TRUE(run.start({profileOf(BenchProfile), {}}));
    // The sensor goes once the first write has been answered.
    while (run.running() && !run.result().settings[0].written) {
        line.step([this] {
            tool.monitor.advance(port.now);
            run.advance(port.now);
        });
    }
    line.setConnected(false);
    const auto result = finish();
    EXPECT_EQ(result.outcome, ProvisionOutcome::Failed);
    EXPECT_EQ(result.reason, "醒来时间: 无回复 (超时 217 ms) (已写入: 量程系数)");
    EXPECT_EQ(result.settings[0].written, 10000);
    // Wake time is the next setting that differs. Its write got no answer, so it does not count as
    // written and is the one named in the reason.
    EXPECT_EQ(result.settings[3].written, std::nullopt);
    // The read-back was not reached, so even the setting that was written has no after value.
    EXPECT_EQ(result.settings[0].after, std::nullopt);
}

TEST_F(ProvisioningRunTest, ANewAddressAlreadyTakenIsRefusedBeforeAnythingIsWritten) {
    line.add(steadySensor());
    // Another device at station 7, which does not answer the service address.
    line.add(steadySensor(7), 7);
    const auto result = runToEnd({profileOf(BenchProfile), 7});
    EXPECT_EQ(result.outcome, ProvisionOutcome::Failed);
    EXPECT_EQ(result.reason, "地址 7 已被占用: 读该地址有回复");
    EXPECT_EQ(sent().back(), "07 03 00 00 00 01 84 6C");
    for (const auto& frame : sent()) {
        // Characters 3 and 4 are the function code; 06 writes a register.
        EXPECT_NE(frame.substr(3, 2), "06") << frame;
    }
}

TEST_F(ProvisioningRunTest, ReadingOnlyGivesTheSettingsToSave) {
    line.add(steadySensor());
    // Without a profile and without a new address the run only reads: the address first, then the
    // five settings in one request.
    const auto result = runToEnd({std::nullopt, {}});
    EXPECT_EQ(result.outcome, ProvisionOutcome::SettingsRead);
    SettingRegisters registers{};
    for (std::size_t i = 0; i < registers.size(); ++i) {
        ASSERT_TRUE(result.settings[i].before);
        // The assertion above has to come first, since an empty optional must not be dereferenced.
        registers[i] = *result.settings[i].before;
    }
    EXPECT_EQ(registers, (SettingRegisters{20000, 500, 10, 10, 0}));
    EXPECT_EQ(port.written.size(), 2U);
}

TEST_F(ProvisioningRunTest, AClosedPortFailsAtOnceAndSendsNothing) {
    line.add(steadySensor());
    port.setPortOpen(false);
    // start() still returns true with the port closed; the failure shows in the result, not in the
    // call.
    const auto result = runToEnd({profileOf(BenchProfile), {}});
    EXPECT_EQ(result.reason, "读地址: 串口未打开");
    EXPECT_TRUE(port.written.empty());
}

TEST_F(ProvisioningRunTest, WithoutWaitingASleepingSensorDoesNotAnswer) {
    line.setConnected(false);
    // The queue has not been enabled here, so a silent line ends the run at its first timeout
    // instead of leaving the request to wait.
    const auto result = runToEnd({profileOf(BenchProfile), {}});
    EXPECT_EQ(result.reason, "读地址: 无回复 (超时 216 ms)");
}

// A sleeping sensor: awake for 10 sensor seconds of 5 ms, asleep for 10 × 10 of them. Whenever in
// its cycle the run starts, it ends provisioned once the sensor has woken, with every setting kept
// and each write sent through the wake queue's re-sends.
class SleepingSensorRun : public ProvisioningRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(SleepingSensorRun, EndsProvisionedWhenItHasWoken) {
    auto settings = steadySensor();
    settings.sleeping = true;
    settings.sensorSecond = 5ms;
    sensor::Slave& sensor = line.add(settings);
    queue.setEnabled(true);
    // The awake window is 10 × 5 ms = 50 ms, so probes at this interval are close enough together
    // to meet it.
    ASSERT_TRUE(queue.setProbeInterval(50ms));
    // Into the cycle: GetParam() steps of 37 ms, so the start falls anywhere in it.
    for (int i = 0; i < GetParam() * 37; ++i) {
        // Nothing is done after the step, so only the sensor moves through its cycle; the tool,
        // the queue and the run get no time yet.
        line.step([] {});
    }
    const auto result = runToEnd({profileOf(BenchProfile), 9}, 20s);
    EXPECT_EQ(result.outcome, ProvisionOutcome::Provisioned) << result.reason;
    EXPECT_EQ(sensor.address(), 9);
    const auto kept = sensor.registers(port.now);
    EXPECT_EQ(kept[sensor::index(Register::RangeCoefficient)], 10000);
    EXPECT_EQ(kept[sensor::index(Register::WakeTime)], 12);
    EXPECT_EQ(kept[sensor::index(Register::Mode)], 1);
    // Each request was answered or taken back, so none is left to be re-sent after the run.
    EXPECT_TRUE(queue.waiting().empty());
}

// 0 to 15, as the upper end is excluded. The last start is 15 × 37 = 555 ms in, just past one
// cycle of 50 ms awake and 500 ms asleep, so the starts cover all of it.
INSTANTIATE_TEST_SUITE_P(StartsInTheCycle, SleepingSensorRun, ::testing::Range(0, 16));

TEST_F(ProvisioningRunTest, ARequestThatExpiresWaitingEndsTheRun) {
    auto settings = steadySensor();
    settings.sleeping = true;
    settings.registers[sensor::index(Register::SleepTime)] = 65000;
    line.add(settings);
    queue.setEnabled(true);
    // Far below the 30 s that runToEnd allows, so the expiry ends the run and not the test's own
    // limit.
    ASSERT_TRUE(queue.setExpiry(1s));
    // Past its first awake window: it sleeps for good now.
    for (int i = 0; i < 11000; ++i) {
        line.step([] {});
    }
    const auto result = runToEnd({profileOf(BenchProfile), {}});
    // The reason tells an expired wait from a plain timeout, which would give the milliseconds.
    EXPECT_EQ(result.reason, "读地址: 等待唤醒已结束, 传感器没有回复");
}

} // namespace
} // namespace kv7000::testing
