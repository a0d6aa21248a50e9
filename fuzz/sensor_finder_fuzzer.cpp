// A search for sensors on one to three ports, at any of the rates, with the station sweep or not,
// repeating or not, while any bytes (or sound frames made of the input) arrive at any times, ports
// go away, and the search is cancelled or started again. It must never crash nor spin: after each
// step its next deadline lies ahead; it sends only the probe and the reads of the sweep; what it
// finds and reports stays within what the ports can hold; every exchange it tells is marked as
// the search's and comes from the line; and a search left alone ends within a bounded number of
// steps.

#include "fake_serial_port.h"
#include "finder/sensor_finder.h"
#include "fuzz_tool.h"
#include "monitor/rtu_framing.h"
#include "protocol/crc16.h"

#include <chrono>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

using namespace kv7000;
using namespace kv7000::fuzzing;
using namespace std::chrono_literals;

namespace {

constexpr int MostPorts = 3;
constexpr int MostActions = 48;
constexpr std::size_t MostChunkBytes = 300;
constexpr std::size_t MostFrameRegisters = 10;
constexpr std::size_t RequestBytes = 8;
constexpr int MostRepeatSeconds = 5;
// A search of three ports at eight rates with the sweep, or five seconds of repeated sweeps, takes
// a few thousand deadlines; far more means it spins.
constexpr int MostStepsToTheEnd = 20000;

// A register frame or an exception reply with a right CRC, so that the search meets devices.
std::vector<std::uint8_t> soundFrame(FuzzedDataProvider& input) {
    std::vector<std::uint8_t> frame{input.ConsumeIntegral<std::uint8_t>()};
    if (input.ConsumeBool()) {
        frame.push_back(0x83);
        frame.push_back(input.ConsumeIntegral<std::uint8_t>());
    } else {
        const auto count = input.ConsumeIntegralInRange<std::size_t>(1, MostFrameRegisters);
        frame.push_back(0x03);
        frame.push_back(static_cast<std::uint8_t>(2 * count));
        for (std::size_t i = 0; i < 2 * count; ++i) {
            frame.push_back(input.ConsumeIntegral<std::uint8_t>());
        }
    }
    const std::uint16_t crc = crc16Modbus(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// The probe (station 250) or a read of register 0 of stations 1 to 247, with a right CRC.
bool searchRequest(const std::vector<std::uint8_t>& request) {
    if (request.size() != RequestBytes || request[1] != 0x03 || request[2] != 0 ||
        request[3] != 0 || request[4] != 0 || request[5] != 1) {
        return false;
    }
    const bool station = request[0] == 0xFA || (request[0] >= 1 && request[0] <= 247);
    return station && crcValid(request);
}

FinderOptions optionsFrom(FuzzedDataProvider& input) {
    FinderOptions options;
    const int ports = input.ConsumeIntegralInRange<int>(1, MostPorts);
    for (int number = 1; number <= ports; ++number) {
        options.ports.push_back({number, "/dev/ttyS" + std::to_string(number - 1)});
    }
    options.bauds.clear();
    for (const int baud : ScanBaudRates) {
        if (input.ConsumeBool()) {
            options.bauds.push_back(baud);
        }
    }
    options.sweepStations = input.ConsumeBool();
    if (input.ConsumeBool()) {
        options.keepTryingFor =
            std::chrono::seconds(input.ConsumeIntegralInRange<int>(0, MostRepeatSeconds));
    }
    return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    testing::FakeSerialPort port;
    LineTime& now = port.now;
    SensorFinder finder(port, [&now] { return now; });
    std::size_t told = 0;
    std::size_t heard = 0;
    finder.setOnExchange([&told](const Exchange& exchange) {
        REQUIRE(exchange.search);
        ++told;
    });
    if (input.ConsumeBool()) {
        port.unavailablePorts.insert(input.ConsumeIntegralInRange<int>(1, MostPorts));
    }
    FinderOptions options = optionsFrom(input);
    finder.start(options, now);

    const auto stepAhead = [&] {
        const auto deadline = finder.nextDeadline();
        REQUIRE(!deadline || *deadline > now || !finder.searching());
    };
    for (int action = 0; action < MostActions && input.remaining_bytes() > 0; ++action) {
        switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: {
            const auto bytes = input.ConsumeBytes<std::uint8_t>(
                input.ConsumeIntegralInRange<std::size_t>(1, MostChunkBytes));
            heard += port.PortOpen() ? bytes.size() : 0;
            port.deliver(bytes);
            break;
        }
        case 1: {
            const auto frame = soundFrame(input);
            heard += port.PortOpen() ? frame.size() : 0;
            port.deliver(frame);
            break;
        }
        case 2:
            now += std::chrono::milliseconds(input.ConsumeIntegralInRange<int>(0, 400));
            if (const auto deadline = finder.nextDeadline(); deadline && *deadline <= now) {
                finder.advance(now);
                stepAhead();
            }
            break;
        case 3:
            port.setPortOpen(false);
            port.raiseEvent(comm_event::DeviceLost);
            break;
        case 4:
            finder.cancel();
            REQUIRE(finder.finished() && !port.PortOpen());
            break;
        default:
            options = optionsFrom(input);
            finder.start(options, now);
            break;
        }
        const double fraction = finder.progress().fraction;
        REQUIRE(fraction >= 0.0 && fraction <= 1.0);
    }

    int steps = 0;
    while (const auto deadline = finder.nextDeadline()) {
        REQUIRE(++steps < MostStepsToTheEnd);
        now = std::max(now, *deadline);
        finder.advance(now);
        stepAhead();
    }
    REQUIRE(finder.finished());
    REQUIRE(!port.PortOpen());

    for (const auto& request : port.written) {
        REQUIRE(searchRequest(request));
    }
    // Each port of the last search once at most, each device on it once.
    const FinderResults& results = finder.results();
    REQUIRE(results.sensors.size() <= options.ports.size() * 256U);
    REQUIRE(results.unopened.size() + results.lost.size() <= options.ports.size());
    for (const FoundSensor& sensor : results.sensors) {
        REQUIRE(sensor.port >= 1 && sensor.port <= MostPorts);
        REQUIRE(!(sensor.values && sensor.exceptionCode));
    }
    // Every request and every byte heard is in at most one exchange each.
    REQUIRE(told <= port.written.size() + heard);
    return 0;
}
