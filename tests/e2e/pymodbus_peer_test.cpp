// The tool against a Modbus RTU server that no one here wrote (pymodbus), on a socat pty pair:
// plain reads and writes from a script, and a profile applied with its record read back.

#include "tool_process.h"
#include "wait_for.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

const QString serverScript = QStringLiteral(KV7000_PYMODBUS_SERVER);
// The probe and the server run under this same interpreter, so modules the probe can import are
// there for the server too.
const QString python = QStringLiteral("/usr/bin/python3");

// Registers 0 to 7 the server starts with: moisture 12.34, 3.30 V, coefficient 1.0, offset 5,
// sleep 10, wake 10, mode 0, version 750.
const QStringList startRegisters = {"1234", "3300", "10000", "500", "10", "10", "0", "750"};

// Tries the imports in a child process. A missing interpreter, a crash, a failed import or more
// than 10 s all count as not installed, which skips the tests instead of failing them.
bool pymodbusInstalled() {
    QProcess probe;
    probe.start(python, {"-c", "import pymodbus.server, serial_asyncio"});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

class PymodbusPeer : public ::testing::Test {
protected:
    // The order matters: socat makes the pty pair, the server opens one end, and only after its
    // "ready" may a test start the tool on the other. A tool started earlier would find no device
    // or get no answer.
    void SetUp() override {
        if (!pymodbusInstalled()) {
            GTEST_SKIP() << "pymodbus (python3-pymodbus, python3-serial-asyncio) is not installed";
        }
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty()) {
            GTEST_SKIP() << "socat is not installed, so there is no pty pair";
        }
        ASSERT_TRUE(m_dir.isValid());
        const QString serverEnd = m_dir.filePath(QStringLiteral("server"));
        m_toolEnd = m_dir.filePath(QStringLiteral("tool"));
        // socat runs on as the wire between the two ptys. The links give both ends names that are
        // known in advance, and their appearance tells that the pair exists.
        m_socat.start(socat,
                      {"pty,raw,echo=0,link=" + serverEnd, "pty,raw,echo=0,link=" + m_toolEnd});
        ASSERT_TRUE(waitFor([&] {
            return QFileInfo::exists(serverEnd) && QFileInfo::exists(m_toolEnd);
        })) << "socat made no pty pair";
        // Arguments are the device, the baud rate and the eight starting register values.
        m_server.start(python, QStringList{serverScript, serverEnd, "9600"} + startRegisters);
        ASSERT_TRUE(waitFor([&] { return m_server.canReadLine(); }, 10000))
            << m_server.readAllStandardError().toStdString();
        ASSERT_EQ(m_server.readLine().trimmed(), "ready");
    }

    void TearDown() override {
        // Also runs after a skipped or failed SetUp, when one or both processes never started;
        // killing those does nothing. The wait lets each child end before its QProcess is
        // destroyed.
        for (QProcess* process : {&m_server, &m_socat}) {
            process->kill();
            process->waitForFinished();
        }
    }

    ProcessResult tool(const QStringList& arguments, const QString& script = {}) const {
        return runProcess(toolPath, QStringList{"--port", "COM1=" + m_toolEnd} + arguments, script);
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QProcess m_server;
    QString m_toolEnd;
};

// The script reads, writes the sleep time and reads again, with a pause after each click so that
// the exchange can finish before its result is printed.
TEST_F(PymodbusPeer, ReadsDecodeAndAWriteIsEchoedAndKept) {
    const auto run = tool({"--script", "-"}, QStringLiteral("click comDoOnce\n"
                                                            "wait 1000\n"
                                                            "print txtValue(0)\n"
                                                            "print txtValue(1)\n"
                                                            "print txtValue(2)\n"
                                                            "type txtValue(4) 300\n"
                                                            "click cmdSet(2)\n"
                                                            "wait 1000\n"
                                                            "print txtState\n"
                                                            "click comDoOnce\n"
                                                            "wait 1000\n"
                                                            "print txtValue(4)\n"
                                                            "print exchanges\n"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.lines();
    ASSERT_EQ(lines.size(), 6) << run.out.toStdString();
    // The starting registers after scaling: 1234 gives 12.34, 3300 gives 3.30 and 10000 gives
    // 1.0000.
    EXPECT_EQ(lines[0], "txtValue(0)=12.34");
    EXPECT_EQ(lines[1], "txtValue(1)=3.30");
    EXPECT_EQ(lines[2], "txtValue(2)=1.0000");
    // Station 01, function 06 (write one register), register 0A03, value 01 2C = 300, then the
    // CRC. A Modbus server answers such a write by echoing it.
    EXPECT_TRUE(lines[3].startsWith("txtState= 01 06 0A 03 01 2C 7A 5F")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "txtValue(4)=300");
    // Read, write and second read make three answered exchanges, so the last value was printed
    // after a read that the server answered.
    EXPECT_TRUE(lines[5].contains("answered=3 noreply=0 badcrc=0")) << lines[5].toStdString();
}

// Applied without a new address: the server keeps its station whatever is written to 0x0B00.
TEST_F(PymodbusPeer, AProfileIsAppliedAndItsRecordReadsBackWhatTheServerKept) {
    const QString profile = path("bench.profile");
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# KV7000 profile\nformat = 1\nrange_coefficient = 1.25\nmoisture_offset = 3\n"
               "sleep_time = 6\nwake_time = 8\nmode = 0\n");
    file.close();
    const QString record = path("batch.csv");

    const auto run = tool({"--apply-profile", profile, "--record", record});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines(), QStringList{"provision: provisioned address=1"})
        << run.err.toStdString();

    QFile rows(record);
    ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(rows.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and the one row of this run.
    ASSERT_EQ(lines.size(), 2);
    // Before, profile and read back of each setting, then the outcome.
    const QStringList fields = lines[1].split(QLatin1Char(','));
    // Columns 0 to 4 are time, port, baud and the two addresses. The five settings take three
    // each, 5 to 19, and the outcome is column 20, so at least 21 are needed. A plain split at
    // commas is enough, because the failure reason, the text that may hold a comma, comes after
    // them.
    ASSERT_GE(fields.size(), 21) << lines[1].toStdString();
    EXPECT_EQ(fields.mid(5, 15), (QStringList{"1.0", "1.25", "1.25", "5", "3", "3", "10", "6", "6",
                                              "10", "8", "8", "0", "", "0"}))
        << lines[1].toStdString();
    EXPECT_EQ(fields[20], "provisioned");
}

} // namespace
} // namespace kv7000::testing
