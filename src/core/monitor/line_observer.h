#pragma once

#include "monitor/line_time.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace kv7000 {

// The network link a line runs over; none for a local serial line.
struct LineLink {
    std::string transport;                  // "tcp", "rfc2217", "modbus-tcp"; empty: a local line
    std::chrono::milliseconds roundTrip{0}; // what the link adds to every exchange's time
    friend bool operator==(const LineLink&, const LineLink&) = default;
};

// What the port adapter tells about the line: every write and every arriving chunk, with its time.
class LineObserver {
public:
    virtual void bytesWritten(std::span<const std::uint8_t> bytes, LineTime at) = 0;
    virtual void bytesArrived(std::span<const std::uint8_t> bytes, LineTime at) = 0;
    // The port opened at this baud rate, over a local line unless linkChanged follows.
    virtual void lineOpened(int baud) = 0;
    // The open line runs over a network link, or its round trip is now measured.
    virtual void linkChanged(const LineLink& /*link*/) {}
    virtual ~LineObserver() = default;
};

} // namespace kv7000
