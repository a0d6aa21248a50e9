#pragma once

#include "monitor/line_time.h"

#include <cstdint>
#include <span>

namespace kv7000 {

// What the port adapter tells about the line: every write and every arriving chunk, with its time.
class LineObserver {
public:
    virtual void bytesWritten(std::span<const std::uint8_t> bytes, LineTime at) = 0;
    virtual void bytesArrived(std::span<const std::uint8_t> bytes, LineTime at) = 0;
    // The port opened at this baud rate.
    virtual void lineOpened(int baud) = 0;
    virtual ~LineObserver() = default;
};

} // namespace kv7000
