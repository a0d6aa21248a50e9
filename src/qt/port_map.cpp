#include "qt/port_map.h"

#include "input/port_numbering.h"

#include <QSerialPortInfo>
#include <string>
#include <vector>

namespace kv7000 {

PortMap PortMap::fromSystem() {
#ifdef Q_OS_WIN
    const auto numbering = windowsPortNumbering();
#else
    std::vector<std::string> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        names.push_back(info.systemLocation().toStdString());
    }
    const auto numbering = serialDeviceNumbering(std::move(names));
#endif
    PortMap map;
    for (const auto& [number, device] : numbering) {
        map.setDevice(number, QString::fromStdString(device));
    }
    return map;
}

void PortMap::setDevice(int number, const QString& device) {
    m_devices[number] = device;
}

std::optional<QString> PortMap::device(int number) const {
    const auto it = m_devices.find(number);
    if (it == m_devices.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace kv7000
