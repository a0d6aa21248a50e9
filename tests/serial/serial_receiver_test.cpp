// The receive side every serial adapter shares: the threshold that raises the receive event, and
// the bound that keeps a flooding sensor from growing the tool.

#include "qt/serial_receiver.h"

#include <gtest/gtest.h>
#include <numeric>

namespace kv7000 {
namespace {

std::vector<std::uint8_t> bytesFrom(std::uint8_t first, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(SerialReceiver, TheThresholdIsMetOnceThatManyBytesWaitAndNeverWhenZero) {
    SerialReceiver receiver;
    receiver.setThreshold(9);
    receiver.arrive(bytesFrom(0, 8));
    EXPECT_FALSE(receiver.thresholdMet());
    receiver.arrive(bytesFrom(8, 1));
    EXPECT_TRUE(receiver.thresholdMet());

    receiver.setThreshold(0);
    EXPECT_FALSE(receiver.thresholdMet());
    receiver.setThreshold(-3);
    EXPECT_EQ(receiver.threshold(), 0);
    EXPECT_FALSE(receiver.thresholdMet());
}

TEST(SerialReceiver, InputTakesEverythingInOrderAndLeavesItEmpty) {
    SerialReceiver receiver;
    receiver.setThreshold(1);
    receiver.arrive(bytesFrom(1, 3));
    receiver.arrive(bytesFrom(4, 2));
    EXPECT_EQ(receiver.take(), bytesFrom(1, 5));
    EXPECT_EQ(receiver.waiting(), 0U);
    EXPECT_FALSE(receiver.thresholdMet());
}

// While a message box is open nobody takes the bytes: the newest Capacity stay, in order.
TEST(SerialReceiver, AFloodKeepsOnlyTheNewestBytes) {
    SerialReceiver receiver;
    for (int chunk = 0; chunk < 100; ++chunk) {
        receiver.arrive(bytesFrom(static_cast<std::uint8_t>(chunk), 1000));
    }
    const auto kept = receiver.take();
    ASSERT_EQ(kept.size(), SerialReceiver::Capacity);
    const auto last = bytesFrom(99, 1000);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), kept.end() - 1000));
}

} // namespace
} // namespace kv7000
