// A log file that cannot be written (--log for the exchanges, --csv for the values) stops the tool
// with exit code 2 before any port is opened, and says which file and why: a missing folder, a
// folder, anything but a regular file (a FIFO would hold the tool before any port opened, the
// sensor's own pty would carry the rows onto the bus), and one file named for both logs.

#include "tool_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv7000::testing {
namespace {

// The master side of a pty, open while it lives, and its slave's path: a serial device such as
// the sensor's own.
class Pty {
public:
    Pty()
        : m_master(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            path = QString::fromLocal8Bit(::ptsname(m_master));
        }
    }
    ~Pty() {
        if (m_master >= 0) {
            ::close(m_master);
        }
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    QString path;

private:
    int m_master;
};

// What each case can name: files in a folder of its own and a pty.
struct Places {
    QTemporaryDir folder;
    Pty pty;

    QString file(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
};

struct RefusedLogCase {
    const char* name;
    // The log options, and the start of the message on standard error.
    std::function<QStringList(const Places&)> options;
    std::function<QString(const Places&)> message;
};

class RefusedLog : public ::testing::TestWithParam<RefusedLogCase> {};

TEST_P(RefusedLog, StopsTheToolBeforeAnyPort) {
    const Places places;
    ASSERT_FALSE(places.pty.path.isEmpty());
    const QString fifo = places.file("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile existing(places.file("existing.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ASSERT_TRUE(QFile::link(existing.fileName(), places.file("link.csv")));
    QFile readOnly(places.file("read-only.csv"));
    ASSERT_TRUE(readOnly.open(QIODevice::WriteOnly));
    readOnly.close();
    readOnly.setPermissions(QFileDevice::ReadOwner);

    const QStringList logOptions = GetParam().options(places);
    if (logOptions.contains(readOnly.fileName()) && QFileInfo(readOnly.fileName()).isWritable()) {
        GTEST_SKIP() << "root writes a read-only file anyway";
    }
    const QStringList arguments =
        QStringList{"--virtual-sensor"} + logOptions + QStringList{"--script", "-"};
    const auto result = runProcess(toolPath, arguments, "print PortOpen\n", 10000);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2);
    const QString message = GetParam().message(places);
    EXPECT_TRUE(result.err.startsWith(message))
        << result.err.toStdString() << "\nexpected: " << message.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
    // Nothing was written into what was refused, nor made.
    EXPECT_EQ(QFileInfo(existing.fileName()).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(places.file("new.csv")));
}

QStringList options(const char* option, const QString& path) {
    return {QString::fromLatin1(option), path};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLog,
    ::testing::Values(
        RefusedLogCase{
            "LogInAMissingFolder",
            [](const Places& at) { return options("--log", at.file("missing/log.csv")); },
            [](const Places& at) {
                return QStringLiteral("--log: cannot write %1: ").arg(at.file("missing/log.csv"));
            }},
        RefusedLogCase{
            "RecordInAMissingFolder",
            [](const Places& at) { return options("--record", at.file("missing/record.csv")); },
            [](const Places& at) {
                return QStringLiteral("--record: cannot write %1: ")
                    .arg(at.file("missing/record.csv"));
            }},
        RefusedLogCase{
            "CsvOnAReadOnlyFile",
            [](const Places& at) { return options("--csv", at.file("read-only.csv")); },
            [](const Places& at) {
                return QStringLiteral("--csv: cannot write %1: ").arg(at.file("read-only.csv"));
            }},
        RefusedLogCase{"CsvOnAFolder",
                       [](const Places& at) { return options("--csv", at.folder.path()); },
                       [](const Places& at) {
                           return QStringLiteral("--csv: cannot write %1: it is a folder")
                               .arg(at.folder.path());
                       }},
        RefusedLogCase{"CsvOnAFifo",
                       [](const Places& at) { return options("--csv", at.file("fifo")); },
                       [](const Places& at) {
                           return QStringLiteral("--csv: cannot write %1: it is not a regular file")
                               .arg(at.file("fifo"));
                       }},
        RefusedLogCase{"LogOnAFifo",
                       [](const Places& at) { return options("--log", at.file("fifo")); },
                       [](const Places& at) {
                           return QStringLiteral("--log: cannot write %1: it is not a regular file")
                               .arg(at.file("fifo"));
                       }},
        RefusedLogCase{"CsvOnAPty", [](const Places& at) { return options("--csv", at.pty.path); },
                       [](const Places& at) {
                           return QStringLiteral("--csv: cannot write %1: it is not a regular file")
                               .arg(at.pty.path);
                       }},
        RefusedLogCase{"OneFileForBothLogs",
                       [](const Places& at) {
                           return options("--csv", at.file("existing.csv")) +
                                  options("--log", at.file("existing.csv"));
                       },
                       [](const Places& at) {
                           return QStringLiteral("--csv and --log name the same file: %1")
                               .arg(at.file("existing.csv"));
                       }},
        RefusedLogCase{"OneFileThroughALink",
                       [](const Places& at) {
                           return options("--csv", at.file("link.csv")) +
                                  options("--log", at.file("existing.csv"));
                       },
                       [](const Places& at) {
                           return QStringLiteral("--csv and --log name the same file: %1")
                               .arg(at.file("link.csv"));
                       }},
        RefusedLogCase{"OneNewFileForBothLogs",
                       [](const Places& at) {
                           return options("--csv", at.file("new.csv")) +
                                  options("--log", at.file("new.csv"));
                       },
                       [](const Places& at) {
                           return QStringLiteral("--csv and --log name the same file: %1")
                               .arg(at.file("new.csv"));
                       }}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000::testing
