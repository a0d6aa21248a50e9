/*
 * Decodes the reply of an exchange into a point: the raw registers are copied out of the frame
 * first, then moisture and voltage are looked up among them by address and given their sign. A
 * missing register passes through each step as an empty optional, so it never turns into a zero.
 * The two conversions for drawing only rescale the stored integers.
 */
#include "datalog/value_point.h"

#include "monitor/rtu_framing.h"
#include "monitor/sensor_request.h"
#include "protocol/reply_layout.h"

#include <algorithm>

namespace kv7000 {
namespace {

constexpr std::int32_t RegisterSpan = 65536;
// Moisture has a signed range of its own: raw values above this are negative.
constexpr std::int32_t MoistureNegativeAbove = 20000;
constexpr std::int32_t VoltageNegativeAbove = 32768;

std::optional<std::uint16_t> registerAt(const ValuePoint& point, std::uint16_t address) {
    if (address < point.firstRegister) {
        return std::nullopt;
    }
    const std::size_t index = address - point.firstRegister;
    if (index >= point.registers.size() || point.registers[index] == NoValue) {
        return std::nullopt;
    }
    return point.registers[index];
}

std::optional<std::int32_t> signedValue(std::optional<std::uint16_t> raw,
                                        std::int32_t negativeAbove) {
    if (!raw) {
        return std::nullopt;
    }
    const std::int32_t value = *raw;
    // The limit itself stays positive. For moisture, 20000 stays 20000 (200.00 %), while 65036
    // becomes 65036 - 65536 = -500 (-5.00 %).
    return value > negativeAbove ? value - RegisterSpan : value;
}

} // namespace

std::optional<double> moisturePercent(const ValuePoint& point) {
    if (!point.moistureHundredths) {
        return std::nullopt;
    }
    return *point.moistureHundredths / 100.0;
}

std::optional<double> voltageVolts(const ValuePoint& point) {
    if (!point.voltageMillivolts) {
        return std::nullopt;
    }
    return *point.voltageMillivolts / 1000.0;
}

std::optional<ValuePoint> valuePoint(const Exchange& exchange, WallTime time) {
    std::uint16_t first = 0;
    // A late reply still carries a measurement, so it counts like one in time.
    const bool reply = exchange.outcome == Outcome::Answered || exchange.outcome == Outcome::Late;
    if (reply && exchange.kind == ExchangeKind::Read) {
        first = sensorRequest(exchange.request).address;
    } else if (exchange.outcome != Outcome::Upload) {
        return std::nullopt;
    }
    const auto& frame = exchange.reply;
    // This check comes before the frame is indexed below.
    if (!isRegisterFrame(frame)) {
        return std::nullopt;
    }
    ValuePoint point;
    point.time = time;
    point.station = frame[0];
    point.firstRegister = first;
    const std::size_t count = frame[ByteCountIndex] / 2;
    // The byte count is the frame's own claim, so the bytes present limit it too. The subtraction
    // is unsigned and relies on the frame being no shorter than the overhead.
    const std::size_t fit = std::min(count, (frame.size() - RegisterFrameOverhead) / 2);
    point.registers.reserve(fit);
    for (std::size_t k = 0; k < fit; ++k) {
        point.registers.push_back(wordAt(frame, FirstRegisterIndex + 2 * k));
    }
    // The lookups read `firstRegister` and `registers` from the point, so both must be filled by
    // now.
    point.moistureHundredths =
        signedValue(registerAt(point, MoistureRegister), MoistureNegativeAbove);
    point.voltageMillivolts = signedValue(registerAt(point, VoltageRegister), VoltageNegativeAbove);
    return point;
}

LineTime measuredAt(const Exchange& exchange) {
    return exchange.roundTrip ? exchange.sent + *exchange.roundTrip : exchange.sent;
}

} // namespace kv7000
