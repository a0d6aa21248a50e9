/*
 * Writes the results of a search as single lines of text without a line end. Parts that may be
 * absent, such as the device name, the values, the exception code or a failure's reason, bring
 * their own separator, so leaving one out leaves no stray space or colon.
 */
#include "finder/finder_text.h"

#include "handlers/register_decoding.h"
#include "input/port_numbering.h"
#include "protocol/hex_text.h"

namespace kv7000 {
namespace {

// The form's value fields of moisture and voltage.
constexpr std::size_t MoistureField = 0;
// These are field indices for registerValueText, not register addresses, though the numbers agree.
constexpr std::size_t VoltageField = 1;

} // namespace

std::string foundLine(const FoundSensor& sensor) {
    std::string line = "found: " + portName(sensor.port);
    if (!sensor.device.empty()) {
        line += " " + sensor.device;
    }
    line += " baud=" + std::to_string(sensor.baud) + " address=" + std::to_string(sensor.address);
    if (sensor.values) {
        // Both `value()` calls rely on registerValueText giving a text for these two fields,
        // whatever the raw word.
        line += " moisture=" + registerValueText(MoistureField, sensor.values->moisture).value() +
                " voltage=" + registerValueText(VoltageField, sensor.values->voltage).value();
    }
    // A sensor recorded by SensorFinder never has both values and an exception code, since a
    // register frame clears the code.
    if (sensor.exceptionCode) {
        line += " exception=" + FormatHex(*sensor.exceptionCode);
    }
    return line;
}

namespace {

std::string portLine(const FailedPort& port, std::string_view what) {
    std::string line = portName(port.port) + ": ";
    line += what;
    if (!port.reason.empty()) {
        line += ": " + port.reason;
    }
    return line;
}

} // namespace

std::string unopenedLine(const FailedPort& port) {
    return portLine(port, "cannot open");
}

std::string lostLine(const FailedPort& port) {
    return portLine(port, "lost during the search");
}

std::string scanSummaryLine(std::size_t found, std::chrono::milliseconds elapsed,
                            bool interrupted) {
    return "scan: " + std::to_string(found) + " found in " + std::to_string(elapsed.count()) +
           " ms" + (interrupted ? ", interrupted" : "");
}

} // namespace kv7000
