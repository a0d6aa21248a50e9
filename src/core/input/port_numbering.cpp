/*
 * Builds the map from port list numbers to system port names, counting from 1 and never beyond
 * PortCount. For serial devices the number is simply the position after sorting, so adding or
 * removing a device can shift the numbers of others.
 */
#include "input/port_numbering.h"

#include "input/device_order.h"

namespace kv7000 {

std::string portName(int number) {
    return "COM" + std::to_string(number);
}

std::map<int, std::string> windowsPortNumbering() {
    std::map<int, std::string> ports;
    for (int number = 1; number <= PortCount; ++number) {
        ports.emplace(number, portName(number));
    }
    return ports;
}

std::map<int, std::string> serialDeviceNumbering(std::vector<std::string> devices) {
    std::map<int, std::string> ports;
    int number = 1;
    for (std::string& device : orderSerialDevices(std::move(devices))) {
        if (number > PortCount) {
            break;
        }
        ports.emplace(number++, std::move(device));
    }
    return ports;
}

} // namespace kv7000
