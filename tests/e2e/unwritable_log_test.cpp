// A log file that cannot be written (--log for the exchanges, --csv for the values) stops the tool
// with exit code 2 before any port is opened, and says which file and why.

#include "tool_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

const QString toolPath = QStringLiteral(KV7000_TOOL_PATH);

struct LogOption {
    const char* name;
    const char* option;
    // The start of the message; %1 is the file.
    const char* message;
};

class UnwritableLog : public ::testing::TestWithParam<LogOption> {};

TEST_P(UnwritableLog, StopsTheToolBeforeAnyPort) {
    QTemporaryDir folder;
    const QString readOnly = folder.filePath(QStringLiteral("read-only.csv"));
    QFile file(readOnly);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner);
    const QString missingFolder = folder.filePath(QStringLiteral("missing/log.csv"));
    for (const QString& path : {missingFolder, folder.path(), readOnly}) {
        if (path == readOnly && QFileInfo(readOnly).isWritable()) {
            continue; // root writes anyway
        }
        const QString option = QString::fromLatin1(GetParam().option);
        const auto result =
            runProcess(toolPath, {"--virtual-sensor", option, path, "--script", "-"}, "");
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2) << path.toStdString();
        EXPECT_TRUE(result.err.startsWith(
            QString::fromUtf8(GetParam().message).replace(QStringLiteral("%1"), path)))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, UnwritableLog,
    ::testing::Values(LogOption{"ExchangeLog", "--log", "--log: "},
                      LogOption{"ValueLog", "--csv", "--csv: cannot write %1: "},
                      LogOption{"ProvisionRecord", "--record", "--record: cannot write %1: "}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
