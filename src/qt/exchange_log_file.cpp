#include "qt/exchange_log_file.h"

#include "monitor/exchange_csv.h"

#include <QFileInfo>
#include <chrono>

namespace kv7000 {

QDateTime wallTime(LineTime at) {
    const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(LineClock::now() - at);
    return QDateTime::currentDateTime().addMSecs(-ago.count());
}

QString isoTime(const QDateTime& time) {
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

bool ExchangeLogFile::open(const QString& path, QString* error) {
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("%1 is a folder").arg(path);
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, m_file.errorString());
        return false;
    }
    if (m_file.size() == 0) {
        m_file.write(QByteArray::fromStdString(exchangeCsvHeader() + "\n"));
        m_file.flush();
    }
    return true;
}

void ExchangeLogFile::write(const Exchange& exchange) {
    if (!m_file.isOpen()) {
        return;
    }
    const std::string time = isoTime(wallTime(exchange.sent)).toStdString();
    m_file.write(QByteArray::fromStdString(exchangeCsvRow(exchange, time) + "\n"));
    m_file.flush();
}

} // namespace kv7000
