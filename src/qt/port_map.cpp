/*
 * Merges the system's port list with entries set by hand, the latter taking precedence. Creation
 * only marks the list as pending; the first lookup that needs it clears the mark and fills the
 * map, which is why const methods change these members.
 */
#include "qt/port_map.h"

#include "input/port_numbering.h"

#include <QtGlobal>
#ifndef Q_OS_WIN
#include <QSerialPortInfo>
#endif
#include <string>
#include <vector>

namespace kv7000 {

PortMap PortMap::fromSystem() {
    PortMap map;
    map.m_systemPending = true;
    return map;
}

void PortMap::askSystem() const {
    if (!m_systemPending) {
        return;
    }
    m_systemPending = false;
#ifdef Q_OS_WIN
    const auto numbering = windowsPortNumbering();
#else
    std::vector<std::string> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        names.push_back(info.systemLocation().toStdString());
    }
    const auto numbering = serialDeviceNumbering(std::move(names));
#endif
    for (const auto& [number, device] : numbering) {
        // If the system lists 3 and 4 and 3 was set by hand, only 4 is taken from the list.
        if (m_setByHand.count(number) == 0) {
            m_devices[number] = QString::fromStdString(device);
        }
    }
}

const std::map<int, QString>& PortMap::entries() const {
    askSystem();
    return m_devices;
}

void PortMap::setDevice(int number, const QString& device) {
    m_devices[number] = device;
    m_setByHand.insert(number);
}

void PortMap::clearDevice(int number) {
    if (m_setByHand.erase(number) > 0) {
        m_devices.erase(number);
        // Setting the entry may have hidden the system's device, so the next lookup lists again.
        m_systemPending = true;
    }
}

std::optional<QString> PortMap::device(int number) const {
    if (m_setByHand.count(number) == 0) {
        askSystem();
    }
    const auto it = m_devices.find(number);
    if (it == m_devices.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace kv7000
