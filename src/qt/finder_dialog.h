#pragma once

#include "finder/found_sensor.h"
#include "form/window_model.h"
#include "qt/port_map.h"
#include "qt/scan_runner.h"
#include "qt/tool_port.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace kv7000 {

// 工具 → 查找传感器: the search's choices, a progress bar with what is being tried, cancel, and
// the devices found. It tries the form's baud rates unless told others; a device found at a rate
// or on a port the form does not offer is listed with the reason, and cannot be used. "使用" ends
// the dialog with the chosen sensor; the caller then chooses it in the form. The search runs on a
// port of its own: before each start the caller may free the ports it will search.
class FinderDialog : public QDialog {
    Q_OBJECT

public:
    // `form` is the form the found sensor is to be used in; it must outlive the dialog.
    FinderDialog(PortMap ports, int openPort, const WindowModel& form, QWidget* parent = nullptr);

    // Asked with the ports of each search before it starts; false keeps it from starting.
    void setBeforeSearch(std::function<bool(const std::vector<FinderPort>&)> beforeSearch);
    // The sensor the operator chose to use; none when the dialog was closed without.
    const std::optional<FoundSensor>& chosen() const { return m_chosen; }
    // Starts the search with the dialog's choices; false (and why, shown) when they are wrong or
    // the caller kept it from starting.
    bool start();
    ScanRunner& runner() { return m_runner; }

private:
    void showProgress();
    void showEnd();
    void updateUse();
    bool usable(int row) const;

    PortMap m_ports;
    int m_openPort;
    const WindowModel& m_form;
    ToolPort m_port;
    ScanRunner m_runner;
    std::function<bool(const std::vector<FinderPort>&)> m_beforeSearch;
    QCheckBox* m_allPorts;
    QLineEdit* m_bauds;
    QCheckBox* m_stations;
    QCheckBox* m_sleeping;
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
