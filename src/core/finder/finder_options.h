#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv7000 {

// A port to search, with the name the caller shows for its device.
struct FinderPort {
    int number = 0; // 1 = COM1
    std::string device;
};

// The window's baud rates, 9600 (the sensor's factory rate) first, then the fastest first: a
// faster probe waits less, so this order finds a sensor soonest on average.
inline constexpr std::array<int, 4> DefaultScanBauds{9600, 19200, 4800, 2400};
// The rates a search may try: those every serial adapter offers.
inline constexpr std::array<int, 8> ScanBaudRates{1200,  2400,  4800,  9600,
                                                  19200, 38400, 57600, 115200};

// The station sweep asks stations 1 to 247, the addresses Modbus gives single devices.
inline constexpr std::uint8_t FirstSweepStation = 1;
inline constexpr std::uint8_t LastSweepStation = 247;
// The turnaround margin of each station of the sweep: short, so that 247 stations at 9600 baud
// take 13.7 s (15.6 ms on the wire and 40 ms each). The sensor itself has answered the probe
// already; a device slower than this on a shared bus is missed.
inline constexpr std::chrono::milliseconds SweepMargin{40};

// How long a search for a sleeping sensor goes on by default: one sleep period of the sensor.
inline constexpr std::chrono::minutes DefaultWakeSearch{2};

struct FinderOptions {
    std::vector<FinderPort> ports;
    // Tried in this order on each port.
    std::vector<int> bauds{DefaultScanBauds.begin(), DefaultScanBauds.end()};
    // Once a sensor answers on a port, ask every station at its baud rate for the other devices
    // on the bus.
    bool sweepStations = false;
    // For sleeping sensors: sweep the ports where nothing was found again and again until this
    // time has passed since the start (the sweep going then is finished). None: one sweep.
    std::optional<std::chrono::milliseconds> keepTryingFor;
};

// A list of baud rates as "1200,2400,9600", each one of ScanBaudRates and none twice; the rates
// in their order, or the reason the text is refused.
struct ScanBauds {
    std::vector<int> bauds;
    std::string error;
};
ScanBauds parseScanBauds(std::string_view text);

} // namespace kv7000
