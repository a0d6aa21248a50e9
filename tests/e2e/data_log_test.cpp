// The data log of --csv: one row per value the sensor sends, flushed as it comes, so that a
// killed tool keeps every row it wrote.

#include "datalog/value_csv.h"
#include "tool_process.h"
#include "wait_for.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kv7000::testing {
namespace {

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

} // namespace
} // namespace kv7000::testing
