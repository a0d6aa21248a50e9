#pragma once

#include "monitor/exchange.h"
#include "qt/dtu_listen_settings.h"
#include "qt/language.h"

#include <QSettings>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace kv7000 {

// What the operator chose around the form that lasts between runs of the window, kept with
// QSettings under the application's organisation and name (set in main). The form's own controls
// are not among them: the form starts as it always does. Only values written as the tool writes
// them are taken; any other counts as never chosen. Each choice is saved at once.
class ToolSettings {
public:
    // Called once, the first time a choice cannot be saved, with the settings file: the choices
    // then hold for this run only.
    void setOnSaveFailed(std::function<void(const QString& file)> handler) {
        m_onSaveFailed = std::move(handler);
    }

    std::optional<Language> language() const;
    void setLanguage(Language language);

    // The exchange monitor's turnaround margin.
    std::optional<std::chrono::milliseconds> turnaroundMargin() const;
    void setTurnaroundMargin(std::chrono::milliseconds margin);

    // How requests wait for a sleeping sensor: whether they do, the probe interval, the expiry.
    std::optional<bool> wakeWait() const;
    void setWakeWait(bool on);
    std::optional<std::chrono::milliseconds> probeInterval() const;
    void setProbeInterval(std::chrono::milliseconds interval);
    std::optional<std::chrono::seconds> expiry() const;
    void setExpiry(std::chrono::seconds expiry);

    // The outcomes the traffic window hides.
    std::set<Outcome> hiddenOutcomes() const;
    void setHiddenOutcomes(const std::set<Outcome>& outcomes);

    // The last file values were logged to; empty when none.
    QString valueLogPath() const;
    void setValueLogPath(const QString& path);

    // The port list's network entries (port number to tcp://, rfc2217:// or modbus-tcp://), and
    // how long a connection may take and what its link adds to a reply timeout.
    std::map<int, QString> networkPorts() const;
    void setNetworkPorts(const std::map<int, QString>& ports);
    std::optional<std::chrono::milliseconds> connectTimeout() const;
    void setConnectTimeout(std::chrono::milliseconds timeout);
    std::optional<std::chrono::milliseconds> roundTripAllowance() const;
    void setRoundTripAllowance(std::chrono::milliseconds allowance);

    // The DTU listener's settings as last started from the window; empty texts where none was
    // kept or one the tool would not have written. Whether it listened is not kept: nothing
    // listens unless asked.
    DtuListenTexts dtuListen() const;
    void setDtuListen(const DtuListenTexts& texts);

private:
    std::optional<long long> number(const QString& key) const;
    void store(const QString& key, const QVariant& value);

    QSettings m_settings;
    std::function<void(const QString& file)> m_onSaveFailed;
};

} // namespace kv7000
