/*
 * Checks how the outcome of an exchange is worded, counted and logged. The first part gives the
 * virtual sensor one fault, sends one read and compares the start of the status text and the full
 * line of counters. The second part runs the program with a log file and reads that file back,
 * once after a normal end and once after a kill.
 */
#include "live_tool.h"
#include "monitor/exchange_csv.h"
#include "monitor/exchange_text.h"
#include "tool_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace kv7000::testing {
namespace {

// A frame from `station` with a valid CRC: one register read reply.
std::vector<std::uint8_t> replyFrom(std::uint8_t station) {
    // Station, function 3, a count of 2 data bytes and the value 0x04D2, which is 1234. With the
    // two CRC bytes the frame is 7 bytes long.
    std::vector<std::uint8_t> frame{station, 0x03, 0x02, 0x04, 0xD2};
    // The Modbus CRC-16 starts at 0xFFFF and goes through each byte from its lowest bit, with
    // 0xA001 as the reflected polynomial. It must be finished before the first push_back, as it
    // covers only the five bytes before it.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : frame) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                  : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    // The low byte goes first, as Modbus RTU sends it; in the other order the frame would count as
    // a CRC error and not as a wrong station.
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

struct OutcomeCase {
    const char* name;
    sensor::Faults faults;
    bool injectForeignReply; // a frame from station 9 instead of the sensor's own reply
    // Only the start is compared, because what follows, such as a time, differs from run to run.
    const char* statusStart;
    const char* counters;
};

sensor::Faults exceptionFault(std::uint8_t code) {
    sensor::Faults faults;
    faults.exceptionCode = code;
    return faults;
}

sensor::Faults badCrc() {
    sensor::Faults faults;
    faults.badCrc = true;
    return faults;
}

sensor::Faults silent() {
    sensor::Faults faults;
    faults.noReply = true;
    return faults;
}

// Each case raises exactly one counter and leaves the others at 0, so an exchange counted twice or
// under two headings fails. In the last case the sensor is silent, so the foreign frame is the
// only answer on the line.
const OutcomeCase outcomeCases[] = {
    {"Answered",
     {},
     false,
     "回复 7 字节 · ",
     "requests=1 answered=1 noreply=0 badcrc=0 exceptions=0 wrongstation=0 uploads=0 late=0"},
    {"Exception", exceptionFault(2), false, "异常 02: 非法数据地址",
     "requests=1 answered=0 noreply=0 badcrc=0 exceptions=1 wrongstation=0 uploads=0 late=0"},
    {"BadCrc", badCrc(), false, "CRC 错误",
     "requests=1 answered=0 noreply=0 badcrc=1 exceptions=0 wrongstation=0 uploads=0 late=0"},
    {"SilentSensor", silent(), false, "无回复 (超时 ",
     "requests=1 answered=0 noreply=1 badcrc=0 exceptions=0 wrongstation=0 uploads=0 late=0"},
    {"WrongStation", silent(), true, "来自站 9 的回复",
     "requests=1 answered=0 noreply=0 badcrc=0 exceptions=0 wrongstation=1 uploads=0 late=0"},
};

// LiveToolFixture already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring a second one.
class ExchangeWords : public LiveToolFixture, public ::testing::WithParamInterface<OutcomeCase> {};

// Each fault of the line gets its own words in the status line, and the counters add up.
TEST_P(ExchangeWords, SaysWhatHappenedToTheRead) {
    auto settings = sensorSettings();
    settings.slave.faults = GetParam().faults;
    startTool(settings);
    // A read of one register, whose reply is as long as the foreign one.
    tool->window.txtDataLength.text = "1";
    // The click sends the request, and the foreign frame is injected after it, so that it arrives
    // while the tool is waiting for a reply.
    click("comDoOnce");
    if (GetParam().injectForeignReply) {
        sensor->inject(replyFrom(9));
    }
    ASSERT_TRUE(waitFor([this] { return tool->lastExchange().has_value(); }, 3000));
    EXPECT_EQ(statusText(*tool->lastExchange()).rfind(GetParam().statusStart, 0), 0U)
        << statusText(*tool->lastExchange());
    EXPECT_EQ(countersLine(tool->monitor.counters()), GetParam().counters);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExchangeWords, ::testing::ValuesIn(outcomeCases),
                         [](const auto& row) { return std::string(row.param.name); });

QStringList readLines(const QString& path) {
    QFile file(path);
    // A file that is not there yet gives no lines, which lets a test poll for it while the program
    // starts.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ExchangeLog, HoldsOneRowPerExchangeAndTheScriptSeesTheWords) {
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("traffic.csv"));
    const auto result = runProcess(toolPath, {"--virtual-sensor", "--log", log, "--script", "-"},
                                   "click comDoOnce\nwait 400\nclick cmdReadAdd\nwait 400\n"
                                   "print status\nprint exchanges\n");
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList out = result.lines();
    ASSERT_EQ(out.size(), 2);
    // The status belongs to the last exchange, the address read with its 7-byte reply. The first
    // read asks for 7 registers, and its reply has 3 + 14 + 2 = 19 bytes.
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("status=回复 7 字节 · "))) << out[0].toStdString();
    EXPECT_EQ(out[1], QStringLiteral("exchanges=requests=2 answered=2 noreply=0 badcrc=0 "
                                     "exceptions=0 wrongstation=0 uploads=0 late=0"));

    const QStringList rows = readLines(log);
    // One header and one row for each of the two clicks.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toStdString(), exchangeCsvHeader());
    // time,kind,station,function,request,reply,meaning,round trip,outcome,transport
    EXPECT_TRUE(rows[1].contains(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"))))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[1].contains(QStringLiteral(",read,1,3,01 03 00 00 00 07 04 08,01 03 0E ")))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral(",answered,serial")));
    // The address read goes to station 250, which is FA in the frame, and asks for one register.
    EXPECT_TRUE(rows[2].contains(QStringLiteral(",addressread,250,3,FA 03 00 00 00 01 91 81,")))
        << rows[2].toStdString();
    EXPECT_TRUE(rows[2].contains(QStringLiteral("读地址 → 地址 1"))) << rows[2].toStdString();
}

TEST(ExchangeLog, AKilledToolLosesNoRowItWrote) {
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("traffic.csv"));
    QProcess tool;
    tool.start(toolPath, {"--virtual-sensor", "--log", log, "--script", "-"});
    ASSERT_TRUE(tool.waitForStarted());
    // A read every 50 ms fills the log, and the long wait keeps the program running until it is
    // killed.
    tool.write("type txtTimerSet 50\nclick cmdOneM\nwait 60000\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return readLines(log).size() >= 6; }, 10000));
    tool.kill();
    tool.waitForFinished();
    const QStringList rows = readLines(log);
    ASSERT_GE(rows.size(), 6);
    // Row 0 is the header. The last row is checked like the others, so a row cut off by the kill
    // would fail here.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].endsWith(QStringLiteral(",answered,serial"))) << rows[i].toStdString();
    }
}

} // namespace
} // namespace kv7000::testing
