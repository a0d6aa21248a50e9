#pragma once

#include <QString>
#include <map>
#include <optional>

namespace kv7000 {

// Which device each port number of the port list (COM1 to COM25) stands for.
class PortMap {
public:
    // On Windows the system's COMn; elsewhere the serial devices the system lists, USB adapters
    // first, each group in name order.
    static PortMap fromSystem();

    // Sets an entry by hand; `device` is a path or a device name.
    void setDevice(int number, const QString& device);
    std::optional<QString> device(int number) const;
    const std::map<int, QString>& entries() const { return m_devices; }

private:
    std::map<int, QString> m_devices;
};

} // namespace kv7000
