/*
 * Checks that settings written to a sleeping sensor are held and delivered once it wakes, with the
 * tool running inside the test program. start has to come first: it builds the sensor, the queue
 * and the timer and waits until the sensor sleeps. The tests then click four settings, run the
 * event loop and compare outcomes, registers and request counts.
 */
#include "live_tool.h"
#include "qt/wake_timer.h"
#include "wake/wake_queue.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

// A sensor that sleeps 2 s and is awake 200 ms (a sensor second of 20 ms), and the tool waiting
// for it: four settings written while it sleeps.
class SleepingSensor : public LiveToolFixture {
protected:
    void start(std::uint16_t mode, std::chrono::milliseconds probe) {
        auto settings = sensorSettings();
        settings.slave.sleeping = true;
        settings.slave.sensorSecond = 20ms;
        settings.slave.registers[static_cast<std::size_t>(sensor::Register::Mode)] = mode;
        startTool(settings);
        queue = std::make_unique<WakeQueue>(*tool, [] { return LineClock::now(); });
        wakeTimer = std::make_unique<WakeTimer>(*queue);
        // An exchange or a handler can change what the queue has to do next, so the timer is set
        // anew after both.
        tool->addExchangeListener([this](const Exchange&) { wakeTimer->rearm(); });
        tool->gate.setAfterHandlers([this] {
            timer->sync();
            wakeTimer->rearm();
        });
        queue->setOnEnded(
            [this](const EndedRequest& ended) { ended_.push_back(wakeOutcomeText(ended)); });
        queue->setEnabled(true);
        ASSERT_TRUE(queue->setProbeInterval(probe));
        // Asleep: it fell asleep after its first 200 ms.
        runEventLoop(300);
    }
    void writeFourSettings() {
        const std::pair<int, const char*> settings[] = {{0, "1.2"}, {1, "3"}, {2, "12"}, {3, "9"}};
        for (const auto& [index, value] : settings) {
            // Setting i is typed into box i + 2: cmdSet(2) writes the 12 from txtValue[4].
            tool->window.txtValue[static_cast<std::size_t>(index + 2)].text = value;
            click(("cmdSet(" + std::to_string(index) + ")").c_str());
        }
    }
    void TearDown() override {
        // The handler uses the wake timer, so it goes first. The timer refers to the queue and the
        // queue to the tool, hence the rest of the order.
        tool->gate.setAfterHandlers({});
        wakeTimer.reset();
        queue.reset();
        LiveToolFixture::TearDown();
    }

    std::unique_ptr<WakeQueue> queue;
    std::unique_ptr<WakeTimer> wakeTimer;
    std::vector<std::string> ended_;
};

TEST_F(SleepingSensor, FourSettingsWrittenAsleepAreAllConfirmedAndStored) {
    start(0, 50ms);
    writeFourSettings();
    EXPECT_EQ(queue->waiting().size(), 4U);
    ASSERT_TRUE(waitFor([this] { return queue->waiting().empty(); }, 12000));
    EXPECT_EQ(ended_, (std::vector<std::string>(4, "confirmed")));
    const auto registers = sensor->registers();
    // Scaled as on the line: 1.2 becomes 12000 and 3 becomes 300.
    EXPECT_EQ(registers[2], 12000);
    EXPECT_EQ(registers[3], 300);
    EXPECT_EQ(registers[4], 12);
    EXPECT_EQ(registers[5], 9);
}

TEST_F(SleepingSensor, InUploadModeTheQueueGoesOutRightAfterTheUploadWithoutAProbe) {
    // A probe interval of 60 s outlasts the 12 s wait, so only the upload can start the delivery.
    start(1, 60000ms);
    writeFourSettings();
    ASSERT_TRUE(waitFor([this] { return queue->waiting().empty(); }, 12000));
    EXPECT_EQ(ended_, (std::vector<std::string>(4, "confirmed")));
    // Each request went out twice: the operator's click, then once in the awake window.
    EXPECT_EQ(tool->monitor.counters().requests, 8U);
    EXPECT_GE(tool->monitor.counters().uploads, 1U);
}

TEST_F(SleepingSensor, WithWaitingOffEachClickSendsExactlyOneRequest) {
    start(0, 50ms);
    queue->setEnabled(false);
    writeFourSettings();
    // Longer than a full cycle of 2.2 s, so an awake window passes in which nothing may be sent
    // again.
    runEventLoop(2500);
    EXPECT_EQ(tool->monitor.counters().requests, 4U);
    EXPECT_TRUE(ended_.empty());
}

} // namespace
} // namespace kv7000::testing
