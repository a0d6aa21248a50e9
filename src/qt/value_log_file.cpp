/*
 * Turns recorded points into CSV rows and hands them to the row log, which also gets the header
 * when the file is opened.
 */
#include "qt/value_log_file.h"

#include "datalog/value_csv.h"
#include "qt/exchange_log_file.h"

namespace kv7000 {
namespace {

QDateTime dateTime(WallTime time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

QByteArray header() {
    return QByteArray::fromStdString(valueCsvHeader() + "\n");
}

} // namespace

bool ValueLogFile::open(const QString& path, QString* reason) {
    m_path = path;
    return openLogFile(m_rows, path, header(), reason);
}

bool ValueLogFile::open(std::unique_ptr<LogTarget> target, const QString& path, QString* reason) {
    m_path = path;
    return m_rows.open(std::move(target), header(), reason);
}

void ValueLogFile::write(const ValuePoint& point) {
    // The point's time is formatted here and passed in as text; the line end joins the row before
    // the write, so both go out in one call.
    const std::string row = valueCsvRow(point, isoTime(dateTime(point.time)).toStdString());
    m_rows.write(QByteArray::fromStdString(row + "\n"));
}

} // namespace kv7000
