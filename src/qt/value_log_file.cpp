#include "qt/value_log_file.h"

#include "datalog/value_csv.h"
#include "qt/exchange_log_file.h"

namespace kv7000 {
namespace {

QDateTime dateTime(WallTime time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

} // namespace

bool ValueLogFile::open(const QString& path, QString* reason) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        *reason = m_file.errorString();
        return false;
    }
    if (m_file.size() == 0) {
        const QByteArray header = QByteArray::fromStdString(valueCsvHeader() + "\n");
        if (m_file.write(header) != header.size() || !m_file.flush()) {
            *reason = m_file.errorString();
            m_file.close();
            return false;
        }
    }
    return true;
}

void ValueLogFile::write(const ValuePoint& point) {
    if (!m_file.isOpen()) {
        return;
    }
    const std::string row = valueCsvRow(point, isoTime(dateTime(point.time)).toStdString());
    m_file.write(QByteArray::fromStdString(row + "\n"));
    m_file.flush();
}

} // namespace kv7000
