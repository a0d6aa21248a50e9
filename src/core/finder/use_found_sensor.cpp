#include "finder/use_found_sensor.h"

#include "form/tool.h"
#include "input/port_numbering.h"

#include <algorithm>
#include <optional>
#include <string>

namespace kv7000 {
namespace {

std::optional<int> entryIndex(const ListControl& list, const std::string& text) {
    const auto& entries = list.entries();
    const auto it = std::find(entries.begin(), entries.end(), text);
    if (it == entries.end()) {
        return std::nullopt;
    }
    return static_cast<int>(it - entries.begin());
}

} // namespace

bool useFoundSensor(Tool& tool, const FoundSensor& sensor) {
    auto& window = tool.window;
    const auto baud = entryIndex(window.Combo2, std::to_string(sensor.baud));
    const auto port = entryIndex(window.Combo1, portName(sensor.port));
    if (!baud || !port) {
        return false;
    }
    // The baud rate first, so that the port opens at it.
    tool.gate.run([&window, baud] { window.Combo2.setSelectedIndex(*baud); });
    tool.gate.run([&window, port] { window.Combo1.setSelectedIndex(*port); });
    window.txtStationID.text = std::to_string(sensor.address);
    return true;
}

} // namespace kv7000
