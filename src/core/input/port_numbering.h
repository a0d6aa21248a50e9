#pragma once

#include <map>
#include <string>
#include <vector>

namespace kv7000 {

// The port list offers COM1 to COM25.
inline constexpr int PortCount = 25;

// The port list's entry for port number n: "COMn".
std::string portName(int number);

// On Windows each entry is the system's port of the same name.
std::map<int, std::string> windowsPortNumbering();

// Elsewhere entry n is the n-th serial device the system lists, in the order of
// orderSerialDevices (USB adapters first); devices beyond COM25 get no entry.
std::map<int, std::string> serialDeviceNumbering(std::vector<std::string> devices);

} // namespace kv7000
