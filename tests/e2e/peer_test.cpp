/*
 * Checks the tool's reads against a slave built on libmodbus, so that its frames have to satisfy
 * an independent implementation of the protocol. Bytes travel from the tool's port through a pty
 * pair made by socat to the slave process and back. SetUp brings these up in order, waiting for
 * each before the next, and skips the test when libmodbus or socat is absent. The single test then
 * sends reads of various ranges and compares the decoded fields.
 */
#include "handlers/reading.h"
#include "handlers/startup.h"
#include "handlers/wiring.h"
#include "live_tool.h"
#include "qt/qt_serial_port.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

const QString slavePath = QStringLiteral(KV7000_LIBMODBUS_SLAVE);

// Register values the slave serves, 0 to 9.
const QStringList slaveRegisters = {"1234", "3300", "10000", "500",   "10",
                                    "10",   "0",    "750",   "65535", "40000"};

// The tool on one end of a socat pty pair, a libmodbus slave on the other.
class LibmodbusPeer : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip ends SetUp and leaves out the test body, but TearDown still runs. It therefore
        // has to cope with empty pointers and with processes that were never started.
        if (slavePath.isEmpty()) {
            GTEST_SKIP() << "libmodbus is not installed, so there is no peer slave to talk to";
        }
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty()) {
            GTEST_SKIP() << "socat is not installed, so there is no pty pair";
        }
        ASSERT_TRUE(m_dir.isValid());
        const QString slaveEnd = m_dir.filePath(QStringLiteral("slave"));
        const QString toolEnd = m_dir.filePath(QStringLiteral("tool"));
        m_socat.start(socat, {"pty,raw,echo=0,link=" + slaveEnd, "pty,raw,echo=0,link=" + toolEnd});
        // socat creates the two links only once it runs, and the slave and the tool open their
        // ends by these names.
        ASSERT_TRUE(waitFor([&] {
            return QFileInfo::exists(slaveEnd) && QFileInfo::exists(toolEnd);
        })) << "socat made no pty pair";

        m_slave.start(slavePath, QStringList{slaveEnd, "9600"} + slaveRegisters);
        // Waits for a whole line, so that readLine cannot return half of it. Once "ready" is read,
        // the tool's requests have someone to answer them.
        ASSERT_TRUE(waitFor([&] { return m_slave.canReadLine(); }))
            << m_slave.readAllStandardError().toStdString();
        ASSERT_EQ(m_slave.readLine().trimmed(), "ready");

        PortMap map;
        map.setDevice(1, toolEnd);
        port = std::make_unique<QtSerialPort>(map);
        tool = std::make_unique<Tool>(*port, messages);
        // Handlers are connected before load, so they are in place when the start-up opens the
        // port.
        connectHandlers(*tool);
        load(*tool);
        ASSERT_TRUE(port->PortOpen());
    }

    // The tool refers to the port and so goes first. The processes are killed and then waited for,
    // so that none is still running when its QProcess is destroyed.
    void TearDown() override {
        tool.reset();
        port.reset();
        for (QProcess* process : {&m_slave, &m_socat}) {
            process->kill();
            process->waitForFinished();
        }
    }

    std::unique_ptr<QtSerialPort> port;
    RecordingOutlet messages;
    std::unique_ptr<Tool> tool;

private:
    // Declared before the processes and thus destroyed after them: the links to both pty ends lie
    // in this folder.
    QTemporaryDir m_dir;
    QProcess m_socat;
    QProcess m_slave;
};

TEST_F(LibmodbusPeer, AnswersEveryReadAndTheValuesDecode) {
    // Each row asks for count registers from start, and register n belongs to txtValue(n) for 0 to
    // 4. Start 2 and count 3 thus fill fields 2 to 4 and leave the first two alone. Registers 7 to
    // 9 have no field here, so that reply is counted but changes none of the five.
    const struct {
        const char* start;
        const char* count;
        std::array<const char*, 5> fields; // txtValue(0) to (4); "-" stays untouched
    } reads[] = {
        {"0", "7", {"12.34", "3.30", "1.0000", "5.00", "10"}},
        {"0", "1", {"12.34", "-", "-", "-", "-"}},
        {"2", "3", {"-", "-", "1.0000", "5.00", "10"}},
        {"3", "2", {"-", "-", "-", "5.00", "10"}},
        {"1", "2", {"-", "3.30", "1.0000", "-", "-"}},
        {"7", "3", {"-", "-", "-", "-", "-"}},
        {"0", "8", {"12.34", "3.30", "1.0000", "5.00", "10"}},
    };
    int answered = 0;
    for (const auto& read : reads) {
        SCOPED_TRACE(std::string("start ") + read.start + ", count " + read.count);
        auto& w = tool->window;
        // Set back before each read, so that a value left from the previous row cannot pass for a
        // decoded one.
        for (auto& field : w.txtValue) {
            field.text = "-";
        }
        w.txtStartID.text = read.start;
        w.txtDataLength.text = read.count;
        tool->gate.run([this] { comDoOnce_Click(*tool); });
        // The count runs on over all rows, so the reply to this read has to raise it by exactly
        // one.
        ASSERT_TRUE(waitFor([&] { return tool->state.RecvCount == answered + 1; }))
            << "no reply to " << w.txtCommand.text;
        ++answered;
        for (std::size_t i = 0; i < read.fields.size(); ++i) {
            EXPECT_EQ(w.txtValue[i].text, read.fields[i]) << "txtValue(" << i << ")";
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace kv7000::testing
