#pragma once

#include "finder/found_sensor.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace kv7000 {

// "found: COM1 /dev/ttyUSB0 baud=9600 address=17", and " moisture=12.34 voltage=5.00" where
// the values are known; the values read as the form shows them.
std::string foundLine(const FoundSensor& sensor);

// "COM3: cannot open: REASON".
std::string unopenedLine(const UnopenedPort& port);

// "scan: 2 found in 917 ms".
std::string scanSummaryLine(std::size_t found, std::chrono::milliseconds elapsed);

} // namespace kv7000
