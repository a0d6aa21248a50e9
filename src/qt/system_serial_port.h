#pragma once

#include "form/serial_port.h"
#include "qt/port_map.h"

#include <QLoggingCategory>
#include <cstdint>
#include <memory>

namespace kv7000 {

// Why a port did not open or failed, with the system's words; off unless QT_LOGGING_RULES or
// --verbose switches "kv7000.serial" on.
Q_DECLARE_LOGGING_CATEGORY(serialLog)

// A serial port of this machine, found through the port map: the adapter over QSerialPort on
// Linux, the one over the Win32 serial calls on Windows. The build rules choose which is compiled.
class SystemSerialPort : public SerialPort {
public:
    virtual const PortMap& portMap() const = 0;
    // A new map holds from the next opening.
    virtual void setPortMap(PortMap portMap) = 0;
    virtual int RThreshold() const = 0;
    // How often the open port has woken the adapter (bytes or a failure): a dead line must not
    // wake it over and over.
    virtual std::uint64_t wakeUps() const = 0;
};

std::unique_ptr<SystemSerialPort> makeSystemSerialPort(PortMap portMap);

} // namespace kv7000
