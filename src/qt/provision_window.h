#pragma once

#include "provision/profile.h"
#include "qt/provision_record_file.h"
#include "qt/provision_runner.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kv7000 {

class ToolPort;
class Tool;
class WakeQueue;

// 工具 → 批量配置: a window for a bench of sensors. Choose the profile and the record file; then,
// for each sensor, connect it and press the one button (or let the window notice the next sensor,
// one that answers after none did). A large banner says how it went, green or red, and a counter
// how many are done and how many failed; each attempt adds a row to the record. A new address can
// come from a range: the next one is given to the next sensor provisioned. The form is untouched:
// the run goes through its handlers, which show each request and reply as the buttons would.
// Also saves the connected sensor's settings as a profile (文件 → 保存配置方案).
class ProvisionWindow : public QWidget {
    Q_OBJECT

public:
    ProvisionWindow(Tool& tool, WakeQueue& wake, ToolPort& port, QWidget* parent = nullptr);

    // Chooses the profile and the record file without asking; false (and why, shown) when they
    // cannot be used.
    bool useProfile(const QString& path);
    bool useRecord(const QString& path);
    // Provisions the sensor on the line now.
    void provisionSensor();
    // Reads the connected sensor's settings and saves them as a profile, asking where.
    void saveProfile();
    void saveProfileTo(const QString& path);

    ProvisionRunner& runner() { return m_runner; }
    QLabel* banner() const { return m_banner; }
    QLabel* counter() const { return m_counter; }

private:
    enum class Banner { Idle, Running, Provisioned, Failed };

    void chooseProfile();
    void chooseRecord();
    void ended();
    void showBanner(Banner kind, const QString& text);
    void refresh();
    QString portText() const;

    Tool& m_tool;
    ToolPort& m_port;
    ProvisionRunner m_runner;
    std::optional<Profile> m_profile;
    ProvisionRecordFile m_record;
    bool m_recordOpen = false;
    std::optional<QString> m_savingTo; // while the settings are read to be saved
    int m_done = 0;
    int m_failed = 0;

    QLineEdit* m_profilePath;
    QLabel* m_profileSummary;
    QLineEdit* m_recordPath;
    QCheckBox* m_giveAddress;
    QSpinBox* m_nextAddress;
    QCheckBox* m_watch;
    QPushButton* m_provision;
    QPushButton* m_cancel;
    QLabel* m_banner;
    QLabel* m_counter;
};

} // namespace kv7000
