/*
 * Reads a request's bytes back into fields and sorts it by function, register and station, which
 * decides the reply length expected for it. The fields must be filled before kindOf looks at them;
 * the CRC bytes are not checked.
 */
#include "monitor/sensor_request.h"

#include "protocol/reply_layout.h"

namespace kv7000 {
namespace {

constexpr std::size_t RequestBytes = 8;
constexpr std::uint16_t AddressReadCount = 1;

ExchangeKind kindOf(const SensorRequest& request) {
    if (request.function == ReadRegisters) {
        // Only FA 03 00 00 00 01 counts as an address read; the same read sent to station 1 is an
        // ordinary Read.
        const bool addressRead = request.station == ServiceStation && request.address == 0 &&
                                 request.value == AddressReadCount;
        return addressRead ? ExchangeKind::AddressRead : ExchangeKind::Read;
    }
    if (request.function == WriteRegister) {
        return request.address == AddressRegister ? ExchangeKind::AddressChange
                                                  : ExchangeKind::Write;
    }
    return ExchangeKind::OtherRequest;
}

} // namespace

SensorRequest sensorRequest(std::span<const std::uint8_t> bytes) {
    SensorRequest request;
    if (!bytes.empty()) {
        request.station = bytes[0];
    }
    if (bytes.size() > 1) {
        request.function = bytes[1];
    }
    // A shorter request keeps the kind OtherRequest, with address and value still 0.
    if (bytes.size() < RequestBytes) {
        return request;
    }
    request.address = wordAt(bytes, 2);
    request.value = wordAt(bytes, 4);
    request.kind = kindOf(request);
    return request;
}

std::uint8_t newAddress(const SensorRequest& request) {
    return static_cast<std::uint8_t>(request.value & 0xFF);
}

} // namespace kv7000
