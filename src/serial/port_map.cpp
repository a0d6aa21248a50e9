/*
 * Keeps the table from port number to device name. On Windows each number stands for the COM name
 * of the same number, present or not; elsewhere the devices found are numbered from 1 in the order
 * orderSerialDevices gives them.
 */
#include "serial/port_map.h"

#include "serial/device_order.h"

#include <QSerialPortInfo>
#include <string>
#include <vector>

namespace kv7000 {

PortMap PortMap::fromSystem() {
    PortMap map;
#ifdef Q_OS_WIN
    for (int n = 1; n <= PortCount; ++n) {
        map.setDevice(n, QStringLiteral("COM%1").arg(n));
    }
#else
    std::vector<std::string> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        names.push_back(info.systemLocation().toStdString());
    }
    int number = 1;
    for (const std::string& name : orderSerialDevices(std::move(names))) {
        // Devices beyond PortCount get no number and are left out.
        if (number > PortCount) {
            break;
        }
        map.setDevice(number++, QString::fromStdString(name));
    }
#endif
    return map;
}

// Setting a number again replaces its device.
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
