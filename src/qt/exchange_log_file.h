#pragma once

#include "monitor/exchange.h"
#include "qt/row_log.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace kv7000 {

// The wall-clock time of a moment on the line's clock.
QDateTime wallTime(LineTime at);
// ISO 8601 local time with milliseconds and the offset: 2026-12-16T07:05:31.042+01:00.
QString isoTime(const QDateTime& time);

// How standard error names the exchange log.
inline const QString ExchangeLogLabel = QStringLiteral("--log");

// The exchange log of --log: one CSV row per exchange as it ends, its meanings in the language the
// tool runs in, each row written at once and whole (RowLog), so a killed tool loses nothing it
// wrote.
class ExchangeLogFile {
public:
    // Opens `path` for appending, writing the header into an empty file; false with the reason
    // when it is not a regular file or cannot be created or written.
    bool open(const QString& path, QString* reason);
    // The same on another target, which the log then owns.
    bool open(std::unique_ptr<LogTarget> target, const QString& path, QString* reason);
    void write(const Exchange& exchange);
    bool isOpen() const { return m_rows.isOpen(); }
    const QString& path() const { return m_path; }
    RowLog& rows() { return m_rows; }

private:
    RowLog m_rows;
    QString m_path;
};

} // namespace kv7000
