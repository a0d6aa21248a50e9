#pragma once

#include <string>
#include <vector>

namespace kv7000 {

// Orders serial device names for the port list: USB adapters (ttyUSB, ttyACM) first, then the
// rest, each group in natural name order (ttyUSB2 before ttyUSB10), so that COM1 is the first
// adapter a technician plugs in.
std::vector<std::string> orderSerialDevices(std::vector<std::string> names);

} // namespace kv7000
