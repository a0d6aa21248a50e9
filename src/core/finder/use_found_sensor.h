#pragma once

#include "finder/found_sensor.h"

namespace kv7000 {

class Tool;

// Makes the form take what a search found, as the operator would: the baud list chooses the
// baud rate, the port list the port (each through the event gate and the list's own handler, so
// the port opens there) and the station field gets the address. False, and nothing chosen, when
// a list has no such entry (the baud list offers 2400 to 19200 only).
bool useFoundSensor(Tool& tool, const FoundSensor& sensor);

} // namespace kv7000
