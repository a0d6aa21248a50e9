/*
 * Runs the listener for calling DTUs against virtual sensors and plain sockets on loopback, with
 * the tool reading and writing through it. A caller registers with an identity, the port map ties
 * COM1 and COM2 to the identities S1 and S2, and a read on a port then reaches the sensor behind
 * that caller. Everything runs on one event loop, so the tests wait with waitFor, which lets it
 * turn. The last tests start the program itself and check its options and printed list.
 */
#include "handlers/port_handlers.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "live_tool.h"
#include "qt/dtu_listener.h"
#include "qt/qt_wording.h"
#include "qt/wake_timer.h"
#include "sensor/dtu_dialer.h"
#include "tool_process.h"
#include "wake/wake_queue.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace kv7000::testing {
namespace {

using namespace std::chrono_literals;

// A virtual sensor whose line a DTU carries to the listener on loopback, as kv7000-sensor --dial
// does it.
struct CallingSensor {
    CallingSensor(sensor::PtySensorSettings settings, std::uint16_t port, std::string registration,
                  std::chrono::milliseconds heartbeatEvery = 0ms)
        : pty(std::move(settings)) {
        // The settings must be complete before callIn, which hands them to the dialer it creates.
        // They are kept so that a later callIn registers with the same identity.
        dial.host = "127.0.0.1";
        dial.port = port;
        dial.registration = std::move(registration);
        dial.heartbeatEvery = heartbeatEvery;
        dial.heartbeat = "ping";
        callIn();
    }
    // The new dialer is built before the assignment destroys an old one, so call hangUp first
    // where the line must be down in between.
    void callIn() { dialer = std::make_unique<sensor::DtuDialer>(pty.slavePath(), 9600, dial); }
    void hangUp() { dialer.reset(); }

    // Declared before the dialer and so destroyed after it: the dialer works on this terminal's
    // slave path.
    sensor::PtySensor pty;
    sensor::DialSettings dial;
    std::unique_ptr<sensor::DtuDialer> dialer;
};

// The tool with COM1 and COM2 on two DTUs' entries and the listener on a free loopback port.
class DtuListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DtuRules rules;
        // These are the bytes CallingSensor sends as its heartbeat; the two must agree for the
        // listener to tell heartbeats from replies.
        rules.heartbeat = {'p', 'i', 'n', 'g'};
        rules.allowed = std::set<std::string>{"S1", "S2"};
        listener.setRules(rules);
        QString error;
        // Port 0 lets the system pick a free port; callers get the number from listener.port().
        ASSERT_TRUE(listener.start(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
        // Each closing is noted as "identity: reason". A caller that never registered has an empty
        // identity, so its entry starts with the colon.
        QObject::connect(&listener, &DtuListener::connectionClosed,
                         [this](const QString&, const QString& identity, const QString& reason) {
                             closed.push_back(
                                 (identity + QStringLiteral(": ") + reason).toStdString());
                         });
    }
    // The port needs the map and the listener before the tool is built on it, and the hooks are in
    // place before load runs. Tests that want COM1 open from the start wait for S1 to connect
    // before they call this.
    void startTool() {
        PortMap map;
        map.setDevice(1, QStringLiteral("dtu:S1"));
        map.setDevice(2, QStringLiteral("dtu:S2"));
        port = std::make_unique<ToolPort>(map);
        port->setDtuListener(&listener);
        tool = std::make_unique<Tool>(*port, messages);
        connectHandlers(*tool);
        timer = std::make_unique<Timer2Driver>(*tool);
        monitorTimer = std::make_unique<MonitorTimer>(tool->monitor);
        port->setLineObserver(monitorTimer.get());
        tool->gate.setAfterHandlers([this] { timer->sync(); });
        load(*tool);
    }
    // Takes things down in the reverse order of their use. The hooks go first, because they point
    // to the timers; then each object goes before the one it was built on, down to the port. Tests
    // that never start the tool come here with those pointers empty, which the check and the
    // resets allow.
    void TearDown() override {
        if (tool) {
            tool->gate.setAfterHandlers({});
            port->setLineObserver(nullptr);
        }
        wakeTimer.reset();
        queue.reset();
        monitorTimer.reset();
        timer.reset();
        tool.reset();
        port.reset();
        sensors.clear();
        // The connections it still holds end here, before what their signals reach is gone.
        listener.disconnect();
        listener.stop();
    }
    sensor::PtySensorSettings sensorSettings(std::uint16_t moisture) {
        sensor::PtySensorSettings settings;
        settings.slave.registers = knownRegisters;
        settings.slave.registers[0] = moisture;
        // Drift is off so that the registers keep their values and the tests can compare exact
        // text: 1111 in register 0 must show as 11.11.
        settings.slave.drift = false;
        return settings;
    }
    // Returns as soon as the sensor is dialling, so a test waits for isConnected before it relies
    // on the line. The reference stays valid when more sensors call in, because a list does not
    // move its elements.
    CallingSensor& call(std::uint16_t moisture, const char* identity,
                        std::chrono::milliseconds heartbeatEvery = 0ms) {
        sensors.emplace_back(sensorSettings(moisture), listener.port(), identity, heartbeatEvery);
        return sensors.back();
    }
    void choosePort(int number) {
        // The list counts from 0, so COM1 is index 0. The click handler is called directly after
        // the selection is set.
        tool->window.Combo1.setSelectedIndex(number - 1);
        Combo1_Click(*tool);
    }
    void readOnce() {
        // The count is compared with its value before the click, so a reply to an earlier read
        // does not pass for this one. A failed ASSERT leaves only this helper, and the calling
        // test goes on.
        const int before = tool->state.RecvCount;
        ASSERT_TRUE(click(*tool, "comDoOnce"));
        ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount > before; }));
    }

    // Declared first and so destroyed last, after the objects that hold a pointer to it or connect
    // to it.
    DtuListener listener;
    std::list<CallingSensor> sensors;
    std::vector<std::string> closed;
    std::vector<std::string> ended; // the wake queue's outcomes
    RecordingOutlet messages;
    std::unique_ptr<ToolPort> port;
    std::unique_ptr<Tool> tool;
    std::unique_ptr<Timer2Driver> timer;
    std::unique_ptr<MonitorTimer> monitorTimer;
    std::unique_ptr<WakeQueue> queue;
    std::unique_ptr<WakeTimer> wakeTimer;
};

TEST_F(DtuListenerTest, TwoSensorsCallInAndEachIsReadAndWrittenThroughItsOwnEntry) {
    call(1111, "S1");
    auto& second = call(2222, "S2");
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S1") && listener.isConnected("S2"); }));
    startTool();
    EXPECT_TRUE(port->PortOpen());
    readOnce();
    EXPECT_EQ(tool->window.txtValue[0].text, "11.11");
    choosePort(2);
    ASSERT_TRUE(port->PortOpen());
    readOnce();
    EXPECT_EQ(tool->window.txtValue[0].text, "22.22");
    // Writes through COM2 while both sensors are connected. Register 5 must change in the second
    // sensor and stay as it was in the first, which shows that the port leads to one caller only.
    tool->window.txtValue[5].text = "7";
    ASSERT_TRUE(click(*tool, "cmdSet(3)"));
    ASSERT_TRUE(waitFor([&] { return second.pty.registers()[5] == 7; }));
    EXPECT_NE(sensors.front().pty.registers()[5], 7);
    // Closing the port detaches the form; the DTU stays connected.
    ASSERT_TRUE(port->setPortOpen(false));
    runEventLoop(50);
    EXPECT_TRUE(listener.isConnected("S2"));
    const auto dtus = listener.dtus();
    ASSERT_EQ(dtus.size(), 2U);
    EXPECT_GT(dtus[1].bytesIn, 0U);
    EXPECT_GT(dtus[1].bytesOut, 0U);
    EXPECT_TRUE(closed.empty());
}

TEST_F(DtuListenerTest, OpeningBeforeTheDtuCalledFailsLikeAnAbsentPortAndSucceedsAfter) {
    startTool();
    EXPECT_FALSE(port->PortOpen());
    EXPECT_EQ(port->lastError(), "DTU S1 尚未接入");
    call(1111, "S1");
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S1"); }));
    // The failed opening is not repeated when the DTU arrives; choosing the port again is what
    // opens it.
    choosePort(1);
    EXPECT_TRUE(port->PortOpen());
    readOnce();
    EXPECT_EQ(tool->window.txtValue[0].text, "11.11");
}

TEST_F(DtuListenerTest, HeartbeatsAmidRequestsAndRepliesChangeNothing) {
    // A heartbeat every 3 ms falls between many requests and their replies.
    call(1234, "S1", 3ms);
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S1"); }));
    startTool();
    for (int i = 0; i < 20; ++i) {
        readOnce();
        EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
        // The whole frame is compared: station 1, function 3, 0E for 14 data bytes, seven
        // registers and the CRC. A single heartbeat byte left in the reply would change this text.
        EXPECT_EQ(tool->window.txtState.text,
                  " 01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91");
    }
    // Makes sure that heartbeats really came in during the reads; without them the loop would
    // prove nothing.
    EXPECT_GT(listener.dtus().front().heartbeats, 5U);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DtuListenerTest, DropMidReplyAndCallAgainThenTheWaitingWriteIsConfirmed) {
    auto& sensor = call(1111, "S1");
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S1"); }));
    startTool();
    queue = std::make_unique<WakeQueue>(*tool, [] { return LineClock::now(); });
    wakeTimer = std::make_unique<WakeTimer>(*queue);
    tool->addExchangeListener([this](const Exchange&) { wakeTimer->rearm(); });
    // This hook takes the place of the one from startTool, so it must sync the timer as well as
    // rearm the wake timer.
    tool->gate.setAfterHandlers([this] {
        timer->sync();
        wakeTimer->rearm();
    });
    queue->setOnEnded([this](const EndedRequest& e) { ended.push_back(wakeOutcomeText(e)); });
    queue->setEnabled(true);
    ASSERT_TRUE(queue->setProbeInterval(100ms));
    sensor.hangUp();
    ASSERT_TRUE(waitFor([&] { return !listener.isConnected("S1"); }));
    // Losing the DTU does not close the port, so the write below is accepted and waits in the
    // queue.
    EXPECT_TRUE(port->PortOpen());
    tool->window.txtValue[5].text = "9";
    ASSERT_TRUE(click(*tool, "cmdSet(3)"));
    // 300 ms is three probe intervals. The write must still be waiting after them, neither given
    // up nor reported as ended.
    runEventLoop(300);
    EXPECT_EQ(queue->waiting().size(), 1U);
    sensor.callIn();
    ASSERT_TRUE(waitFor([&] { return queue->waiting().empty(); }, 8000));
    EXPECT_EQ(ended, std::vector<std::string>{"confirmed"});
    EXPECT_EQ(sensor.pty.registers()[5], 9);
}

TEST_F(DtuListenerTest, RegistrationNotAllowedIsRefusedWithItsReason) {
    call(1111, "S9");
    // S9 is not in the allowed set, so the refusal is the first entry in closed, and the caller
    // never appears among the DTUs.
    ASSERT_TRUE(waitFor([&] { return !closed.empty(); }));
    EXPECT_EQ(closed.front(),
              "S9: " + coreText(dtuClosingText(DtuClosing::NotAllowed)).toStdString());
    EXPECT_TRUE(listener.dtus().empty());
}

// Raw connections on loopback, as a caller that is no DTU of ours makes them.
std::unique_ptr<QTcpSocket> connectRaw(std::uint16_t port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket;
}

TEST_F(DtuListenerTest, NewConnectionOfTheSameIdentityTakesOver) {
    auto first = connectRaw(listener.port());
    ASSERT_TRUE(first->waitForConnected(2000));
    first->write("S1");
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S1"); }));
    auto second = connectRaw(listener.port());
    ASSERT_TRUE(second->waitForConnected(2000));
    // The line end is not part of the identity: "S1" and "S1\r\n" name the same DTU, so the second
    // connection replaces the first instead of standing beside it.
    second->write("S1\r\n");
    ASSERT_TRUE(waitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(closed, std::vector<std::string>{
                          "S1: " + coreText(dtuClosingText(DtuClosing::TakenOver)).toStdString()});
    EXPECT_TRUE(listener.isConnected("S1"));
    EXPECT_EQ(listener.dtus().size(), 1U);
}

TEST_F(DtuListenerTest, ConnectionsBeyondTheLimitAreClosedAndTheWorkingDtuIsServed) {
    // The limits are the number of connections, the time to register and the time a DTU may stay
    // silent. Both times are far longer than the test, so only the number can close a caller.
    listener.setLimits({200, 60000ms, 600000ms});
    call(1234, "S1");
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S1"); }));
    std::vector<std::unique_ptr<QTcpSocket>> callers;
    for (int i = 0; i < 300; ++i) {
        callers.push_back(connectRaw(listener.port()));
    }
    // The first 199 are taken; the rest closed as they come.
    ASSERT_TRUE(waitFor(
        [&] {
            return std::count_if(callers.begin(), callers.end(), [](const auto& s) {
                       return s->state() == QAbstractSocket::UnconnectedState;
                   }) == 101;
        },
        15000));
    // The sensor's connection counts too: 1 + 199 callers make 200, and 300 - 199 = 101 are
    // closed.
    EXPECT_EQ(listener.connectionCount(), 200U);
    startTool();
    readOnce();
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
}

TEST_F(DtuListenerTest, CallersThatDoNotRegisterInTimeAreClosed) {
    DtuRules rules;
    // A registration is 15 bytes long here. The five bytes "86012" written below are therefore
    // incomplete, and the caller must be closed like those that send nothing.
    rules.registration = {RegistrationKind::Bytes, 15};
    listener.setRules(rules);
    listener.setLimits({256, 300ms, 600000ms});
    std::vector<std::unique_ptr<QTcpSocket>> callers;
    for (int i = 0; i < 20; ++i) {
        callers.push_back(connectRaw(listener.port()));
    }
    // One dribbles a registration that never ends.
    ASSERT_TRUE(callers.front()->waitForConnected(2000));
    callers.front()->write("86012");
    // All 20 must be seen as held before the closings are counted, so that it is the time limit
    // that ends them and not the limit on their number.
    ASSERT_TRUE(waitFor([&] { return listener.connectionCount() == 20; }));
    ASSERT_TRUE(waitFor([&] { return closed.size() == 20; }));
    EXPECT_EQ(listener.connectionCount(), 0U);
    EXPECT_EQ(closed.front(),
              ": " + coreText(dtuClosingText(DtuClosing::NoRegistration)).toStdString());
}

TEST_F(DtuListenerTest, HeartbeatsKeepADtuUpAndSilenceEndsIt) {
    // A DTU may be silent for 300 ms. S1 beats every 50 ms and stays, while S2 sends nothing after
    // its registration.
    listener.setLimits({256, 10000ms, 300ms});
    auto& beating = call(1111, "S1", 50ms);
    auto silent = connectRaw(listener.port());
    ASSERT_TRUE(silent->waitForConnected(2000));
    silent->write("S2");
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S1") && listener.isConnected("S2"); }));
    ASSERT_TRUE(waitFor([&] { return !listener.isConnected("S2"); }));
    // Waits longer than the silence limit once more, so S1 would be gone by now if its heartbeats
    // did not count as activity.
    runEventLoop(400);
    EXPECT_TRUE(listener.isConnected("S1"));
    EXPECT_EQ(closed, std::vector<std::string>{
                          "S2: " + coreText(dtuClosingText(DtuClosing::Idle)).toStdString()});
    (void)beating;
}

TEST_F(DtuListenerTest, FloodFromARegisteredDtuStaysBoundedAndOthersAreServed) {
    call(1234, "S2");
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S2"); }));
    auto flood = connectRaw(listener.port());
    ASSERT_TRUE(flood->waitForConnected(2000));
    flood->write("S1");
    ASSERT_TRUE(waitFor([&] { return listener.isConnected("S1"); }));
    startTool(); // COM1: the flooding DTU
    const QByteArray junk(64 * 1024, '\x55');
    // 64 blocks of 64 KiB are 4 MiB. The socket buffers them and sends them as the event loop
    // turns, so they are still under way while COM2 is opened and read.
    for (int i = 0; i < 64; ++i) {
        flood->write(junk);
    }
    choosePort(2);
    readOnce();
    EXPECT_EQ(tool->window.txtValue[0].text, "12.34");
    // The front entry is S1 although S2 called first. The sum is exact: the two registration bytes
    // are not counted in bytesIn.
    ASSERT_TRUE(waitFor([&] { return listener.dtus().front().bytesIn == 64U * 64 * 1024; }, 20000));
    EXPECT_TRUE(listener.isConnected("S1"));
}

} // namespace
} // namespace kv7000::testing

namespace kv7000::testing {
namespace {

std::uint16_t freeLoopbackPort() {
    // The system picks the port, and the server gives it up when it is destroyed on return, so the
    // program can then listen on it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TEST(DtuListenerProgram, ListPortsShowsTheDtusThatCalledWithinTheRegistrationTime) {
    const std::uint16_t port = freeLoopbackPort();
    sensor::PtySensor pty(sensor::PtySensorSettings{});
    // Dialling starts before the program listens, so a first call may find nobody there. The 2
    // seconds of registration time give the dialer room to get through before the list is printed.
    // The prefix is cut from the registration, so IMEI:4711 is listed as 4711.
    sensor::DtuDialer dialer(pty.slavePath(), 9600, {"127.0.0.1", port, "IMEI:4711", 50ms, "hb"});
    const auto result = runProcess(
        toolPath,
        {QStringLiteral("--dtu-listen"), QStringLiteral("127.0.0.1:%1").arg(port),
         QStringLiteral("--dtu-prefix"), QStringLiteral("IMEI:"), QStringLiteral("--dtu-heartbeat"),
         QStringLiteral("hb"), QStringLiteral("--dtu-register-time"), QStringLiteral("2"),
         QStringLiteral("--port"), QStringLiteral("COM3=/dev/null"),
         QStringLiteral("--list-ports")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("=dtu:4711\n"))) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("dtu:4711 connected from 127.0.0.1:")))
        << result.out.toStdString();
}

TEST(DtuListenerProgram, RefusesAnAddressThatIsNotExplicitAndRulesThatCannotBeRead) {
    // An address must be numeric, with IPv6 in brackets and a port other than 0. The case with
    // [::1]:9000 has a valid address, so its message must come from the registration rule of zero
    // bytes. Messages are matched in part only.
    const std::pair<QStringList, const char*> cases[] = {
        {{QStringLiteral("--dtu-listen"), QStringLiteral("localhost:9000")}, "--dtu-listen needs"},
        {{QStringLiteral("--dtu-listen"), QStringLiteral("::1:9000")}, "--dtu-listen needs"},
        {{QStringLiteral("--dtu-listen"), QStringLiteral("127.0.0.1:0")}, "--dtu-listen needs"},
        {{QStringLiteral("--dtu-listen"), QStringLiteral("[::1]:9000"),
          QStringLiteral("--dtu-register"), QStringLiteral("bytes:0")},
         "--dtu-register needs"},
        {{QStringLiteral("--dtu-heartbeat"), QStringLiteral("ping")},
         "--dtu-heartbeat needs --dtu-listen"},
        {{QStringLiteral("--dtu-listen"), QStringLiteral("127.0.0.1:9000"),
          QStringLiteral("--dtu-allow"), QStringLiteral("/nonexistent/allow")},
         "--dtu-allow: cannot read"},
        {{QStringLiteral("--port"), QStringLiteral("COM2=dtu: x")}, "a DTU is named dtu:IDENTITY"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // The option to list ports is added to each case; the exit code 2 shows that the bad
        // argument is refused in spite of it.
        const auto result =
            runProcess(toolPath, arguments + QStringList{QStringLiteral("--list-ports")});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(QLatin1String(message))) << result.err.toStdString();
    }
}

} // namespace
} // namespace kv7000::testing
