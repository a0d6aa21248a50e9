#pragma once

#include "monitor/line_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv7000 {

// What a request asked for, or what a frame nobody asked for was.
enum class ExchangeKind { Read, Write, AddressChange, AddressRead, OtherRequest, Upload, Noise };

// Late: the reply (or exception) of a request that had ended unanswered at its timeout, come
// before the next request; told as an exchange of its own, after the one that ended unanswered.
enum class Outcome {
    Answered,
    Exception,
    WrongStation,
    BadCrc,
    CutShort,
    NoReply,
    Upload,
    Noise,
    Late
};

inline constexpr Outcome AllOutcomes[] = {
    Outcome::Answered, Outcome::Late,    Outcome::Exception, Outcome::WrongStation, Outcome::BadCrc,
    Outcome::CutShort, Outcome::NoReply, Outcome::Upload,    Outcome::Noise};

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
    std::string transport; // the network link that carried it; empty for a local serial line
    // On the line of a search for sensors, not the form's: its kind is shown as the search's.
    bool search = false;
};

} // namespace kv7000
