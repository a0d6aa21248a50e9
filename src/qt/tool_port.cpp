/*
 * Presents a local, a network and a DTU port as one. Number, settings, threshold, handler and
 * observer go to all three, so whichever is opened is already set up. Opening looks up the number
 * in the port map, and the kind of entry found there decides which port becomes m_active. Closing,
 * error text and link words then follow m_active, which still points to the last port tried when
 * an opening fails.
 */
#include "qt/tool_port.h"

#include "qt/dtu_port_entries.h"
#include "qt/qt_wording.h"
#include "transport/dtu_entry.h"
#include "transport/network_entry.h"

namespace kv7000 {

ToolPort::ToolPort(PortMap portMap, QObject* parent)
    : QObject(parent)
    , m_portMap(portMap)
    , m_local(makeSystemSerialPort(std::move(portMap)))
    , m_active(m_local.get()) {
    connect(&m_network, &NetworkSerialPort::linkStateChanged, this, &ToolPort::linkStateChanged);
    connect(&m_dtu, &DtuSerialPort::linkStateChanged, this, &ToolPort::linkStateChanged);
}

bool ToolPort::setCommPort(std::int16_t number) {
    if (PortOpen() || !m_local->setCommPort(number) || !m_network.setCommPort(number) ||
        !m_dtu.setCommPort(number)) {
        return false;
    }
    // Reached only when all three ports accept the number, since setPortOpen() looks up this one
    // in the map.
    m_commPort = number;
    return true;
}

bool ToolPort::setSettings(const std::string& settings) {
    return !PortOpen() && m_local->setSettings(settings) && m_network.setSettings(settings) &&
           m_dtu.setSettings(settings);
}

bool ToolPort::setPortOpen(bool open) {
    if (!open) {
        return m_active->setPortOpen(false);
    }
    if (PortOpen()) {
        return false;
    }
    // lastError() prefers this text to the port's own, so one left from an earlier attempt would
    // hide the new reason.
    m_refusal.clear();
    const auto entry = m_portMap.device(m_commPort);
    if (entry && isDtuEntry(entry->toStdString())) {
        m_active = &m_dtu;
        const auto identity = dtuEntryIdentity(entry->toStdString());
        if (!identity) {
            m_refusal = tr("DTU 身份不能为空，也不能以空格开头或结尾").toStdString();
            return false;
        }
        m_dtu.setIdentity(*identity);
        return m_dtu.setPortOpen(true);
    }
    // A number without an entry also goes to the local port, and lastError() then reports what
    // that port says.
    if (!entry || !isNetworkEntry(entry->toStdString())) {
        m_active = m_local.get();
        return m_local->setPortOpen(true);
    }
    m_active = &m_network;
    const auto parsed = parseNetworkEntry(entry->toStdString());
    if (!parsed.entry) {
        m_refusal = coreText(entryProblemText(parsed.problem)).toStdString();
        qCInfo(serialLog).noquote()
            << "cannot open COM" << m_commPort << ":" << *entry << ":" << m_refusal.c_str();
        return false;
    }
    m_network.setEntry(*parsed.entry);
    return m_network.setPortOpen(true);
}

void ToolPort::setRThreshold(int threshold) {
    m_rThreshold = std::max(threshold, 0);
    m_local->setRThreshold(threshold);
    m_network.setRThreshold(threshold);
    m_dtu.setRThreshold(threshold);
}

void ToolPort::setOnComm(CommEventHandler handler) {
    // The first two ports get copies; only the last may take the handler by move.
    m_local->setOnComm(handler);
    m_network.setOnComm(handler);
    m_dtu.setOnComm(std::move(handler));
}

void ToolPort::setLineObserver(LineObserver* observer) {
    m_local->setLineObserver(observer);
    m_network.setLineObserver(observer);
    m_dtu.setLineObserver(observer);
}

std::string ToolPort::lastError() const {
    return m_refusal.empty() ? m_active->lastError() : m_refusal;
}

void ToolPort::setDtuListener(DtuListener* listener) {
    // Drops the link to the previous listener first, so that its registrations no longer change
    // the map.
    disconnect(m_dtuRegistered);
    m_dtuListener = listener;
    m_dtu.setListener(listener);
    if (listener == nullptr) {
        return;
    }
    m_dtuRegistered =
        connect(listener, &DtuListener::dtuRegistered, this, [this](const QString& identity) {
            // The entry is tried on a copy. If the number already stands for the same device, as
            // when a known DTU comes back, the map stays and portMapChanged() is not sent.
            PortMap map = m_portMap;
            const auto number = mapDtuEntry(map, identity);
            if (number && map.device(*number) != m_portMap.device(*number)) {
                setPortMap(std::move(map));
                emit portMapChanged();
            }
        });
}

// Both maps change together: this one picks the kind of port on opening, the other belongs to the
// local port.
void ToolPort::setPortMap(PortMap portMap) {
    m_portMap = portMap;
    m_local->setPortMap(std::move(portMap));
}

QString ToolPort::linkWords() const {
    // A DTU port that is active but closed falls through to the next check and gives no words,
    // just as a local port does.
    if (m_active == &m_dtu && m_dtu.PortOpen()) {
        return m_dtu.dtuConnected() ? tr("DTU 已接入") : tr("DTU 未连接，等它重新接入");
    }
    if (m_active != &m_network) {
        return {};
    }
    switch (m_network.linkState()) {
    case NetworkSerialPort::LinkState::Connecting:
        return tr("连接中...");
    case NetworkSerialPort::LinkState::Negotiating:
        return tr("设置远端串口...");
    case NetworkSerialPort::LinkState::Open:
        return tr("已连接 %1 ms")
            .arg(m_network.connectTime().value_or(std::chrono::milliseconds{0}).count());
    case NetworkSerialPort::LinkState::Closed:
        break;
    }
    return {};
}

} // namespace kv7000
