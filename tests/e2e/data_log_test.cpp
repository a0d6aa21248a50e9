// The data log of --csv: one row per value the sensor sends, flushed as it comes, so that a
// killed tool keeps every row it wrote; a file that cannot be written stops the tool at once.

#include "datalog/value_csv.h"
#include "tool_process.h"
#include "wait_for.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

const QString toolPath = QStringLiteral(KV7000_TOOL_PATH);

QStringList readRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(DataLog, AKilledToolKeepsEveryRowItWrote) {
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("values.csv"));
    QProcess tool;
    tool.start(toolPath, {"--virtual-sensor", "--csv", csv, "--script", "-"});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write("type txtTimerSet 50\nclick cmdOneM\nwait 60000\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return readRows(csv).size() >= 11; }, 10000));
    tool.kill();
    tool.waitForFinished();

    const QStringList rows = readRows(csv);
    ASSERT_GE(rows.size(), 11);
    EXPECT_EQ(rows[0].toStdString(), valueCsvHeader());
    // Local time with milliseconds and its offset, station 1, moisture and voltage of the
    // virtual sensor, the read's first register and its seven raw registers.
    const QRegularExpression row(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d),1,"
                       "\\d+\\.\\d\\d,\\d+\\.\\d{3},0,([0-9A-F]{4} ){6}[0-9A-F]{4}$"));
    for (qsizetype i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(row.match(rows[i]).hasMatch()) << rows[i].toStdString();
    }
}

TEST(DataLog, AFileThatCannotBeWrittenStopsTheToolBeforeAnyPort) {
    QTemporaryDir folder;
    const QString readOnly = folder.filePath(QStringLiteral("read-only.csv"));
    QFile file(readOnly);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner);
    const QString missingFolder = folder.filePath(QStringLiteral("missing/values.csv"));
    for (const QString& path : {missingFolder, folder.path(), readOnly}) {
        if (path == readOnly && QFileInfo(readOnly).isWritable()) {
            continue; // root writes anyway
        }
        const auto result =
            runProcess(toolPath, {"--virtual-sensor", "--csv", path, "--script", "-"}, "");
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2) << path.toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("--csv: cannot write ") + path + ": "))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

} // namespace
} // namespace kv7000::testing
