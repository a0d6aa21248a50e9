#pragma once

#include "monitor/exchange_records.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kv7000 {

// The exchanges of the traffic window as a table: time, kind, station, request, reply, meaning,
// round trip, outcome; the oldest row goes once the records are full.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Time,
        Kind,
        Station,
        Request,
        Reply,
        Meaning,
        RoundTrip,
        OutcomeColumn,
        Link,
        Columns
    };

    explicit TrafficModel(std::size_t capacity = ExchangeRecords::DefaultCapacity,
                          QObject* parent = nullptr);

    void add(const Exchange& exchange);
    void clear();
    std::uint64_t dropped() const { return m_records.dropped(); }
    const Exchange& exchangeAt(int row) const;
    // The given rows as CSV, header first.
    std::string csv(const std::vector<int>& rows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The widest texts a cell of the column usually holds, in the language in use, for sizing it;
    // none for the columns whose texts vary most (the reply, the meaning).
    static QStringList widestTexts(Column column);

private:
    ExchangeRecords m_records;
};

// Shows only the rows of the outcomes the operator wants to see and, while the view is frozen,
// only the rows there were when it froze: the model goes on taking every exchange.
class OutcomeFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit OutcomeFilter(QObject* parent = nullptr);
    void setSourceModel(QAbstractItemModel* model) override;
    void setOutcomeShown(Outcome outcome, bool shown);
    bool outcomeShown(Outcome outcome) const { return m_hidden.count(outcome) == 0; }
    void setFrozen(bool frozen);
    bool frozen() const { return m_frozenRows.has_value(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::set<Outcome> m_hidden;
    // While frozen, the source rows shown: those before this one.
    std::optional<int> m_frozenRows;
};

} // namespace kv7000
