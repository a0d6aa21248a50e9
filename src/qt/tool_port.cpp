#include "qt/tool_port.h"

#include "qt/qt_wording.h"
#include "transport/network_entry.h"

namespace kv7000 {

ToolPort::ToolPort(PortMap portMap, QObject* parent)
    : QObject(parent)
    , m_portMap(portMap)
    , m_local(std::move(portMap)) {
    connect(&m_network, &NetworkSerialPort::linkStateChanged, this, &ToolPort::linkStateChanged);
}

bool ToolPort::setCommPort(std::int16_t number) {
    if (PortOpen() || !m_local.setCommPort(number) || !m_network.setCommPort(number)) {
        return false;
    }
    m_commPort = number;
    return true;
}

bool ToolPort::setSettings(const std::string& settings) {
    return !PortOpen() && m_local.setSettings(settings) && m_network.setSettings(settings);
}

bool ToolPort::setPortOpen(bool open) {
    if (!open) {
        return m_active->setPortOpen(false);
    }
    if (PortOpen()) {
        return false;
    }
    m_refusal.clear();
    const auto entry = m_portMap.device(m_commPort);
    if (!entry || !isNetworkEntry(entry->toStdString())) {
        m_active = &m_local;
        return m_local.setPortOpen(true);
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
    m_local.setRThreshold(threshold);
    m_network.setRThreshold(threshold);
}

void ToolPort::setOnComm(CommEventHandler handler) {
    m_local.setOnComm(handler);
    m_network.setOnComm(std::move(handler));
}

void ToolPort::setLineObserver(LineObserver* observer) {
    m_local.setLineObserver(observer);
    m_network.setLineObserver(observer);
}

std::string ToolPort::lastError() const {
    return m_refusal.empty() ? m_active->lastError() : m_refusal;
}

void ToolPort::setPortMap(PortMap portMap) {
    m_portMap = portMap;
    m_local.setPortMap(std::move(portMap));
}

QString ToolPort::linkWords() const {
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
