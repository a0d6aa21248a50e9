#pragma once

#include "datalog/value_point.h"
#include "qt/row_log.h"

#include <QString>
#include <memory>

namespace kv7000 {

// How standard error names the data log, whether --csv or the window chose its file.
inline const QString ValueLogLabel = QStringLiteral("--csv");

// The data log of --csv and of the window's 文件 menu: one CSV row per point (UTF-8, a header
// first, the time in ISO 8601 local time with milliseconds), each row written at once and whole
// (RowLog), so a killed tool loses nothing it wrote.
class ValueLogFile {
public:
    // Opens `path` for appending, writing the header into an empty file; false with the
    // system's reason in `reason` when it is not a regular file or cannot be created or written.
    bool open(const QString& path, QString* reason);
    // The same on another target, which the log then owns.
    bool open(std::unique_ptr<LogTarget> target, const QString& path, QString* reason);
    void write(const ValuePoint& point);
    const QString& path() const { return m_path; }
    RowLog& rows() { return m_rows; }

private:
    RowLog m_rows;
    QString m_path;
};

} // namespace kv7000
