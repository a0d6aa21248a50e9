// A line that hangs up: the far end of the pty closes, as a USB adapter that is pulled can do, and
// every read then finds the line's end. The adapter takes it for the vanished device: the port
// closes, one DeviceLost event reaches the tool through the event gate, the reason is kept for the
// status bar, and the adapter is not woken over and over by the dead line. With --verbose the
// repeated port error is logged once with a count, not once a wake-up.

#include "handlers/receive_handler.h"
#include "live_tool.h"
#include "qt/qt_serial_port.h"

#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000::testing {
namespace {

// Long enough for a spinning line to wake the adapter tens of thousands of times.
constexpr int AfterHangUpMs = 500;
// A dead line may wake the adapter a few times before its port is closed; far below what a spin
// does in the same time.
constexpr std::uint64_t MostWakeUps = 20;
constexpr qsizetype MostLogLines = 10;

// The lines the serial log category writes while it lives.
class SerialLogLines {
public:
    SerialLogLines() {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("kv7000.serial.info=true"));
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context,
                                               const QString& text) {
            if (context.category != nullptr && std::string(context.category) == "kv7000.serial") {
                lines().append(text);
            }
        });
    }
    ~SerialLogLines() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    SerialLogLines(const SerialLogLines&) = delete;
    SerialLogLines& operator=(const SerialLogLines&) = delete;

    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }

private:
    QtMessageHandler m_previous;
};

// What the tool is doing when the line hangs up.
struct HangUpCase {
    const char* name;
    // A read was sent that the sensor leaves unanswered.
    bool readPending;
    // Bytes of a reply that came before the hang-up.
    std::vector<std::uint8_t> partialReply;
    // Cyclic reading at this interval; 0 for none.
    int pollMs;
};

class HangUp : public LiveToolFixture, public ::testing::WithParamInterface<HangUpCase> {
protected:
    // Counts the events the port raises, and hands them to the tool through its event gate.
    void countEvents() {
        port->setOnComm([this](int commEvent) {
            if (commEvent == comm_event::DeviceLost) {
                ++deviceLost;
            }
            tool->gate.portEvent(
                commEvent, [this, commEvent] { MSComm1_OnComm(*tool, commEvent); },
                [this] { countPortEvent(*tool); });
        });
    }

    int deviceLost = 0;
};

TEST_P(HangUp, ThePortClosesOnceAndTheDeadLineIsLeftAlone) {
    const SerialLogLines log;
    startTool(sensorSettings());
    countEvents();
    ASSERT_TRUE(port->PortOpen());
    const HangUpCase& row = GetParam();
    if (row.readPending) {
        sensor->setFaults({.noReply = true});
        click("comDoOnce");
    }
    if (!row.partialReply.empty()) {
        sensor->inject(row.partialReply);
    }
    if (row.pollMs > 0) {
        startPolling(row.pollMs);
    }
    runEventLoop(50);
    const auto wakeUpsBefore = port->local().wakeUps();

    sensor->stop();
    runEventLoop(AfterHangUpMs);

    EXPECT_FALSE(port->PortOpen());
    EXPECT_EQ(deviceLost, 1);
    EXPECT_LE(port->local().wakeUps() - wakeUpsBefore, MostWakeUps);
    EXPECT_EQ(port->lastError(), "线路已挂断");
    EXPECT_LE(SerialLogLines::lines().size(), MostLogLines)
        << SerialLogLines::lines().join(QLatin1Char('\n')).toStdString();
    // The next command finds the port closed, as after an adapter that was pulled.
    click("comDoOnce");
    EXPECT_EQ(tool->window.indicator.top(), IndicatorImage::imgNotConnected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HangUp,
    ::testing::Values(HangUpCase{"Idle", false, {}, 0},
                      HangUpCase{"WhileAReplyIsAwaited", true, {}, 0},
                      HangUpCase{"AfterHalfAReply", true, {0x01, 0x03, 0x0E, 0x04, 0xD2}, 0},
                      HangUpCase{"WhilePolling", false, {}, 50}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
