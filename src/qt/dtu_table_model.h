#pragma once

#include "qt/dtu_listener.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

namespace kv7000 {

// The DTUs that called the listener as a table: identity, its port, whether it is connected, the
// remote address, connected since, last heard, bytes each way and heartbeats.
class DtuTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Identity,
        Port,
        State,
        Remote,
        ConnectedSince,
        LastHeard,
        BytesIn,
        BytesOut,
        Heartbeats,
        Columns
    };

    // One DTU and the port number its entry has, if any.
    struct Row {
        DtuStatus status;
        std::optional<int> port;
    };

    explicit DtuTableModel(QObject* parent = nullptr);

    // The rows as they are now: the same DTUs in the same order change in place, so that the
    // operator's selection and scrolling stay; others replace the table.
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
};

} // namespace kv7000
