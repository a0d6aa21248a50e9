/*
 * Carries the result of a sensor search into the form's baud, port and station controls. Matching
 * goes by the text of the list entries, so a sensor is usable only when its baud rate and port
 * name both stand there. useFoundSensor() asks whyNotUsable() before it touches a control, so a
 * refusal leaves the form unchanged.
 */
#include "finder/use_found_sensor.h"

#include "finder/finder_options.h"
#include "form/tool.h"
#include "input/port_numbering.h"
#include "monitor/wording.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace kv7000 {
namespace {

constexpr int FactoryBaud = 9600;

std::optional<int> entryIndex(const ListControl& list, const std::string& text) {
    const auto& entries = list.entries();
    const auto it = std::find(entries.begin(), entries.end(), text);
    if (it == entries.end()) {
        return std::nullopt;
    }
    return static_cast<int>(it - entries.begin());
}

} // namespace

std::vector<int> formBaudRates(const WindowModel& window) {
    std::vector<int> rates;
    for (const std::string& entry : window.Combo2.entries()) {
        int baud = 0;
        const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), baud);
        // The whole entry must be a number: "9600" passes, but "9600 " stops at the space and is
        // skipped. A repeated rate is kept once.
        if (error == std::errc{} && end == entry.data() + entry.size() &&
            std::find(ScanBaudRates.begin(), ScanBaudRates.end(), baud) != ScanBaudRates.end() &&
            std::find(rates.begin(), rates.end(), baud) == rates.end()) {
            rates.push_back(baud);
        }
    }
    // 9600 compares before the others, which descend: 2400, 9600, 19200 becomes 9600, 19200, 2400.
    std::sort(rates.begin(), rates.end(),
              [](int a, int b) { return a == FactoryBaud || (b != FactoryBaud && a > b); });
    return rates;
}

std::optional<std::string_view> whyNotUsable(const WindowModel& window, const FoundSensor& sensor) {
    if (!entryIndex(window.Combo2, std::to_string(sensor.baud))) {
        return translatable("core", "窗体的波特率列表没有这个波特率, 不能使用");
    }
    if (!entryIndex(window.Combo1, portName(sensor.port))) {
        return translatable("core", "窗体的端口列表没有这个端口, 不能使用");
    }
    return std::nullopt;
}

bool useFoundSensor(Tool& tool, const FoundSensor& sensor) {
    auto& window = tool.window;
    if (whyNotUsable(window, sensor)) {
        return false;
    }
    // Both lookups have a value here, since whyNotUsable() has just made the same ones.
    const int baud = *entryIndex(window.Combo2, std::to_string(sensor.baud));
    const int port = *entryIndex(window.Combo1, portName(sensor.port));
    // The baud rate first, so that the port opens at it.
    tool.gate.run([&window, baud] { window.Combo2.setSelectedIndex(baud); });
    tool.gate.run([&window, port] { window.Combo1.setSelectedIndex(port); });
    // Plain text without a handler, so it needs no pass through the gate.
    window.txtStationID.text = std::to_string(sensor.address);
    return true;
}

} // namespace kv7000
