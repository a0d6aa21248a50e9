/*
 * Drives the tool against peers that refuse, stall, drop, flood or talk nonsense, and checks that
 * the port either stays open or closes by itself with a reason. Each fault test sets up its peer
 * or address, starts the tool on it and then waits on the port's state, since connection failures
 * arrive through the event loop. The expected reasons go through the port's own tr, so they follow
 * its translation. The last tests give malformed entries to the program's command line and to the
 * port itself.
 */
#include "network_tool.h"
#include "tool_process.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

class NetworkFaults : public NetworkToolFixture {
protected:
    // Waits for the port to close by itself and gives the reason it tells.
    QString reasonOfClosing(int timeoutMs = 5000) {
        // The text "still open" matches no expected reason, so a port that fails to close shows up
        // plainly in the failed comparison.
        if (!waitFor([&] { return !port->PortOpen(); }, timeoutMs)) {
            return QStringLiteral("still open");
        }
        return QString::fromStdString(port->lastError());
    }
};

// A listening socket whose queue is full: a connection to it neither succeeds nor is refused.
class Blackhole {
public:
    Blackhole() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed sin_port lets the system choose a free port, which getsockname reads back
        // below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The queue holds one more than the backlog; fill it.
        for (int& filler : m_fillers) {
            // Non-blocking, so that connect returns at once even for the fillers that find the
            // queue full. A blocking one would hang the test here.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        // Gives the fillers' handshakes time to take their places before a test connects.
        runEventLoop(50);
    }
    ~Blackhole() {
        for (const int filler : m_fillers) {
            ::close(filler);
        }
        ::close(m_listener);
    }
    std::uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    int m_fillers[3]{-1, -1, -1};
    std::uint16_t m_port = 0;
};

TEST_F(NetworkFaults, RefusedConnectionClosesThePortWithItsReason) {
    // The port was free a moment ago and has no listener, so the system itself refuses the
    // connection.
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(freeLoopbackPort()));
    EXPECT_EQ(reasonOfClosing(), NetworkSerialPort::tr("连接被拒绝"));
    // The next command finds the port closed, as after a vanished device.
    click("comDoOnce");
    EXPECT_FALSE(port->PortOpen());
}

TEST_F(NetworkFaults, ConnectionThatNeverCompletesTimesOut) {
    const Blackhole hole;
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(hole.port()), {300ms, 300ms});
    EXPECT_EQ(reasonOfClosing(), NetworkSerialPort::tr("连接超时 (%1 ms)").arg(300));
}

TEST_F(NetworkFaults, ClosingDuringAConnectionAttemptIsImmediate) {
    const Blackhole hole;
    // The first time is 60000 ms, far above the limit of 1000 ms below, so a close that waited for
    // it to run out would fail the test.
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(hole.port()), {60000ms, 300ms});
    // The port already counts as open while its connection is still being made.
    ASSERT_TRUE(port->PortOpen());
    QElapsedTimer closing;
    closing.start();
    click("Command1");
    EXPECT_FALSE(port->PortOpen());
    // Called by hand so that destroying the tool and the port falls within the measured time. The
    // framework calls it again afterwards, which finds the pointers empty and does nothing.
    TearDown();
    EXPECT_LT(closing.elapsed(), 1000);
}

TEST_F(NetworkFaults, HostNotFound) {
    // The .invalid domain is reserved and never resolves. The wait below is longer than usual
    // because the system's resolver sets the pace.
    startTool(QStringLiteral("tcp://no-such-host.invalid:4001"));
    EXPECT_EQ(reasonOfClosing(10000),
              NetworkSerialPort::tr("找不到主机 %1").arg(QStringLiteral("no-such-host.invalid")));
}

TEST_F(NetworkFaults, PeerThatNeverAnswersLeavesTheRequestUnansweredAndThePortOpen) {
    MisbehavingPeer peer(MisbehavingPeer::Behaviour::Silent);
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(peer.port()));
    click("comDoOnce");
    // An exchange is recorded once its outcome is known, so this waits out the reply timeout.
    ASSERT_TRUE(waitFor([&] { return !exchanges.empty(); }));
    EXPECT_EQ(exchanges[0].outcome, Outcome::NoReply);
    // The link's round trip is added to the reply timeout.
    EXPECT_GE(exchanges[0].replyTimeout, 500ms);
    // A missing reply is not a port failure; the next command can use the same connection.
    EXPECT_TRUE(port->PortOpen());
}

TEST_F(NetworkFaults, Rfc2217PeerThatNeverAnswersFailsTheOpening) {
    MisbehavingPeer peer(MisbehavingPeer::Behaviour::Silent);
    // The TCP connection itself succeeds here. What fails is the confirmation of the remote line
    // settings, and the message has to say so.
    startTool(QStringLiteral("rfc2217://127.0.0.1:%1").arg(peer.port()), {300ms, 300ms});
    EXPECT_EQ(reasonOfClosing(), NetworkSerialPort::tr("远端串口未在 %1 ms 内确认设置").arg(300));
}

TEST_F(NetworkFaults, PeerThatClosesAfterEveryFrameIsADropEachTime) {
    MisbehavingPeer peer(MisbehavingPeer::Behaviour::CloseAfterEachFrame);
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(peer.port()));
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(waitUntilReady());
        // The request makes the peer close, so the click has to come after the link is up and
        // before the wait for the reason.
        click("comDoOnce");
        EXPECT_EQ(reasonOfClosing(), NetworkSerialPort::tr("远端关闭了连接"));
        click("cmdCom");
    }
    // One connection from startTool and one from cmdCom in each of three rounds make four.
    EXPECT_TRUE(waitFor([&] { return peer.connections() == 4; }));
}

TEST_F(NetworkFaults, FloodKeepsMemoryBoundedAndTheToolAnswering) {
    MisbehavingPeer peer(MisbehavingPeer::Behaviour::Flood);
    startTool(QStringLiteral("tcp://127.0.0.1:%1").arg(peer.port()));
    // Nobody takes the bytes while the threshold is unmet: the port keeps only the newest.
    port->setRThreshold(0);
    // The peer adds nothing while 1 MiB waits in its socket, so its total passes 5,000,000 only as
    // bytes leave for the tool. That is some 300 times the 16 KiB the port may keep.
    ASSERT_TRUE(waitFor([&] { return peer.bytesSent() > 5'000'000; }, 20000));
    EXPECT_LE(port->Input().size(), 16U * 1024U);
    EXPECT_TRUE(port->PortOpen());
}

TEST_F(NetworkFaults, TelnetGarbageIsRefusedCountedAndEndsInAMessage) {
    MisbehavingPeer peer(MisbehavingPeer::Behaviour::TelnetGarbage);
    startTool(QStringLiteral("rfc2217://127.0.0.1:%1").arg(peer.port()), {500ms, 300ms});
    ASSERT_TRUE(waitFor([&] { return !port->PortOpen(); }, 5000));
    EXPECT_FALSE(port->lastError().empty());
    const LinkCounters counters = port->network().counters();
    // The peer offers and asks for options 0 to 255, then starts a subnegotiation without an end;
    // the two counters cover these two parts.
    EXPECT_GT(counters.refusedOptions, 0U);
    EXPECT_GE(counters.abandonedSubnegotiations, 1U);
}

struct BadEntryCase {
    // Becomes the end of the test's name, for which GoogleTest takes letters, digits and
    // underscores.
    const char* name;
    const char* entry;
    const char* message; // of the command line
};

const BadEntryCase BadEntries[] = {
    {"PortOutOfRange", "tcp://127.0.0.1:70000", "the port number must be from 1 to 65535"},
    {"EmptyHost", "rfc2217://:4001", "the host is empty"},
    {"UnknownScheme", "udp://127.0.0.1:4001", "unknown scheme"},
};

class BadEntry : public NetworkToolFixture, public ::testing::WithParamInterface<BadEntryCase> {};

TEST_P(BadEntry, RefusedOnTheCommandLineAndByThePort) {
    // The command line has to reject the entry with exit code 2 although --list-ports would open
    // nothing.
    const auto result = runProcess(
        toolPath, {"--port", QStringLiteral("COM5=%1").arg(GetParam().entry), "--list-ports"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(GetParam().message)))
        << result.err.toStdString();

    // The same entry given straight to the port, past the command line's check. The refusal is
    // immediate, so no wait is needed.
    startTool(QString::fromUtf8(GetParam().entry));
    EXPECT_FALSE(port->PortOpen());
    EXPECT_FALSE(port->lastError().empty());
}

INSTANTIATE_TEST_SUITE_P(Entries, BadEntry, ::testing::ValuesIn(BadEntries),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
