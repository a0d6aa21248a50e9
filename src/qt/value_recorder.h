#pragma once

#include "datalog/data_log.h"
#include "qt/value_log_file.h"

#include <QObject>
#include <memory>

namespace kv7000 {

class Tool;

// Keeps the values a tool's line carries: every decoded register read becomes a point of the data
// log (the trend window's series) and, while a CSV file is open, a row of it.
class ValueRecorder : public QObject {
    Q_OBJECT

public:
    explicit ValueRecorder(QObject* parent = nullptr);

    // Takes the points of every exchange the tool's monitor ends from now on.
    void listenTo(Tool& tool);
    void take(const Exchange& exchange);

    const ValueSeries& series() const { return m_log.series(); }

    // Appends every point from now on to `file` (an open one), or to none.
    void setCsv(std::unique_ptr<ValueLogFile> file);
    const ValueLogFile* csv() const { return m_csv.get(); }
    ValueLogFile* csv() { return m_csv.get(); }

signals:
    // The newest point of the series.
    void pointAdded(const kv7000::ValuePoint& point);

private:
    DataLog m_log;
    std::unique_ptr<ValueLogFile> m_csv;
};

} // namespace kv7000
