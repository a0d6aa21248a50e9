#pragma once

#include "qt/log_target.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace kv7000 {

// The rows of a log, appended to its target as they come: each row whole or not at all, every
// write checked. Rows the target does not take wait, the newest MostWaitingRows of them, and are
// written in order as soon as it takes rows again (at the next row, or at finish()). A change is
// reported once, when it happens: the target fails, takes rows again, or its file is removed.
class RowLog {
public:
    // About 1.5 MB of rows, hours of values at a poll a second.
    static constexpr std::size_t MostWaitingRows = 10000;

    enum class Change {
        Failing,      // a row could not be written; `reason` says why, `rows` wait
        WritingAgain, // the target takes rows again; `rows` that waited are written
        Removed,      // the file was removed: the rows written from now on reach no file
    };
    struct Report {
        Change change;
        QString reason;
        std::uint64_t rows = 0;
    };
    using Reporter = std::function<void(const Report&)>;

    // Writes into `target` from now on, the header first when it is empty; false with the
    // system's reason when the header cannot be written.
    bool open(std::unique_ptr<LogTarget> target, const QByteArray& header, QString* reason);
    bool isOpen() const { return m_target != nullptr; }

    // One row, with its line end.
    void write(QByteArray row);
    // Tries the waiting rows once more; the rows that are not written: those still waiting and
    // those dropped while the target failed.
    std::uint64_t finish();
    std::uint64_t unwritten() const { return m_waiting.size() + m_dropped; }
    // Why the last row could not be written; empty while rows are written.
    const QString& failure() const { return m_failure; }

    void setReporter(Reporter reporter) { m_reporter = std::move(reporter); }

private:
    bool writeWaiting();
    // Appends the row whole, or takes out the part that went in; false with the reason.
    static bool appendWholeTo(LogTarget& target, const QByteArray& row, QString* reason);
    void report(Change change, const QString& reason, std::uint64_t rows);

    std::unique_ptr<LogTarget> m_target;
    std::deque<QByteArray> m_waiting;
    std::uint64_t m_dropped = 0;
    QString m_failure;
    bool m_removedTold = false;
    Reporter m_reporter;
};

// Opens the file at `path` for a log with `header`: refuses anything but a regular file or a
// new one (unfitForLog) before opening it. False with the reason in English.
bool openLogFile(RowLog& log, const QString& path, const QByteArray& header, QString* reason);

// A report of a log as standard error shows it: `label` (--log, --csv) names the log.
QString reportLine(const QString& label, const QString& path, const RowLog::Report& report);
// Writes each report of the log on standard error.
RowLog::Reporter standardErrorReporter(const QString& label, const QString& path);
// Ends the log: tries the waiting rows once more and says on standard error how many rows were
// not written, if any; whether every row was written.
bool finishOnStandardError(RowLog& log, const QString& label, const QString& path);

} // namespace kv7000
