// The Win32 adapter under wine, between two ports that scripts/windows-tests.sh joins through a
// pty pair and names in KV7000_LOOPBACK_PORTS ("1,2"); skipped without them.

#include "qt/win_serial_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kv7000 {
namespace {

// Records what the adapter tells the line's observer.
struct ArrivalCount : LineObserver {
    void bytesWritten(std::span<const std::uint8_t>, LineTime) override {}
    // One reply may come in several pieces, so the sizes are summed for a test to compare with the
    // whole length.
    void bytesArrived(std::span<const std::uint8_t> bytes, LineTime) override {
        arrived += bytes.size();
    }
    void lineOpened(int) override {}
    std::size_t arrived = 0;
};

// The far port only sends; events and arrivals are recorded on the near port alone.
class WinSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An unset variable splits into one empty entry, not two, so the size check below skips
        // the test body as well.
        const QList<QByteArray> numbers = qgetenv("KV7000_LOOPBACK_PORTS").split(',');
        if (numbers.size() != 2) {
            GTEST_SKIP() << "KV7000_LOOPBACK_PORTS names no pair of joined ports";
        }
        PortMap map;
        map.setDevice(1, QStringLiteral("COM") + QString::fromLatin1(numbers.at(0)));
        map.setDevice(2, QStringLiteral("COM") + QString::fromLatin1(numbers.at(1)));
        // Number 3 is opened by no fixture step; it is there for the test of a port that fails to
        // open.
        map.setDevice(3, QStringLiteral("COM25"));
        m_near = std::make_unique<WinSerialPort>(map);
        m_far = std::make_unique<WinSerialPort>(map);
        // Both recorders are attached before the port opens, so nothing that arrives from then on
        // goes unrecorded.
        m_near->setOnComm([this](int event) { m_events.push_back(event); });
        m_near->setLineObserver(&m_arrivals);
        ASSERT_TRUE(m_near->setCommPort(1));
        ASSERT_TRUE(m_far->setCommPort(2));
        ASSERT_TRUE(m_near->setPortOpen(true)) << m_near->lastError();
        ASSERT_TRUE(m_far->setPortOpen(true)) << m_far->lastError();
    }

    // The condition is tested before the clock, so one that already holds returns true without
    // running any events. After ten seconds false comes back and the caller's assertion fails.
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 10000) {
                return false;
            }
            // Events queued for this thread are delivered only while it processes them, so a plain
            // sleep here would hold them back.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    std::unique_ptr<WinSerialPort> m_near;
    std::unique_ptr<WinSerialPort> m_far;
    std::vector<int> m_events;
    ArrivalCount m_arrivals;
};

const std::vector<std::uint8_t> Reply{0x01, 0x03, 0x04, 0x04, 0xD2, 0x0C, 0xE4, 0x5E, 0x71};

TEST_F(WinSerialPortTest, AReplyRaisesOneReceiveEventAtTheThreshold) {
    // The threshold is the full length, nine bytes, so a partly arrived reply should raise
    // nothing.
    m_near->setRThreshold(static_cast<int>(Reply.size()));
    ASSERT_TRUE(m_far->Output(Reply));
    ASSERT_TRUE(waitFor([this] { return !m_events.empty(); }));
    EXPECT_EQ(m_events, std::vector<int>{comm_event::Receive});
    EXPECT_EQ(m_near->Input(), Reply);
    EXPECT_TRUE(m_near->Input().empty());
}

TEST_F(WinSerialPortTest, EmptyingTheReceiveBufferDropsWhatArrivedButTheObserverSawIt) {
    ASSERT_TRUE(m_far->Output(Reply));
    // No threshold is set here, so the observer's count shows when all nine bytes are in. Clearing
    // earlier could let late bytes through to Input.
    ASSERT_TRUE(waitFor([this] { return m_arrivals.arrived == Reply.size(); }));
    m_near->setInBufferCount(0);
    EXPECT_TRUE(m_near->Input().empty());
    EXPECT_TRUE(m_events.empty());
}

TEST_F(WinSerialPortTest, APortWithNoDeviceFailsWithTheSystemsReason) {
    // SetUp left this port open on number 2, so it is closed before the number changes.
    m_far->setPortOpen(false);
    ASSERT_TRUE(m_far->setCommPort(3));
    EXPECT_FALSE(m_far->setPortOpen(true));
    EXPECT_FALSE(m_far->PortOpen());
    EXPECT_FALSE(m_far->lastError().empty());
}

} // namespace
} // namespace kv7000

int main(int argc, char** argv) {
    // The event processing in waitFor needs an application object, so it is created before any
    // test runs.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
