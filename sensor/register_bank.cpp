#include "sensor/register_bank.h"

#include <algorithm>
#include <cstdint>

namespace kv7000::sensor {

namespace {

using std::chrono::milliseconds;

// Moisture wanders by up to 0.50 % over 40 s, the voltage by up to 20 mV over 30 s; the periods
// differ so the two do not move in step.
constexpr std::int64_t MoistureAmplitude = 50;
constexpr milliseconds MoisturePeriod{40'000};
constexpr std::int64_t VoltageAmplitude = 20;
constexpr milliseconds VoltagePeriod{30'000};

// Triangle wave in integer arithmetic: 0 -> +amplitude -> 0 -> -amplitude -> 0 over one period,
// so the values are the same on every platform.
std::int64_t wobble(milliseconds elapsed, milliseconds period, std::int64_t amplitude) {
    const std::int64_t quarter = period.count() / 4;
    const std::int64_t phase = elapsed.count() % period.count();
    if (phase < quarter) {
        return amplitude * phase / quarter;
    }
    if (phase < 3 * quarter) {
        return amplitude - 2 * amplitude * (phase - quarter) / (2 * quarter);
    }
    return -amplitude + amplitude * (phase - 3 * quarter) / quarter;
}

std::uint16_t signedPlus(std::uint16_t raw, std::int64_t delta) {
    const std::int64_t value = static_cast<std::int16_t>(raw) + delta;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

std::uint16_t unsignedPlus(std::uint16_t raw, std::int64_t delta) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(raw + delta, 0, UINT16_MAX));
}

} // namespace

RegisterBank::RegisterBank(const RegisterValues& start, bool drift, Clock::time_point epoch)
    : m_values(start)
    , m_drift(drift)
    , m_epoch(epoch) {}

std::uint16_t RegisterBank::read(std::uint16_t address, Clock::time_point now) const {
    if (address >= RegisterCount) {
        return 0;
    }
    const std::uint16_t value = m_values[address];
    if (!m_drift) {
        return value;
    }
    const auto elapsed = std::chrono::duration_cast<milliseconds>(std::max(now - m_epoch, {}));
    switch (static_cast<Register>(address)) {
    case Register::Moisture:
        return signedPlus(value, wobble(elapsed, MoisturePeriod, MoistureAmplitude));
    case Register::SupplyVoltage:
        return unsignedPlus(value, wobble(elapsed, VoltagePeriod, VoltageAmplitude));
    default:
        return value;
    }
}

RegisterValues RegisterBank::snapshot(Clock::time_point now) const {
    RegisterValues values{};
    for (std::size_t i = 0; i < RegisterCount; ++i) {
        values[i] = read(static_cast<std::uint16_t>(i), now);
    }
    return values;
}

} // namespace kv7000::sensor
