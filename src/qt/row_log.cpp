/*
 * Keeps log rows in order through write failures. write() queues the row, then writeWaiting()
 * sends the queue from its front and stops at the first row the target refuses, so a new row
 * cannot overtake an older one. No timer retries: waiting rows move only when write() or finish()
 * is called. The functions at the end open a log on a file and turn its reports into lines on
 * standard error.
 */
#include "qt/row_log.h"

#include <iostream>

namespace kv7000 {

bool RowLog::open(std::unique_ptr<LogTarget> target, const QByteArray& header, QString* reason) {
    if (target->size() == 0) {
        QString failed;
        if (!appendWholeTo(*target, header, &failed)) {
            *reason = failed;
            return false;
        }
    }
    // Reached only once any needed header is in, so a failed opening leaves the former target and
    // its waiting rows as they were.
    m_target = std::move(target);
    m_waiting.clear();
    m_dropped = 0;
    m_failure.clear();
    m_removedTold = false;
    return true;
}

void RowLog::write(QByteArray row) {
    if (!m_target) {
        return;
    }
    if (!m_removedTold && m_target->removed()) {
        m_removedTold = true;
        report(Change::Removed, {}, 0);
    }
    m_waiting.push_back(std::move(row));
    // While nothing can be written, row 10001 pushes out the oldest: 10000 wait, 1 is dropped,
    // unwritten() gives 10001. Dropped rows stay counted after the target recovers.
    if (m_waiting.size() > MostWaitingRows) {
        m_waiting.pop_front();
        ++m_dropped;
    }
    writeWaiting();
}

std::uint64_t RowLog::finish() {
    if (m_target) {
        writeWaiting();
    }
    return unwritten();
}

bool RowLog::writeWaiting() {
    std::uint64_t written = 0;
    while (!m_waiting.empty()) {
        QString reason;
        if (!appendWholeTo(*m_target, m_waiting.front(), &reason)) {
            // A non-empty m_failure also marks the log as failing, hence the placeholder for a
            // missing reason: without it each further row would report Failing again.
            if (m_failure.isEmpty()) {
                m_failure = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
                report(Change::Failing, m_failure, m_waiting.size());
            }
            return false;
        }
        m_waiting.pop_front();
        ++written;
    }
    if (!m_failure.isEmpty()) {
        m_failure.clear();
        report(Change::WritingAgain, {}, written);
    }
    return true;
}

bool RowLog::appendWholeTo(LogTarget& target, const QByteArray& row, QString* reason) {
    const qint64 end = target.size();
    qint64 done = 0;
    while (done < row.size()) {
        // A write that stops short is followed by one that says why.
        const qint64 taken = target.append(row.sliced(done));
        if (taken <= 0) {
            *reason = target.errorString();
            // With 500 bytes in the target and 60 of a 100-byte row taken before the refusal, it
            // is cut back to 500, because the retry sends the whole row again.
            if (done > 0) {
                target.cutBackTo(end);
            }
            return false;
        }
        done += taken;
    }
    return true;
}

void RowLog::report(Change change, const QString& reason, std::uint64_t rows) {
    if (m_reporter) {
        m_reporter({change, reason, rows});
    }
}

bool openLogFile(RowLog& log, const QString& path, const QByteArray& header, QString* reason) {
    if (const auto unfit = unfitForLog(path)) {
        *reason = *unfit;
        return false;
    }
    auto file = std::make_unique<LogFile>();
    return file->open(path, reason) && log.open(std::move(file), header, reason);
}

QString reportLine(const QString& label, const QString& path, const RowLog::Report& report) {
    switch (report.change) {
    case RowLog::Change::Failing:
        return QStringLiteral("%1: cannot write %2: %3; %4 rows wait to be written")
            .arg(label, path, report.reason)
            .arg(report.rows);
    case RowLog::Change::WritingAgain:
        return QStringLiteral("%1: %2 is written again; %3 rows that waited are written")
            .arg(label, path)
            .arg(report.rows);
    case RowLog::Change::Removed:
        break;
    }
    return QStringLiteral("%1: %2 was removed; the rows written from now on reach no file")
        .arg(label, path);
}

RowLog::Reporter standardErrorReporter(const QString& label, const QString& path) {
    return [label, path](const RowLog::Report& report) {
        std::cerr << reportLine(label, path, report).toStdString() << std::endl;
    };
}

bool finishOnStandardError(RowLog& log, const QString& label, const QString& path) {
    const std::uint64_t unwritten = log.finish();
    if (unwritten == 0) {
        return true;
    }
    std::cerr << QStringLiteral("%1: %2 rows not written to %3")
                     .arg(label)
                     .arg(unwritten)
                     .arg(path)
                     .toStdString();
    // Empty when the target recovered after rows had been dropped; the loss is then told without a
    // reason.
    if (!log.failure().isEmpty()) {
        std::cerr << ": " << log.failure().toStdString();
    }
    std::cerr << std::endl;
    return false;
}

} // namespace kv7000
