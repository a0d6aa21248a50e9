// The files the tool writes as it runs (--log, --csv, the window's data log) and the traffic
// window's save. A disk that fills up is a target that takes what fits and then refuses: each row
// is in the file whole or not at all, the failure is reported once with its reason, the rows wait
// (so many and no more) and go in as soon as there is room. Anything but a regular file or a new
// one is refused before it is opened, and so is one file for both logs; a file removed while it
// is written is reported.

#include "qt/exchange_log_file.h"
#include "qt/log_target.h"
#include "qt/row_log.h"
#include "qt/traffic_model.h"
#include "qt/traffic_window.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv7000 {
namespace {

using gui_test::DiskState;
using gui_test::SmallDisk;

const QByteArray Header = QByteArrayLiteral("time,kind,station\n");

// Row `n` of `length` bytes, its line end included.
QByteArray row(int n, qsizetype length = 40) {
    QByteArray text = QByteArray::number(n).rightJustified(5, '0') + ',';
    text += QByteArray(length - text.size() - 1, 'x');
    return text + '\n';
}

QByteArray rows(int first, int count, qsizetype length = 40) {
    QByteArray text;
    for (int n = first; n < first + count; ++n) {
        text += row(n, length);
    }
    return text;
}

// A log on a small disk of `capacity` bytes, keeping what it reports.
struct DiskLog {
    explicit DiskLog(qint64 capacity) {
        disk->capacity = capacity;
        QString reason;
        opened = log.open(std::make_unique<SmallDisk>(disk), Header, &reason);
        log.setReporter([this](const RowLog::Report& report) { reports.push_back(report); });
    }

    std::shared_ptr<DiskState> disk = std::make_shared<DiskState>();
    RowLog log;
    bool opened = false;
    std::vector<RowLog::Report> reports;
};

Exchange answeredRead() {
    Exchange exchange;
    exchange.kind = ExchangeKind::Read;
    exchange.outcome = Outcome::Answered;
    exchange.station = 1;
    exchange.function = 3;
    exchange.request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08};
    exchange.sent = LineClock::now();
    return exchange;
}

// The path of a pty's slave, open while it lives: a serial device of the kind the sensor is on.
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

// While it lives, this process cannot make a file grow beyond `bytes`: a write beyond fails as
// on a full disk ("File too large"), and the signal it would raise is ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lower{bytes, m_before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

} // namespace

class LogFilesTest : public QObject {
    Q_OBJECT

private slots:
    void aRowIsWrittenWholeOrNotAtAll_data();
    void aRowIsWrittenWholeOrNotAtAll();
    void waitingRowsAreWrittenWhenThereIsRoomAgain();
    void waitingRowsAreBoundedTheNewestKept();
    void aDiskFullFromTheStartRefusesTheLog();
    void aFileRemovedWhileWrittenIsReportedOnce();
    void onlyARegularFileOrANewOneTakesALog_data();
    void onlyARegularFileOrANewOneTakesALog();
    void sameFileKnowsAFileByAnyOfItsNames_data();
    void sameFileKnowsAFileByAnyOfItsNames();
    void theTrafficWindowSavesWholeOrNotAtAll_data();
    void theTrafficWindowSavesWholeOrNotAtAll();
    void pauseFreezesTheViewAndKeepsEveryExchange_data();
    void pauseFreezesTheViewAndKeepsEveryExchange();
    void aHiddenTrafficWindowIsWhereItWasLeftWhenShown_data();
    void aHiddenTrafficWindowIsWhereItWasLeftWhenShown();

private:
    QTemporaryDir m_folder;
};

void LogFilesTest::aRowIsWrittenWholeOrNotAtAll_data() {
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<qsizetype>("rowLength");
    QTest::addColumn<int>("rowCount");
    // The disk filled at 4096 bytes while 55 exchanges were logged.
    QTest::newRow("fullAt4096") << qint64{4096} << qsizetype{290} << 55;
    // Every byte boundary of the first three rows.
    for (qint64 room = 0; room <= 3 * 40; ++room) {
        QTest::addRow("room%lld", room) << Header.size() + room << qsizetype{40} << 4;
    }
}

void LogFilesTest::aRowIsWrittenWholeOrNotAtAll() {
    QFETCH(qint64, capacity);
    QFETCH(qsizetype, rowLength);
    QFETCH(int, rowCount);
    DiskLog disk(capacity);
    QVERIFY(disk.opened);
    for (int n = 0; n < rowCount; ++n) {
        disk.log.write(row(n, rowLength));
    }
    const int whole = static_cast<int>((capacity - Header.size()) / rowLength);
    QCOMPARE(disk.disk->content, Header + rows(0, whole, rowLength));
    QCOMPARE(disk.log.unwritten(), static_cast<std::uint64_t>(rowCount - whole));
    if (whole == rowCount) {
        QVERIFY(disk.reports.empty());
        return;
    }
    QCOMPARE(disk.reports.size(), std::size_t{1});
    QCOMPARE(disk.reports[0].change, RowLog::Change::Failing);
    QCOMPARE(disk.reports[0].reason, QStringLiteral("No space left on device"));
    QCOMPARE(disk.log.failure(), QStringLiteral("No space left on device"));
}

void LogFilesTest::waitingRowsAreWrittenWhenThereIsRoomAgain() {
    DiskLog disk(Header.size() + 2 * 40);
    for (int n = 0; n < 5; ++n) {
        disk.log.write(row(n));
    }
    QCOMPARE(disk.log.unwritten(), std::uint64_t{3});

    // Room again: the next row brings the waiting ones in, in their order.
    disk.disk->capacity = 1 << 20;
    disk.log.write(row(5));
    QCOMPARE(disk.disk->content, Header + rows(0, 6));
    QCOMPARE(disk.log.unwritten(), std::uint64_t{0});
    QVERIFY(disk.log.failure().isEmpty());
    QCOMPARE(disk.reports.size(), std::size_t{2});
    QCOMPARE(disk.reports[1].change, RowLog::Change::WritingAgain);
    QCOMPARE(disk.reports[1].rows, std::uint64_t{4});

    // Full again, and room again when the log is finished with no row after it.
    disk.disk->capacity = disk.disk->content.size();
    disk.log.write(row(6));
    QCOMPARE(disk.reports.size(), std::size_t{3});
    disk.disk->capacity = 1 << 20;
    QCOMPARE(disk.log.finish(), std::uint64_t{0});
    QCOMPARE(disk.disk->content, Header + rows(0, 7));
}

void LogFilesTest::waitingRowsAreBoundedTheNewestKept() {
    DiskLog disk(Header.size());
    const int extra = 7;
    const int written = static_cast<int>(RowLog::MostWaitingRows) + extra;
    for (int n = 0; n < written; ++n) {
        disk.log.write(row(n));
    }
    QCOMPARE(disk.log.unwritten(), static_cast<std::uint64_t>(written));
    // One try a row while the disk is full, not one a waiting row.
    QCOMPARE(disk.disk->appends, written + 1);
    QCOMPARE(disk.reports.size(), std::size_t{1});

    disk.disk->capacity = qint64{1} << 30;
    QCOMPARE(disk.log.finish(), static_cast<std::uint64_t>(extra));
    QCOMPARE(disk.disk->content, Header + rows(extra, static_cast<int>(RowLog::MostWaitingRows)));
}

void LogFilesTest::aDiskFullFromTheStartRefusesTheLog() {
    auto disk = std::make_shared<DiskState>();
    RowLog log;
    QString reason;
    QVERIFY(!log.open(std::make_unique<SmallDisk>(disk), Header, &reason));
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    QVERIFY(!log.isOpen());
    QVERIFY(disk->content.isEmpty());
}

void LogFilesTest::aFileRemovedWhileWrittenIsReportedOnce() {
    const QString path = m_folder.filePath(QStringLiteral("removed.csv"));
    ExchangeLogFile log;
    QString reason;
    QVERIFY2(log.open(path, &reason), qPrintable(reason));
    std::vector<RowLog::Report> reports;
    log.rows().setReporter([&](const RowLog::Report& report) { reports.push_back(report); });
    log.write(answeredRead());
    QVERIFY(reports.empty());
    QVERIFY(QFile::remove(path));
    for (int n = 0; n < 3; ++n) {
        log.write(answeredRead());
    }
    QCOMPARE(reports.size(), std::size_t{1});
    QCOMPARE(reports[0].change, RowLog::Change::Removed);
}

void LogFilesTest::onlyARegularFileOrANewOneTakesALog_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("refusal");
    const QString fifo = m_folder.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString existing = m_folder.filePath(QStringLiteral("existing.csv"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = m_folder.filePath(QStringLiteral("link.csv"));
    QVERIFY(QFile::link(existing, link));

    const QString notRegular = QStringLiteral("it is not a regular file");
    // A FIFO would hold the tool until a reader came.
    QTest::newRow("fifo") << fifo << notRegular;
    QTest::newRow("folder") << m_folder.path() << QStringLiteral("it is a folder");
    QTest::newRow("nullDevice") << QStringLiteral("/dev/null") << notRegular;
    QTest::newRow("newFile") << m_folder.filePath(QStringLiteral("new.csv")) << QString();
    QTest::newRow("regularFile") << existing << QString();
    QTest::newRow("linkToARegularFile") << link << QString();
}

void LogFilesTest::onlyARegularFileOrANewOneTakesALog() {
    QFETCH(QString, path);
    QFETCH(QString, refusal);
    RowLog log;
    QString reason;
    const bool opened = openLogFile(log, path, Header, &reason);
    QCOMPARE(opened, refusal.isEmpty());
    QVERIFY2(reason.startsWith(refusal), qPrintable(reason));
}

void LogFilesTest::sameFileKnowsAFileByAnyOfItsNames_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    const QString one = m_folder.filePath(QStringLiteral("one.csv"));
    const QString other = m_folder.filePath(QStringLiteral("other.csv"));
    for (const QString& path : {one, other}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString symbolic = m_folder.filePath(QStringLiteral("symbolic.csv"));
    QVERIFY(QFile::link(one, symbolic));
    const QString hard = m_folder.filePath(QStringLiteral("hard.csv"));
    QCOMPARE(::link(QFile::encodeName(one).constData(), QFile::encodeName(hard).constData()), 0);
    const QString linkedFolder = m_folder.filePath(QStringLiteral("folder"));
    QVERIFY(QFile::link(m_folder.path(), linkedFolder));
    const Pty pty;
    QVERIFY(!pty.path.isEmpty());

    QTest::newRow("samePath") << one << one << true;
    QTest::newRow("symbolicLink") << one << symbolic << true;
    QTest::newRow("hardLink") << one << hard << true;
    QTest::newRow("throughALinkedFolder")
        << one << linkedFolder + QStringLiteral("/one.csv") << true;
    QTest::newRow("otherFile") << one << other << false;
    QTest::newRow("oneNewName") << m_folder.filePath(QStringLiteral("new.csv"))
                                << linkedFolder + QStringLiteral("/new.csv") << true;
    QTest::newRow("twoNewNames") << m_folder.filePath(QStringLiteral("a.csv"))
                                 << m_folder.filePath(QStringLiteral("b.csv")) << false;
    QTest::newRow("newAndExisting") << m_folder.filePath(QStringLiteral("new.csv")) << one << false;
    QTest::newRow("aDevice") << pty.path << one << false;
}

void LogFilesTest::sameFileKnowsAFileByAnyOfItsNames() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QCOMPARE(sameFile(first, second), same);
    QCOMPARE(sameFile(second, first), same);
}

void LogFilesTest::theTrafficWindowSavesWholeOrNotAtAll_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<rlim_t>("room");
    QTest::addColumn<bool>("saved");
    const rlim_t noLimit = RLIM_INFINITY;
    const QByteArray none;
    const QByteArray old = QByteArrayLiteral("what an earlier save wrote\n");
    QTest::newRow("newFile") << m_folder.filePath(QStringLiteral("saved.csv")) << none << noLimit
                             << true;
    QTest::newRow("overAnEarlierSave")
        << m_folder.filePath(QStringLiteral("earlier.csv")) << old << noLimit << true;
    // The disk fills while the rows are written: an empty file was left, and no word.
    QTest::newRow("diskFull") << m_folder.filePath(QStringLiteral("full.csv")) << none
                              << rlim_t{100} << false;
    QTest::newRow("diskFullOverAnEarlierSave")
        << m_folder.filePath(QStringLiteral("kept.csv")) << old << rlim_t{100} << false;
    QTest::newRow("missingFolder")
        << m_folder.filePath(QStringLiteral("missing/saved.csv")) << none << noLimit << false;
    QTest::newRow("folder") << m_folder.path() << none << noLimit << false;
    // Saving over a device would put a file in its place.
    QTest::newRow("nullDevice") << QStringLiteral("/dev/null") << none << noLimit << false;
}

void LogFilesTest::theTrafficWindowSavesWholeOrNotAtAll() {
    QFETCH(QString, path);
    QFETCH(QByteArray, before);
    QFETCH(rlim_t, room);
    QFETCH(bool, saved);
    TrafficWindow window;
    for (int n = 0; n < 3; ++n) {
        window.add(answeredRead());
    }
    if (!before.isEmpty()) {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(before);
    }
    const QFileInfo was(path);
    QString error;
    {
        const FileSizeLimit limit(room);
        QCOMPARE(window.save(path, &error), saved);
    }
    QCOMPARE(error.isEmpty(), saved);
    const QFileInfo is(path);
    if (!saved) {
        // What was there stays as it was.
        QCOMPARE(is.exists(), was.exists());
        QCOMPARE(is.isFile(), was.isFile());
        if (!before.isEmpty()) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), before);
        }
        QCOMPARE(QDir(m_folder.path())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QStringLiteral(".csv.")),
                 QStringList());
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 4);
}

void LogFilesTest::pauseFreezesTheViewAndKeepsEveryExchange_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("during");
    QTest::addColumn<int>("shownWhilePaused");
    // 73 exchanges logged during a pause: all of them are kept and saved.
    QTest::newRow("roomForAll") << 1000 << 5 << 73 << 5;
    QTest::newRow("someShownRowsDropped") << 10 << 5 << 7 << 3;
    QTest::newRow("everyShownRowDropped") << 10 << 5 << 20 << 0;
    QTest::newRow("pausedWhenEmpty") << 10 << 0 << 4 << 0;
}

void LogFilesTest::pauseFreezesTheViewAndKeepsEveryExchange() {
    QFETCH(int, capacity);
    QFETCH(int, before);
    QFETCH(int, during);
    QFETCH(int, shownWhilePaused);
    TrafficModel model(static_cast<std::size_t>(capacity));
    OutcomeFilter view;
    view.setSourceModel(&model);
    for (int n = 0; n < before; ++n) {
        model.add(answeredRead());
    }
    view.setFrozen(true);
    for (int n = 0; n < during; ++n) {
        model.add(answeredRead());
    }
    const int kept = std::min(capacity, before + during);
    QCOMPARE(view.rowCount(), shownWhilePaused);
    QCOMPARE(model.rowCount(), kept);
    view.setFrozen(false);
    QCOMPARE(view.rowCount(), kept);
}

void LogFilesTest::aHiddenTrafficWindowIsWhereItWasLeftWhenShown_data() {
    QTest::addColumn<bool>("scrolledUp");
    QTest::newRow("followingTheNewest") << false;
    QTest::newRow("scrolledUpToAnOlderRow") << true;
}

// Hidden, the window does not scroll with each exchange; shown again, it is at the newest row if
// it followed when hidden, and where the operator left it if not.
void LogFilesTest::aHiddenTrafficWindowIsWhereItWasLeftWhenShown() {
    QFETCH(bool, scrolledUp);
    constexpr int Rows = 60;
    TrafficWindow window;
    window.resize(600, 300);
    for (int n = 0; n < Rows; ++n) {
        window.add(answeredRead());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QScrollBar* bar = window.view()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    if (scrolledUp) {
        bar->setValue(0);
    }

    window.hide();
    const int hiddenAtMaximum = bar->maximum();
    for (int n = 0; n < Rows; ++n) {
        window.add(answeredRead());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(bar->maximum() > hiddenAtMaximum);
    if (scrolledUp) {
        QCOMPARE(bar->value(), 0);
    } else {
        QTRY_COMPARE(bar->value(), bar->maximum());
    }
}

} // namespace kv7000

QTEST_MAIN(kv7000::LogFilesTest)
#include "log_files_test.moc"
