/*
 * Reads a comma-separated list of baud rates in one pass, checking each field before it is added.
 * The first bad field ends the pass with a reason and an empty list, so a result holds either
 * rates or an error, never both.
 */
#include "finder/finder_options.h"

#include <algorithm>
#include <charconv>

namespace kv7000 {
namespace {

std::string offeredRates() {
    std::string text;
    for (const int baud : ScanBaudRates) {
        text += (text.empty() ? "" : ", ") + std::to_string(baud);
    }
    return text;
}

std::string quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

ScanBauds refused(std::string reason) {
    return {{}, std::move(reason)};
}

} // namespace

ScanBauds parseScanBauds(std::string_view text) {
    ScanBauds result;
    std::size_t start = 0;
    // With `<=`, the empty field after a trailing comma is still read: "9600," comes back here
    // with start 5 and size 5 and is refused, as is an empty text.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view field = text.substr(start, comma - start);
        int baud = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), baud);
        // The whole field must be digits: "9600x" stops early at the x, and from_chars skips no
        // leading space.
        if (field.empty() || error != std::errc{} || end != field.data() + field.size()) {
            return refused(quoted(field) + " is not a baud rate");
        }
        if (std::find(ScanBaudRates.begin(), ScanBaudRates.end(), baud) == ScanBaudRates.end()) {
            return refused(std::to_string(baud) + " is not a baud rate the ports offer (" +
                           offeredRates() + ")");
        }
        if (std::find(result.bauds.begin(), result.bauds.end(), baud) != result.bauds.end()) {
            return refused(std::to_string(baud) + " is given twice");
        }
        result.bauds.push_back(baud);
        start = comma + 1;
    }
    return result;
}

} // namespace kv7000
