// Log files that stop taking rows while a script runs: the tool is started with a limit on the
// size of the files it writes (as a full disk, a write beyond it fails, here with "File too
// large"). Each failure is said once on standard error with the system's reason, every row in the
// files is whole, the run ends saying how many rows were not written, with an exit code of its
// own, and the rows written and not written add up to every exchange and every value.

#include "monitor/exchange_csv.h"
#include "tool_process.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace kv7000::testing {
namespace {

constexpr rlim_t FileSizeLimit = 2048;
constexpr int RowsNotWrittenExit = 3;

// Polls every 50 ms for two seconds: about forty exchanges, far more than the limit takes.
const QString LoggingScript = QStringLiteral("type txtTimerSet 50\nclick cmdOneM\nwait 2000\n"
                                             "click cmdStopOnce\nwait 300\nprint exchanges\n");

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.endsWith('\n')) << "the last row is cut";
    return QString::fromUtf8(content).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The count in "LABEL: N rows not written to PATH: REASON", or -1 when no line says so.
int notWritten(const QString& err, const QString& label, const QString& path) {
    const QRegularExpression line(
        QStringLiteral("^%1: (\\d+) rows not written to %2: File too "
                       "large$")
            .arg(QRegularExpression::escape(label), QRegularExpression::escape(path)),
        QRegularExpression::MultilineOption);
    const auto match = line.match(err);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST(FullDisk, RowsThatCannotBeWrittenAreCountedAndTheRunSaysSo) {
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("traffic.csv"));
    const QString csv = folder.filePath(QStringLiteral("values.csv"));
    const auto result = runProcessWith(
        [] {
            // A write beyond the limit then fails instead of ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{FileSizeLimit, FileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        },
        toolPath, {"--virtual-sensor", "--log", log, "--csv", csv, "--script", "-"}, LoggingScript);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, RowsNotWrittenExit) << result.err.toStdString();

    // Said once as it happened, with the system's reason.
    EXPECT_EQ(result.err.count(QStringLiteral("--log: cannot write %1: File too large").arg(log)),
              1)
        << result.err.toStdString();
    EXPECT_EQ(result.err.count(QStringLiteral("--csv: cannot write %1: File too large").arg(csv)),
              1)
        << result.err.toStdString();

    const QStringList exchanges = linesOf(log);
    const QStringList values = linesOf(csv);
    ASSERT_GT(exchanges.size(), 1);
    ASSERT_GT(values.size(), 1);
    EXPECT_EQ(exchanges[0].toStdString(), exchangeCsvHeader());
    for (qsizetype i = 1; i < exchanges.size(); ++i) {
        EXPECT_TRUE(exchanges[i].endsWith(QStringLiteral(",answered,serial"))) << i;
    }
    const QRegularExpression wholeValueRow(QStringLiteral(",0,([0-9A-F]{4} ){6}[0-9A-F]{4}$"));
    for (qsizetype i = 1; i < values.size(); ++i) {
        EXPECT_TRUE(wholeValueRow.match(values[i]).hasMatch()) << values[i].toStdString();
    }

    // Every exchange is a row written or counted as not written; each answered read is a value.
    const auto requests = QRegularExpression(QStringLiteral("exchanges=requests=(\\d+) answered"))
                              .match(result.out)
                              .captured(1)
                              .toInt();
    ASSERT_GT(requests, 0) << result.out.toStdString();
    const int exchangesNotWritten = notWritten(result.err, QStringLiteral("--log"), log);
    const int valuesNotWritten = notWritten(result.err, QStringLiteral("--csv"), csv);
    ASSERT_GT(exchangesNotWritten, 0) << result.err.toStdString();
    ASSERT_GT(valuesNotWritten, 0) << result.err.toStdString();
    EXPECT_EQ(exchanges.size() - 1 + exchangesNotWritten, requests);
    EXPECT_EQ(values.size() - 1 + valuesNotWritten, requests);
}

} // namespace
} // namespace kv7000::testing
