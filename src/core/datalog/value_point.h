#pragma once

#include "monitor/exchange.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv7000 {

// Points carry the wall-clock time, as the operator reads it in a log.
using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;

// What one decoded register read of the sensor says: a reply to a read, or an upload.
struct ValuePoint {
    WallTime time;
    std::uint8_t station = 0;
    std::uint16_t firstRegister = 0;
    // Raw, from firstRegister on.
    std::vector<std::uint16_t> registers;
    // Decoded as the form shows them; nothing when the read did not cover the register or the
    // sensor had no value (FF FF).
    std::optional<std::int32_t> moistureHundredths; // % × 100
    std::optional<std::int32_t> voltageMillivolts;
};

// The moisture in % and the voltage in V, for drawing.
std::optional<double> moisturePercent(const ValuePoint& point);
std::optional<double> voltageVolts(const ValuePoint& point);

// The point an exchange carries, taken at `time`: an answered read of registers (the registers
// from the request's first register on) or an upload (from register 0), each a register frame
// whose CRC the monitor has checked. Nothing for any other exchange, so that no garbage on the
// line becomes a point.
std::optional<ValuePoint> valuePoint(const Exchange& exchange, WallTime time);

// When the sensor gave what the exchange carries: the end of the reply, or the start of an upload.
LineTime measuredAt(const Exchange& exchange);

} // namespace kv7000
