/*
 * Turns the list of DTUs into table cells. setRows stores a new list and tells the views whether
 * to reload or just repaint; data and headerData then make each text on request, so nothing
 * formatted is stored. Both follow the Column enum, whose last value, Columns, serves as the
 * column count.
 */
#include "qt/dtu_table_model.h"

#include <QDate>
#include <algorithm>

namespace kv7000 {
namespace {

// Today's times need no date; a DTU heard on an earlier day shows it.
QString timeText(const QDateTime& time) {
    if (!time.isValid()) {
        return QStringLiteral("-");
    }
    // Today is judged when the cell is asked for: on 5 March a time of that day reads 14:03:27,
    // one of the day before 2026-03-04 14:03.
    return time.toString(time.date() == QDate::currentDate() ? QStringLiteral("HH:mm:ss")
                                                             : QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

DtuTableModel::DtuTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void DtuTableModel::setRows(std::vector<Row> rows) {
    // Compares identities alone, so new counters or a new port number do not count as other DTUs.
    // Given both ends of each list, std::equal also finds lists of different length unequal.
    const bool sameDtus = std::equal(
        rows.begin(), rows.end(), m_rows.begin(), m_rows.end(),
        [](const Row& a, const Row& b) { return a.status.identity == b.status.identity; });
    if (!sameDtus) {
        // The rows may change only between the begin and the end call, as views drop their indexes
        // and selection around them.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    // An empty table has no last row to name: the index below would ask for row -1.
    if (!m_rows.empty()) {
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, Columns - 1));
    }
}

int DtuTableModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children; a count for a valid parent would make the table look like a tree.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DtuTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant DtuTableModel::data(const QModelIndex& index, int role) const {
    // An index from an earlier, longer list gets an empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const DtuStatus& dtu = row.status;
    if (role == Qt::TextAlignmentRole) {
        const bool number =
            index.column() == BytesIn || index.column() == BytesOut || index.column() == Heartbeats;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    // The tooltip gives the full date and seconds that the cell leaves out; for other columns this
    // role ends at the check below.
    if (role == Qt::ToolTipRole &&
        (index.column() == ConnectedSince || index.column() == LastHeard)) {
        const QDateTime& time =
            index.column() == ConnectedSince ? dtu.connectedSince : dtu.lastHeard;
        return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QVariant();
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (static_cast<Column>(index.column())) {
    case Identity:
        return QString::fromStdString(dtu.identity);
    case Port:
        return row.port ? QStringLiteral("COM%1").arg(*row.port) : QStringLiteral("-");
    case State:
        return dtu.connected ? tr("已接入") : tr("已断开");
    case Remote:
        return dtu.remote;
    case ConnectedSince:
        return timeText(dtu.connectedSince);
    case LastHeard:
        return timeText(dtu.lastHeard);
    case BytesIn:
        return QString::number(dtu.bytesIn);
    case BytesOut:
        return QString::number(dtu.bytesOut);
    case Heartbeats:
        return QString::number(dtu.heartbeats);
    // The count, not a column; it is listed so that the switch covers the whole enum.
    case Columns:
        break;
    }
    return {};
}

QVariant DtuTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (static_cast<Column>(section)) {
    case Identity:
        return tr("身份");
    case Port:
        return tr("端口");
    case State:
        return tr("状态");
    case Remote:
        return tr("远端地址");
    case ConnectedSince:
        return tr("接入时间");
    case LastHeard:
        return tr("最后收到");
    case BytesIn:
        return tr("收到字节");
    case BytesOut:
        return tr("发出字节");
    case Heartbeats:
        return tr("心跳");
    case Columns:
        break;
    }
    return {};
}

} // namespace kv7000
