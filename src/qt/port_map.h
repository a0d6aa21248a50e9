#pragma once

#include <QString>
#include <map>
#include <optional>
#include <set>

namespace kv7000 {

// Which device each port number of the port list (COM1 to COM25) stands for.
class PortMap {
public:
    // On Windows the system's COMn; elsewhere the serial devices the system lists, USB adapters
    // first, each group in name order. The system is asked only once an entry not set by hand is
    // needed: listing the devices costs thousands of system calls, and a script on a port given
    // on the command line never needs them.
    static PortMap fromSystem();

    // Sets an entry by hand; `device` is a path or a device name.
    void setDevice(int number, const QString& device);
    // Undoes setDevice: the entry is the system's again, if it has one.
    void clearDevice(int number);
    std::optional<QString> device(int number) const;
    const std::map<int, QString>& entries() const;

private:
    void askSystem() const;

    mutable std::map<int, QString> m_devices;
    mutable bool m_systemPending = false;
    std::set<int> m_setByHand;
};

} // namespace kv7000
