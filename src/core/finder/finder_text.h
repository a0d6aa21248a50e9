#pragma once

#include "finder/found_sensor.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace kv7000 {

// "found: COM1 /dev/ttyUSB0 baud=9600 address=17", and " moisture=12.34 voltage=5.00" where
// the values are known (they read as the form shows them), or " exception=02" for a device that
// answered only with exception replies.
std::string foundLine(const FoundSensor& sensor);

// "COM3: cannot open: REASON".
std::string unopenedLine(const FailedPort& port);

// "COM3: lost during the search: REASON".
std::string lostLine(const FailedPort& port);

// "scan: 2 found in 917 ms", and ", interrupted" when the search was ended before its end.
std::string scanSummaryLine(std::size_t found, std::chrono::milliseconds elapsed,
                            bool interrupted = false);

} // namespace kv7000
