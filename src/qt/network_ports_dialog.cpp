/*
 * Edits a table of port numbers and network addresses together with two times, and hands them back
 * as one value. The rows live in the table's own widgets; readRows() turns them into a map
 * whenever it is needed: to find a free number, to check the rows on OK and to give the result. OK
 * closes the dialog only when that reading reports no problem; otherwise the first problem is
 * shown and the dialog stays open.
 */
#include "qt/network_ports_dialog.h"

#include "input/port_numbering.h"
#include "qt/qt_wording.h"
#include "transport/network_entry.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv7000 {
namespace {

// In the order of the header labels; the table is made with exactly these two columns.
enum Column { PortColumn, EntryColumn };

// The range is set before the value, so a time outside it is held at the nearer limit, and
// values() then gives back that limit.
QSpinBox* millisecondsBox(QWidget* parent, const char* name, std::chrono::milliseconds value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(static_cast<int>(MinNetworkTime.count()),
                  static_cast<int>(MaxNetworkTime.count()));
    box->setValue(static_cast<int>(value.count()));
    box->setSuffix(NetworkPortsDialog::tr(" ms"));
    return box;
}

} // namespace

NetworkPortsDialog::NetworkPortsDialog(const Values& values, QWidget* parent)
    : QDialog(parent)
    , m_table(new QTableWidget(0, 2, this))
    , m_connectTimeout(millisecondsBox(this, "connectTimeout", values.times.connectTimeout))
    , m_roundTrip(millisecondsBox(this, "roundTrip", values.times.roundTripAllowance))
    , m_problem(new QLabel(this)) {
    setWindowTitle(tr("网络端口"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(tr("串口服务器或网关后的传感器: 把端口号对应到网络地址。\n"
                               "tcp://主机:端口  RTU 透传 (串口服务器、DTU 的 TCP 服务器模式)\n"
                               "rfc2217://主机:端口  带串口控制的串口服务器 (波特率由本工具设置)\n"
                               "modbus-tcp://主机:端口  Modbus TCP 转 RTU 网关"),
                            this);
    layout->addWidget(note);

    m_table->setObjectName(QStringLiteral("networkPorts"));
    m_table->setHorizontalHeaderLabels({tr("端口"), tr("网络地址")});
    m_table->horizontalHeader()->setSectionResizeMode(EntryColumn, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_table);
    for (const auto& [number, entry] : values.ports) {
        addRow(number, entry);
    }

    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(tr("添加"), this);
    add->setObjectName(QStringLiteral("addNetworkPort"));
    auto* remove = new QPushButton(tr("删除"), this);
    remove->setObjectName(QStringLiteral("removeNetworkPort"));
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch();
    layout->addLayout(rowButtons);
    connect(add, &QPushButton::clicked, this, [this] { addEmptyRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeSelectedRows(); });

    auto* form = new QFormLayout;
    form->addRow(tr("连接超时:"), m_connectTimeout);
    form->addRow(tr("网络往返余量:"), m_roundTrip);
    auto* roundTripNote =
        new QLabel(tr("网络端口的回复超时另加此余量, 或测得的连接时间 (取较大者)"), this);
    roundTripNote->setWordWrap(true);
    form->addRow(roundTripNote);
    layout->addLayout(form);

    m_problem->setObjectName(QStringLiteral("networkPortProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NetworkPortsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 360);
}

// Item n of the port list sits at index n - 1 and carries n as its data: number 3 selects index 2,
// "COM3", and readRows() reads 3 back. `number` is therefore expected from 1 to PortCount.
void NetworkPortsDialog::addRow(int number, const QString& entry) {
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto* port = new QComboBox(m_table);
    for (int n = 1; n <= PortCount; ++n) {
        port->addItem(QStringLiteral("COM%1").arg(n), n);
    }
    port->setCurrentIndex(number - 1);
    m_table->setCellWidget(row, PortColumn, port);
    m_table->setItem(row, EntryColumn, new QTableWidgetItem(entry));
}

void NetworkPortsDialog::addEmptyRow() {
    // The first port number no row uses yet, so a new row does not clash at once.
    int number = 1;
    QString ignored;
    const auto taken = readRows(&ignored);
    // With rows for 1, 2 and 4 this stops at 3. When every number is taken it stops at PortCount,
    // and the new row repeats that number until the operator changes one of the two.
    while (number < PortCount && taken.count(number) > 0) {
        ++number;
    }
    addRow(number, QStringLiteral("tcp://"));
    m_table->setCurrentCell(m_table->rowCount() - 1, EntryColumn);
    m_table->editItem(m_table->item(m_table->rowCount() - 1, EntryColumn));
}

void NetworkPortsDialog::removeSelectedRows() {
    const auto selected = m_table->selectionModel()->selectedRows();
    QList<int> rows;
    for (const QModelIndex& index : selected) {
        rows.append(index.row());
    }
    // With no row selected, the row of the current cell is the one meant.
    if (rows.isEmpty() && m_table->currentRow() >= 0) {
        rows.append(m_table->currentRow());
    }
    // From the bottom up, because removing a row moves those below it: with rows 1 and 3 chosen,
    // taking out 1 first would turn 3 into 2, and the next removal would hit another row.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) {
        m_table->removeRow(row);
    }
}

// `problem` must not be null and must come in empty: it takes the first problem from the top row
// down, and later ones do not replace it.
std::map<int, QString> NetworkPortsDialog::readRows(QString* problem) const {
    std::map<int, QString> ports;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const auto* port = static_cast<QComboBox*>(m_table->cellWidget(row, PortColumn));
        const int number = port->currentData().toInt();
        const QTableWidgetItem* item = m_table->item(row, EntryColumn);
        const QString entry = item != nullptr ? item->text().trimmed() : QString();
        const auto parsed = parseNetworkEntry(entry.toStdString());
        // An entry that cannot be parsed is reported before a repeated number in the same row.
        if (!parsed.entry && problem->isEmpty()) {
            *problem = QStringLiteral("COM%1: %2")
                           .arg(number)
                           .arg(coreText(entryProblemText(parsed.problem)));
        } else if (ports.count(number) > 0 && problem->isEmpty()) {
            *problem = tr("COM%1 出现了两次").arg(number);
        }
        // A repeated number replaces the earlier row's entry, so the map stands for every row only
        // when no problem was reported.
        ports[number] = entry;
    }
    return ports;
}

void NetworkPortsDialog::accept() {
    QString problem;
    readRows(&problem);
    // Set even when empty, so the message of an earlier try goes away.
    m_problem->setText(problem);
    if (problem.isEmpty()) {
        QDialog::accept();
    }
}

// Reads the table afresh and drops any problem found, which is why the result counts only after
// accept() has let the rows through.
NetworkPortsDialog::Values NetworkPortsDialog::values() const {
    QString ignored;
    Values values;
    values.ports = readRows(&ignored);
    values.times.connectTimeout = std::chrono::milliseconds(m_connectTimeout->value());
    values.times.roundTripAllowance = std::chrono::milliseconds(m_roundTrip->value());
    return values;
}

} // namespace kv7000
