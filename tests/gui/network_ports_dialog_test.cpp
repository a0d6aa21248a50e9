// 工具 → 网络端口 in the window offscreen: an entry added in the dialog becomes the port's entry
// at once and lasts to the next run; an entry that cannot be used is refused with its reason.
// With KV7000_SCREENSHOT_DIR set, the dialog is also saved there as network-ports.png.
#include "isolated_settings.h"
#include "qt/network_ports_dialog.h"
#include "qt/tool_port.h"
#include "qt/tool_settings.h"
#include "qt/tool_window.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace kv7000 {

class NetworkPortsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void addedEntryIsThePortsAndLasts();
    void unusableEntryIsRefusedWithItsReason();

private:
    gui_test::IsolatedSettings m_settings;
};

namespace {

// Runs `act` on the dialog once it is open.
void onDialog(const std::function<void(NetworkPortsDialog&)>& act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<NetworkPortsDialog*>(widget);
                dialog && dialog->isVisible()) {
                act(*dialog);
                return;
            }
        }
    });
}

void typeEntry(NetworkPortsDialog& dialog, int row, const QString& entry) {
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("networkPorts"));
    table->item(row, 1)->setText(entry);
}

} // namespace

void NetworkPortsDialogTest::addedEntryIsThePortsAndLasts() {
    PortMap ports;
    ToolPort port(ports);
    ToolWindow window(port);
    window.load();
    onDialog([](NetworkPortsDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("addNetworkPort"))->click();
        typeEntry(dialog, 0, QStringLiteral("rfc2217://[2001:db8::20]:2217"));
        dialog.findChild<QPushButton*>(QStringLiteral("addNetworkPort"))->click();
        typeEntry(dialog, 1, QStringLiteral("modbus-tcp://gateway.local:502"));
        if (const QByteArray folder = qgetenv("KV7000_SCREENSHOT_DIR"); !folder.isEmpty()) {
            dialog.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("network-ports.png"));
        }
        dialog.accept();
    });
    window.editNetworkPorts();
    QCOMPARE(port.portMap().device(1), std::optional<QString>("rfc2217://[2001:db8::20]:2217"));
    QCOMPARE(port.portMap().device(2), std::optional<QString>("modbus-tcp://gateway.local:502"));
    const auto kept = ToolSettings().networkPorts();
    QCOMPARE(kept.size(), std::size_t{2});
    QCOMPARE(kept.at(2), QStringLiteral("modbus-tcp://gateway.local:502"));

    // Removed again, the entry is the system's once more.
    onDialog([](NetworkPortsDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("networkPorts"));
        table->selectRow(1);
        dialog.findChild<QPushButton*>(QStringLiteral("removeNetworkPort"))->click();
        dialog.accept();
    });
    window.editNetworkPorts();
    QCOMPARE(ToolSettings().networkPorts().size(), std::size_t{1});
    QVERIFY(port.portMap().device(2) != std::optional<QString>("modbus-tcp://gateway.local:502"));
}

void NetworkPortsDialogTest::unusableEntryIsRefusedWithItsReason() {
    NetworkPortsDialog dialog({{{5, QStringLiteral("tcp://192.0.2.10:70000")}}, {}}, nullptr);
    dialog.show();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("networkPortProblem"))
                ->text()
                .startsWith(QStringLiteral("COM5: ")));
    typeEntry(dialog, 0, QStringLiteral("tcp://192.0.2.10:4001"));
    dialog.accept();
    QVERIFY(!dialog.isVisible());
}

} // namespace kv7000

QTEST_MAIN(kv7000::NetworkPortsDialogTest)
#include "network_ports_dialog_test.moc"
