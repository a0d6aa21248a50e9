#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kv7000::sensor {

// The eight holding registers of the sensor, by their register address.
enum class Register : std::size_t {
    Moisture = 0,         // moisture in percent x100, signed
    SupplyVoltage = 1,    // supply voltage in mV
    RangeCoefficient = 2, // x10000
    MoistureOffset = 3,   // x100
    SleepTime = 4,        // tens of sensor seconds asleep when it sleeps; 0 never
    WakeTime = 5,         // sensor seconds awake; between uploads in mode 1 when it never sleeps
    Mode = 6,             // 0 polled, 1 active upload
    DaOutputMinimum = 7,
};

inline constexpr std::size_t RegisterCount = 8;
inline constexpr std::uint16_t UploadMode = 1;

using RegisterValues = std::array<std::uint16_t, RegisterCount>;

// 10.00 %, 5.00 V, 1.0000, 5.00, 10, 10, 0, 750.
inline constexpr RegisterValues DefaultRegisters{1000, 5000, 10000, 500, 10, 10, 0, 750};

constexpr std::size_t index(Register reg) {
    return static_cast<std::size_t>(reg);
}

// Register storage. Moisture and supply voltage wobble around their stored values as time passes,
// so that a cyclic read visibly changes; the wobble is a function of the time since `epoch` only,
// so a test that passes explicit times sees exact values.
class RegisterBank {
public:
    using Clock = std::chrono::steady_clock;

    RegisterBank(const RegisterValues& start, bool drift, Clock::time_point epoch);

    // Value of any register address at `now`; addresses past the last register read as 0.
    std::uint16_t read(std::uint16_t address, Clock::time_point now) const;
    // Stored value, without the wobble.
    std::uint16_t stored(Register reg) const { return m_values[index(reg)]; }
    void store(Register reg, std::uint16_t value) { m_values[index(reg)] = value; }
    RegisterValues snapshot(Clock::time_point now) const;

private:
    RegisterValues m_values;
    bool m_drift;
    Clock::time_point m_epoch;
};

} // namespace kv7000::sensor
