// The reader thread of a blocking serial device: what arrives reaches the tool's thread whole and
// in order, with one wake-up a batch, never more than its capacity waiting, a failure reported
// once and never read again, and stop() ends a read that waits.

#include "qt/serial_reader.h"

#include <chrono>
#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;

// Long enough never to be reached when the code is right; the waits end on their condition.
constexpr auto Patience = 10s;

// A device whose reads block until the test gives them bytes or a failure.
class ScriptedDevice {
public:
    void arrive(const std::vector<std::uint8_t>& bytes) {
        const std::lock_guard lock(m_mutex);
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
        m_idle = false;
        m_changed.notify_all();
    }
    void fail(std::string reason) {
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(reason);
        m_idle = false;
        m_changed.notify_all();
    }
    std::size_t pending() {
        const std::lock_guard lock(m_mutex);
        return m_pending.size();
    }
    int reads() {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }
    // Waits until a read waits with nothing to give.
    bool waitUntilIdle() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, Patience, [this] { return m_idle; });
    }
    SerialReader::Device device() {
        return {[this](std::span<std::uint8_t> into) { return read(into); },
                [this] {
                    const std::lock_guard lock(m_mutex);
                    m_interrupted = true;
                    m_changed.notify_all();
                }};
    }

private:
    SerialReader::ReadResult read(std::span<std::uint8_t> into) {
        std::unique_lock lock(m_mutex);
        ++m_reads;
        m_idle = m_pending.empty() && !m_failure;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_interrupted || !m_pending.empty() || m_failure; });
        m_idle = false;
        if (m_interrupted) {
            return {};
        }
        if (!m_pending.empty()) {
            const std::size_t count = std::min(into.size(), m_pending.size());
            std::copy_n(m_pending.begin(), count, into.begin());
            m_pending.erase(m_pending.begin(),
                            m_pending.begin() + static_cast<std::ptrdiff_t>(count));
            return {count, std::nullopt};
        }
        return {0, m_failure};
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint8_t> m_pending;
    std::optional<std::string> m_failure;
    bool m_interrupted = false;
    bool m_idle = false;
    int m_reads = 0;
};

// Counts the reader's wake-ups, as the tool's thread would receive them.
class Wakes {
public:
    std::function<void()> callback() {
        return [this] {
            const std::lock_guard lock(m_mutex);
            ++m_count;
            m_changed.notify_all();
        };
    }
    bool waitFor(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, Patience, [&] { return m_count >= count; });
    }
    int count() {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

TEST(SerialReader, BytesOfSeveralReadsWakeTheToolOnceAndComeWholeInOrder) {
    ScriptedDevice device;
    Wakes wakes;
    SerialReader reader(device.device(), wakes.callback(), 64);
    device.arrive({1, 2, 3});
    ASSERT_TRUE(wakes.waitFor(1));
    device.arrive({4, 5});
    ASSERT_TRUE(device.waitUntilIdle());
    EXPECT_EQ(wakes.count(), 1);
    EXPECT_EQ(reader.take().bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

    device.arrive({6});
    ASSERT_TRUE(wakes.waitFor(2));
    EXPECT_EQ(reader.take().bytes, (std::vector<std::uint8_t>{6}));
}

// Nobody takes while a message box is open: the reader stops at its capacity and the device
// keeps the rest, which comes once the tool takes again; nothing is lost or reordered.
TEST(SerialReader, StopsReadingAtItsCapacityUntilTheToolTakes) {
    ScriptedDevice device;
    Wakes wakes;
    SerialReader reader(device.device(), wakes.callback(), 8);
    std::vector<std::uint8_t> sent(20);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<std::uint8_t>(i);
    }
    device.arrive(sent);
    ASSERT_TRUE(wakes.waitFor(1));
    EXPECT_EQ(device.pending(), 12U);

    std::vector<std::uint8_t> received = reader.take().bytes;
    EXPECT_EQ(received.size(), 8U);
    for (int wake = 2; received.size() < sent.size(); ++wake) {
        ASSERT_TRUE(wakes.waitFor(wake));
        const auto taken = reader.take().bytes;
        EXPECT_LE(taken.size(), 8U);
        received.insert(received.end(), taken.begin(), taken.end());
    }
    EXPECT_EQ(received, sent);
}

// A vanished device: the bytes before it and the reason come once, and it is never read again.
TEST(SerialReader, AFailureIsReportedOnceAndEndsTheReading) {
    ScriptedDevice device;
    Wakes wakes;
    SerialReader reader(device.device(), wakes.callback(), 64);
    device.arrive({7, 8});
    ASSERT_TRUE(wakes.waitFor(1));
    ASSERT_TRUE(device.waitUntilIdle());
    device.fail("the device is gone");
    ASSERT_TRUE(wakes.waitFor(1));

    SerialReader::Taken taken = reader.take();
    if (!taken.failure) {
        // The bytes were taken before the failure came: it comes with a wake-up of its own.
        ASSERT_TRUE(wakes.waitFor(2));
        const SerialReader::Taken later = reader.take();
        taken.bytes.insert(taken.bytes.end(), later.bytes.begin(), later.bytes.end());
        taken.failure = later.failure;
    }
    EXPECT_EQ(taken.bytes, (std::vector<std::uint8_t>{7, 8}));
    EXPECT_EQ(taken.failure, "the device is gone");
    reader.stop();
    EXPECT_EQ(device.reads(), 2);
    EXPECT_FALSE(reader.take().failure);
}

TEST(SerialReader, StopEndsAReadThatWaits) {
    ScriptedDevice device;
    Wakes wakes;
    auto reader = std::make_unique<SerialReader>(device.device(), wakes.callback(), 64);
    ASSERT_TRUE(device.waitUntilIdle());
    reader->stop();
    reader.reset();
    EXPECT_EQ(wakes.count(), 0);
    EXPECT_EQ(device.reads(), 1);
}

} // namespace
} // namespace kv7000
