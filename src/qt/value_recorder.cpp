/*
 * Passes each exchange to the data log and sends any resulting point to the CSV file, then to
 * listeners.
 */
#include "qt/value_recorder.h"

#include "form/tool.h"

namespace kv7000 {

ValueRecorder::ValueRecorder(QObject* parent)
    : QObject(parent)
    , m_log(WallClock::now(), LineClock::now()) {}

void ValueRecorder::listenTo(Tool& tool) {
    // The listener keeps a bare pointer to this recorder, which must therefore outlive the tool's
    // calls.
    tool.addExchangeListener([this](const Exchange& exchange) { take(exchange); });
}

void ValueRecorder::take(const Exchange& exchange) {
    const ValuePoint* point = m_log.take(exchange);
    if (point == nullptr) {
        return;
    }
    if (m_csv) {
        m_csv->write(*point);
    }
    emit pointAdded(*point);
}

void ValueRecorder::setCsv(std::unique_ptr<ValueLogFile> file) {
    m_csv = std::move(file);
}

} // namespace kv7000
