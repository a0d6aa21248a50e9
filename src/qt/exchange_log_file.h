#pragma once

#include "monitor/exchange.h"

#include <QDateTime>
#include <QFile>
#include <QString>

namespace kv7000 {

// The wall-clock time of a moment on the line's clock.
QDateTime wallTime(LineTime at);
// ISO 8601 local time with milliseconds and the offset: 2026-12-16T07:05:31.042+01:00.
QString isoTime(const QDateTime& time);

// The exchange log of --log and the traffic window's "save": CSV rows appended as exchanges end,
// each flushed at once, so a killed tool loses nothing it wrote.
class ExchangeLogFile {
public:
    // Opens `path` for appending, writing the header into an empty file; false with the reason
    // in `error` when it cannot be created or written.
    bool open(const QString& path, QString* error);
    void write(const Exchange& exchange);
    bool isOpen() const { return m_file.isOpen(); }

private:
    QFile m_file;
};

} // namespace kv7000
