/*
 * Writes each exchange as a CSV line, stamped with the wall-clock time it was sent. An open call
 * has to succeed first; until then write does nothing.
 */
#include "qt/exchange_log_file.h"

#include "monitor/exchange_csv.h"
#include "qt/qt_wording.h"

#include <chrono>

namespace kv7000 {
namespace {

QByteArray header() {
    return QByteArray::fromStdString(exchangeCsvHeader() + "\n");
}

} // namespace

QDateTime wallTime(LineTime at) {
    // The moment's age is taken off the current time: 250 ms ago at 12:00:01.000 gives
    // 12:00:00.750.
    const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(LineClock::now() - at);
    return QDateTime::currentDateTime().addMSecs(-ago.count());
}

QString isoTime(const QDateTime& time) {
    // Qt prints a plain local time without its offset, so the offset is made part of the time
    // first.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

bool ExchangeLogFile::open(const QString& path, QString* reason) {
    m_path = path;
    return openLogFile(m_rows, path, header(), reason);
}

bool ExchangeLogFile::open(std::unique_ptr<LogTarget> target, const QString& path,
                           QString* reason) {
    m_path = path;
    return m_rows.open(std::move(target), header(), reason);
}

void ExchangeLogFile::write(const Exchange& exchange) {
    if (!m_rows.isOpen()) {
        return;
    }
    const std::string time = isoTime(wallTime(exchange.sent)).toStdString();
    m_rows.write(QByteArray::fromStdString(exchangeCsvRow(exchange, time, qtWording()) + "\n"));
}

} // namespace kv7000
