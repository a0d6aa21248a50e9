#pragma once

#include "qt/network_serial_port.h"

#include <QDialog>
#include <QString>
#include <map>

class QLabel;
class QSpinBox;
class QTableWidget;

namespace kv7000 {

// 工具 → 网络端口: the network entries of the port list (COMn to tcp://, rfc2217:// or
// modbus-tcp://), added, edited and removed, and how long a connection may take and what its
// link adds to a reply timeout. It accepts only entries that can be used, one per port number,
// and says what is wrong with the others.
class NetworkPortsDialog : public QDialog {
    Q_OBJECT

public:
    struct Values {
        std::map<int, QString> ports;
        NetworkTimes times;
    };

    NetworkPortsDialog(const Values& values, QWidget* parent);
    // What the operator chose; valid once the dialog was accepted.
    Values values() const;

    void accept() override;

private:
    void addRow(int number, const QString& entry);
    void addEmptyRow();
    void removeSelectedRows();
    // The chosen entries, or why they cannot be taken.
    std::map<int, QString> readRows(QString* problem) const;

    QTableWidget* m_table;
    QSpinBox* m_connectTimeout;
    QSpinBox* m_roundTrip;
    QLabel* m_problem;
};

} // namespace kv7000
