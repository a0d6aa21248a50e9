#pragma once

#include "qt/dtu_listen_settings.h"
#include "qt/dtu_table_model.h"

#include <QDialog>
#include <QString>
#include <QTimer>
#include <deque>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace kv7000 {

class ToolPort;
class ToolSettings;

// 工具 → DTU 接入: starts and stops the listener with its address and rules, checked as the
// command line checks them, and lists the DTUs that called in, live while it listens, with the
// connections it closed and why. A listener started on the command line shows here as well. The
// settings of the last start from here are kept; whether it listened is not.
class DtuListenerDialog : public QDialog {
    Q_OBJECT

public:
    DtuListenerDialog(DtuListener& listener, const ToolPort& port, ToolSettings& settings,
                      QWidget* parent);

    // Starts the listener with the settings shown; false, with the reason shown, when it cannot.
    bool startListening();
    void stopListening();
    const DtuTableModel& dtus() const { return m_model; }

    // The words for a value the listener cannot take, in the window's language.
    static QString problemText(const DtuSettingProblem& problem);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSettings();
    DtuListenTexts shownTexts() const;
    void showTexts(const DtuListenTexts& texts);
    void chooseAllowList();
    void noteClosing(const QString& remote, const QString& identity, const QString& reason);
    // Changes of the listener come in bursts; the dialog follows them a few times a second.
    void scheduleRefresh();
    void refresh();

    DtuListener& m_listener;
    const ToolPort& m_port;
    ToolSettings& m_settings;
    DtuTableModel m_model;
    QTimer m_refresh;
    std::deque<QString> m_closings; // the latest first, at most MaxClosingsShown

    QGroupBox* m_settingsBox = nullptr;
    QLineEdit* m_address = nullptr;
    QComboBox* m_registration = nullptr;
    QSpinBox* m_registrationBytes = nullptr;
    QLineEdit* m_prefix = nullptr;
    QCheckBox* m_repeated = nullptr;
    QLineEdit* m_allowList = nullptr;
    QLineEdit* m_heartbeat = nullptr;
    QSpinBox* m_maxConnections = nullptr;
    QSpinBox* m_registrationTime = nullptr;
    QSpinBox* m_idleTime = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_problem = nullptr;
    QTableView* m_table = nullptr;
    QPlainTextEdit* m_closed = nullptr;
};

} // namespace kv7000
