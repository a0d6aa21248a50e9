#pragma once

#include "finder/found_sensor.h"
#include "qt/port_map.h"
#include "qt/scan_runner.h"
#include "qt/system_serial_port.h"

#include <QDialog>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace kv7000 {

// 工具 → 查找传感器: the search's choices, a progress bar with what is being tried, cancel, and
// the sensors found. "使用" ends the dialog with the chosen sensor; the caller then chooses it in
// the form. The search runs on a port of its own, so the caller closes the tool's port first.
class FinderDialog : public QDialog {
    Q_OBJECT

public:
    FinderDialog(PortMap ports, int openPort, QWidget* parent = nullptr);

    // The sensor the operator chose to use; none when the dialog was closed without.
    const std::optional<FoundSensor>& chosen() const { return m_chosen; }
    // Starts the search with the dialog's choices; false (and why, shown) when they are wrong.
    bool start();
    ScanRunner& runner() { return m_runner; }

private:
    void showProgress();
    void showEnd();

    PortMap m_ports;
    int m_openPort;
    std::unique_ptr<SystemSerialPort> m_port;
    ScanRunner m_runner;
    QCheckBox* m_allPorts;
    QLineEdit* m_bauds;
    QCheckBox* m_stations;
    QSpinBox* m_keepTrying;
    QPushButton* m_start;
    QPushButton* m_cancel;
    QPushButton* m_use;
    QProgressBar* m_progress;
    QLabel* m_trying;
    QListWidget* m_found;
    std::optional<FoundSensor> m_chosen;
};

} // namespace kv7000
