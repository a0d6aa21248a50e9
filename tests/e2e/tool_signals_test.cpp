// kv7000-tool ended by a signal, in a script and with its window: it closes the port, removes the
// port's lock file and exits with 0, or 128 + the signal for SIGINT.

#include "live_tool.h"
#include "tool_process.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

struct SignalCase {
    const char* name;
    int signal;
    bool window;
    const char* script; // standard input, left open; for a script run only
    int exitCode;
};

class ToolSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ToolSignals, CloseThePortRemoveItsLockAndExit) {
    const SignalCase& c = GetParam();
    sensor::PtySensorSettings settings;
    sensor::PtySensor sensor(settings);
    QStringList arguments{"--port", "COM1=" + QString::fromStdString(sensor.slavePath())};
    if (!c.window) {
        arguments << "--script"
                  << "-";
    }
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(environment);
    tool.start(toolPath, arguments);
    ASSERT_TRUE(tool.waitForStarted());
    tool.write(c.script);

    QString lock;
    ASSERT_TRUE(waitFor([&] {
        lock = lockFileOf(sensor.slavePath(), tool.processId());
        return !lock.isEmpty();
    })) << "the tool took no lock on "
        << sensor.slavePath();
    // Once the script has printed, it is waiting or reading its next line.
    if (!c.window) {
        ASSERT_TRUE(waitFor([&] { return tool.canReadLine() || tool.waitForReadyRead(1); }));
    }

    ::kill(static_cast<pid_t>(tool.processId()), c.signal);

    ASSERT_TRUE(tool.waitForFinished(10000)) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), c.exitCode);
    EXPECT_FALSE(QFileInfo::exists(lock)) << lock.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ToolSignals,
    ::testing::Values(
        SignalCase{"TermWhileTheScriptWaits", SIGTERM, false, "print PortOpen\nwait 60000\n", 0},
        SignalCase{"IntWhileTheScriptWaits", SIGINT, false, "print PortOpen\nwait 60000\n", 130},
        SignalCase{"HupWhileTheScriptWaits", SIGHUP, false, "print PortOpen\nwait 60000\n", 0},
        SignalCase{"TermWhileTheScriptReadsItsNextLine", SIGTERM, false, "print PortOpen\n", 0},
        SignalCase{"TermWithTheWindowOpen", SIGTERM, true, "", 0},
        SignalCase{"IntWithTheWindowOpen", SIGINT, true, "", 130}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
