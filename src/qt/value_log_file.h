#pragma once

#include "datalog/value_point.h"

#include <QFile>
#include <QString>

namespace kv7000 {

// The data log of --csv and of the window's 文件 menu: one CSV row per point (UTF-8, a header
// first, the time in ISO 8601 local time with milliseconds), appended as points come, each flushed
// at once, so a killed tool loses nothing it wrote.
class ValueLogFile {
public:
    // Opens `path` for appending, writing the header into an empty file; false with the system's
    // reason in `reason` when it cannot be created or written.
    bool open(const QString& path, QString* reason);
    void write(const ValuePoint& point);

private:
    QFile m_file;
};

} // namespace kv7000
