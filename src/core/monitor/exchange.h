#pragma once

#include "monitor/line_time.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kv7000 {

// What a request asked for, or what a frame nobody asked for was.
enum class ExchangeKind { Read, Write, AddressChange, AddressRead, OtherRequest, Upload, Noise };

enum class Outcome { Answered, Exception, WrongStation, BadCrc, CutShort, NoReply, Upload, Noise };

// One ended exchange on the line: a request and what came back, or a frame nobody asked for
// (then `request` is empty, `reply` holds the frame and `sent` is when its first byte arrived).
struct Exchange {
    ExchangeKind kind = ExchangeKind::OtherRequest;
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
    LineTime sent;
    std::optional<LineDuration> roundTrip; // request written to the last reply byte
    LineDuration replyTimeout{};           // zero for frames nobody asked for
    Outcome outcome = Outcome::NoReply;
    std::uint8_t exceptionCode = 0;
    // On the line of a search for sensors, not the form's: its kind is shown as the search's.
    bool search = false;
};

} // namespace kv7000
