/*
 * Formats ended exchanges as CSV rows and the monitor's counters as one line of text. A row is
 * assembled field by field from the small formatters here, with the wording supplying the language
 * of the meaning. The header and the row builder hold the same ten columns separately, so a change
 * to one must be made in the other, in the same order.
 */
#include "monitor/exchange_csv.h"

#include "monitor/exchange_text.h"
#include "protocol/hex_text.h"

#include <chrono>
#include <cstdio>

namespace kv7000 {
namespace {

std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += FormatHex(byte);
    }
    return text;
}

// An exchange without a round trip gets an empty field, which keeps it distinct from a measured
// 0.0; 12.34 ms is written as 12.3.
std::string milliseconds(const std::optional<LineDuration>& duration) {
    if (!duration) {
        return {};
    }
    const double ms = std::chrono::duration<double, std::milli>(*duration).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

} // namespace

std::string exchangeCsvHeader() {
    return "time,kind,station,function,request,reply,meaning,round_trip_ms,outcome,transport";
}

std::string_view kindName(ExchangeKind kind) {
    switch (kind) {
    case ExchangeKind::Read:
        return "read";
    case ExchangeKind::Write:
        return "write";
    case ExchangeKind::AddressChange:
        return "addresschange";
    case ExchangeKind::AddressRead:
        return "addressread";
    case ExchangeKind::OtherRequest:
        return "other";
    case ExchangeKind::Upload:
        return "upload";
    case ExchangeKind::Noise:
        // Noise leaves the switch for the final return, which gives the function a result on every
        // path.
        break;
    }
    return "noise";
}

std::string exchangeMeaning(const Exchange& exchange, const Wording& wording) {
    const std::string asked =
        exchange.request.empty() ? std::string{} : requestMeaning(exchange.request, wording);
    std::string answered = replyMeaning(exchange, wording);
    // The arrow appears only between two texts: a frame nobody asked for shows just its own
    // meaning, and a request whose reply has no meaning shows just the request's.
    if (asked.empty()) {
        return answered;
    }
    return answered.empty() ? asked : asked + " → " + answered;
}

std::string countersLine(const ExchangeCounters& counters) {
    return "requests=" + std::to_string(counters.requests) +
           " answered=" + std::to_string(counters.answered) +
           " noreply=" + std::to_string(counters.noReply) +
           " badcrc=" + std::to_string(counters.badCrc) +
           " exceptions=" + std::to_string(counters.exceptions) +
           " wrongstation=" + std::to_string(counters.wrongStation) +
           " uploads=" + std::to_string(counters.uploads) +
           " late=" + std::to_string(counters.late);
}

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    // Inside a quoted field a quote is doubled, so a"b is written as "a""b".
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    return quoted + '"';
}

std::string exchangeCsvRow(const Exchange& exchange, std::string_view time,
                           const Wording& wording) {
    const bool unasked = exchange.request.empty();
    std::string row = csvField(time);
    row += ',';
    // The prefix joins the kind in the same column, so a read during a search is logged as
    // scan-read.
    if (exchange.search) {
        row += "scan-";
    }
    row += kindName(exchange.kind);
    row += ',';
    row += std::to_string(exchange.station);
    row += ',';
    // An unasked frame of one byte never carried a function code, so the field stays empty instead
    // of showing the record's 0.
    row += unasked && exchange.reply.size() < 2 ? std::string{} : std::to_string(exchange.function);
    row += ',';
    row += hexBytes(exchange.request);
    row += ',';
    row += hexBytes(exchange.reply);
    row += ',';
    row += csvField(exchangeMeaning(exchange, wording));
    row += ',';
    row += milliseconds(exchange.roundTrip);
    row += ',';
    row += outcomeName(exchange.outcome);
    row += ',';
    // An empty transport means a local serial line, and the column names it so that it is not
    // blank.
    row += exchange.transport.empty() ? std::string_view("serial") : exchange.transport;
    return row;
}

} // namespace kv7000
