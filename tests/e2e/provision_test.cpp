// Provisioning from the command line and from scripts, against virtual sensors on ptys: a profile
// saved from one sensor and applied to others, the record read back, and the files that are
// refused before anything is sent.

#include "sensor/pty_sensor.h"
#include "tool_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace kv7000::testing {
namespace {

using sensor::Register;

// Every test starts from these settings and changes its copy before the sensor is built, because
// the sensor takes them at construction. Drift is off so that values can be compared exactly.
sensor::PtySensorSettings steadySensor() {
    sensor::PtySensorSettings settings;
    settings.slave.drift = false;
    return settings;
}

QString slaveDevice(const sensor::PtySensor& sensor) {
    return QString::fromStdString(sensor.slavePath());
}

// A file that cannot be opened gives the same empty list as an empty one, so a test that needs the
// rows must check their count. Empty parts are dropped, so the newline that ends the last row adds
// nothing.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The fields of a CSV row; a quoted field may hold commas and doubled quotes.
QStringList fieldsOf(const QString& row) {
    // Starts with one empty field, so that last() is valid from the first character on.
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        if (c == QLatin1Char('"')) {
            // Inside quotes a doubled quote stands for one: "a""b" gives a"b, and the extra step
            // skips the second quote. Any other quote only opens or closes the quoted part.
            if (quoted && i + 1 < row.size() && row[i + 1] == QLatin1Char('"')) {
                fields.last() += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            // Every unquoted comma opens a field, even at the end of the row: a,, gives three.
            // Empty columns thus keep their place, which the comparison by position relies on.
            fields.append(QString());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

// googletest builds a new fixture for each test, so each has its own folder, and the profiles,
// records and logs in it are removed with the fixture.
class ProvisionCommand : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }
    ProcessResult tool(const sensor::PtySensor& sensor, QStringList more) const {
        return runProcess(toolPath, QStringList{"--port", "COM1=" + slaveDevice(sensor)} + more);
    }

private:
    QTemporaryDir m_folder;
};

// A profile saved from one sensor, applied to three others: one awake, one asleep, one that does
// not keep its sleep time. Two provisioned rows and one failed row that names the setting.
TEST_F(ProvisionCommand, SavedFromOneAppliedToThreeRecordsTwoProvisionedAndOneFailed) {
    auto model = steadySensor();
    // Registers hold scaled whole numbers: 12500 is saved as 1.25 (ten-thousandths) and 300 as 3
    // (hundredths), while the two times are saved as they stand.
    model.slave.registers[sensor::index(Register::RangeCoefficient)] = 12500;
    model.slave.registers[sensor::index(Register::MoistureOffset)] = 300;
    model.slave.registers[sensor::index(Register::SleepTime)] = 6;
    model.slave.registers[sensor::index(Register::WakeTime)] = 8;
    const sensor::PtySensor source(model);
    const QString profile = path("bench.profile");
    const auto saved = tool(source, {"--save-profile", profile});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.lines(), QStringList{"profile: saved " + profile});
    EXPECT_EQ(readLines(profile),
              (QStringList{"# KV7000 profile", "format = 1", "range_coefficient = 1.25",
                           "moisture_offset = 3", "sleep_time = 6", "wake_time = 8", "mode = 0"}));

    // All three runs name this one record, so each must add its row to what the earlier runs left
    // there.
    const QString record = path("batch.csv");
    const sensor::PtySensor awake(steadySensor());
    const auto first =
        tool(awake, {"--apply-profile", profile, "--new-address", "2", "--record", record});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.lines(), QStringList{"provision: provisioned address=2"});
    // Asks the sensor itself, so the new address is proved by more than the tool's own message.
    EXPECT_EQ(awake.address(), 2);
    EXPECT_EQ(awake.registers()[sensor::index(Register::RangeCoefficient)], 12500);

    // Awake for 10 sensor seconds of 20 ms, then asleep for 100 of them, from its start on.
    auto sleepy = steadySensor();
    sleepy.slave.sleeping = true;
    // The wake time of 10 gives 10 x 20 ms = 200 ms awake. The sleep time counts tens of sensor
    // seconds, so 10 gives 100 x 20 ms = 2 s asleep.
    sleepy.slave.sensorSecond = std::chrono::milliseconds(20);
    const sensor::PtySensor asleep(sleepy);
    // Past its first awake window, so that the tool meets it asleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto second = tool(asleep, {"--apply-profile", profile, "--new-address", "3", "--record",
                                      record, "--wake-wait"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.lines(), QStringList{"provision: provisioned address=3"});
    EXPECT_EQ(asleep.registers()[sensor::index(Register::WakeTime)], 8);

    auto forgetful = steadySensor();
    // One bit for each register, at the register's index. Only the sleep time is lost; the other
    // settings are kept and read back as written.
    forgetful.slave.faults.notKeptRegisters = 1U << sensor::index(Register::SleepTime);
    const sensor::PtySensor notKeeping(forgetful);
    const auto third =
        tool(notKeeping, {"--apply-profile", profile, "--new-address", "4", "--record", record});
    EXPECT_EQ(third.exitCode, 1);
    // The message reads "sleep time: wrote 6, read back 10"; 10 is the value the sensor had
    // before.
    EXPECT_EQ(third.lines(), QStringList{"provision: failed: 休眠时间: 写入 6, 读回 10"});
    // Address 4 was asked for, but a sensor whose settings fail the read back keeps its old one.
    EXPECT_EQ(notKeeping.address(), 1);

    const QStringList rows = readLines(record);
    // One header and three rows. This has to be an ASSERT, as the loop below indexes up to
    // rows[3].
    ASSERT_EQ(rows.size(), 4) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("time,port,baud,address_before,address_after,")));
    // Four columns for port, baud and the address before and after, then three for each of the
    // five settings, then outcome, reason and tool version. The failed row has no address after,
    // and its sleep time ends in 10 instead of 6.
    const QStringList expected[] = {
        {"COM1 " + slaveDevice(awake),
         "9600",
         "1",
         "2",
         "1.0",
         "1.25",
         "1.25",
         "5",
         "3",
         "3",
         "10",
         "6",
         "6",
         "10",
         "8",
         "8",
         "0",
         "",
         "0",
         "provisioned",
         "",
         KV7000_VERSION},
        {"COM1 " + slaveDevice(asleep),
         "9600",
         "1",
         "3",
         "1.0",
         "1.25",
         "1.25",
         "5",
         "3",
         "3",
         "10",
         "6",
         "6",
         "10",
         "8",
         "8",
         "0",
         "",
         "0",
         "provisioned",
         "",
         KV7000_VERSION},
        {"COM1 " + slaveDevice(notKeeping),
         "9600",
         "1",
         "",
         "1.0",
         "1.25",
         "1.25",
         "5",
         "3",
         "3",
         "10",
         "6",
         "10",
         "10",
         "8",
         "8",
         "0",
         "",
         "0",
         "failed",
         "休眠时间: 写入 6, 读回 10",
         KV7000_VERSION},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i + 1].toStdString());
        const QStringList fields = fieldsOf(rows[i + 1]);
        // Skips the time column, which differs from run to run. Comparing the remaining 22 as one
        // list also catches a column added or dropped.
        EXPECT_EQ(fields.mid(1), expected[i]);
    }
}

// The same work through a script: the new address comes from "set newaddress" instead of an
// option, and the outcome can be printed before and after the apply.
TEST_F(ProvisionCommand, ScriptsApplyAndPrintTheOutcome) {
    const sensor::PtySensor sensor(steadySensor());
    QFile profile(path("p.profile"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // A profile may name only some of the settings.
    profile.write("format = 1\nmode = 1\n");
    // QFile buffers what is written, so the file has to be closed before the tool reads it.
    profile.close();
    const QString script =
        "print provision\nset newaddress 9\napply " + profile.fileName() + "\nprint provision\n";
    const auto result = runProcess(
        toolPath,
        {"--port", "COM1=" + slaveDevice(sensor), "--script", "-", "--record", path("r.csv")},
        script);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.lines(), (QStringList{"provision=none", "provision=provisioned address=9"}));
    EXPECT_EQ(readLines(path("r.csv")).size(), 2);
}

// Exit code 2 stands for input that is refused, 1 for a sensor that could not be provisioned.
TEST_F(ProvisionCommand, ABadProfileIsRefusedBeforeAnythingIsSent) {
    const sensor::PtySensor sensor(steadySensor());
    QFile profile(path("bad.profile"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // The bad value is on the second line, hence the ":2:" after the file name in the message. The
    // text gives the allowed range as 1 to 65000.
    profile.write("format = 1\nwake_time = 0\n");
    profile.close();
    // The exchange log is the witness that nothing was sent. The check below allows one line at
    // most, so it also holds when no log was created.
    const auto result =
        tool(sensor, {"--apply-profile", profile.fileName(), "--log", path("line.csv")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.trimmed(), "--apply-profile: " + profile.fileName() +
                                        ":2: wake_time: 你输入的值有误，正确的值范围为1到65000!");
    EXPECT_TRUE(result.out.isEmpty());
    // The exchange log holds its header only.
    EXPECT_LE(readLines(path("line.csv")).size(), 1);

    const auto missing = tool(sensor, {"--apply-profile", path("missing.profile")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("无法读取配置方案文件")))
        << missing.err.toStdString();
}

TEST_F(ProvisionCommand, ASensorThatDoesNotAnswerExitsWithOne) {
    auto settings = steadySensor();
    settings.slave.faults.noReply = true;
    const sensor::PtySensor sensor(settings);
    QFile profile(path("p.profile"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // Only the format line, which is a valid profile: exit code 1 instead of 2 shows that the file
    // was accepted and the silent sensor caused the failure.
    profile.write("format = 1\n");
    profile.close();
    const auto result = tool(sensor, {"--apply-profile", profile.fileName(), "--lang", "en"});
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(result.lines().size(), 1);
    EXPECT_TRUE(result.lines()[0].startsWith(QStringLiteral("provision: failed: ")))
        << result.out.toStdString();
    // The text looked for is Chinese for "no reply", so it must not appear once English is chosen.
    EXPECT_FALSE(result.lines()[0].contains(QStringLiteral("无回复"))) << "not in English";
}

} // namespace
} // namespace kv7000::testing
