#pragma once

#include "finder/found_sensor.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kv7000 {

class Tool;
struct WindowModel;

// The baud rates of the form's baud list, in the order a search tries them (9600 first, then the
// fastest first): a sensor found at one of them can be used at once.
std::vector<int> formBaudRates(const WindowModel& window);

// Why the form cannot take what a search found: its baud rate or its port is not an entry of the
// form's lists (the baud list offers 2400 to 19200 only). A text of the catalogue's context
// "core"; nothing when the form can take it.
std::optional<std::string_view> whyNotUsable(const WindowModel& window, const FoundSensor& sensor);

// Makes the form take what a search found, as the operator would: the baud list chooses the
// baud rate, the port list the port (each through the event gate and the list's own handler, so
// the port opens there) and the station field gets the address. False, and nothing chosen, when
// the form cannot take it (whyNotUsable()).
bool useFoundSensor(Tool& tool, const FoundSensor& sensor);

} // namespace kv7000
