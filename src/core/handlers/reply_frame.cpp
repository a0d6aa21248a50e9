/*
 * Decides whether received bytes start with the reply to the pending request. The request is
 * decoded into an expected length and station, the take is held against these and the function
 * code, and the CRC is checked last, over exactly that length. With no request, the length comes
 * from the take's own byte count.
 */
#include "handlers/reply_frame.h"

#include "monitor/rtu_framing.h"
#include "monitor/sensor_request.h"
#include "protocol/reply_layout.h"

namespace kv7000 {
namespace {

// Length of the frame a register reply's byte count announces; nothing without a byte count.
std::optional<std::size_t> registerReplyLength(std::span<const std::uint8_t> take) {
    if (take.size() <= ByteCountIndex) {
        return std::nullopt;
    }
    return RegisterFrameOverhead + take[ByteCountIndex];
}

// Length of the reply the request asks for, and the station it must come from (none for any).
struct Awaited {
    std::optional<std::size_t> length;
    std::optional<std::uint8_t> station;
};

Awaited awaited(const SensorRequest& request, std::span<const std::uint8_t> take) {
    const std::optional<std::uint8_t> station =
        request.station == ServiceStation ? std::nullopt : std::optional{request.station};
    if (request.kind == ExchangeKind::AddressChange) {
        return {AddressChangeReplyBytes, newAddress(request)};
    }
    if (request.function == WriteRegister) {
        return {WriteEchoBytes, station};
    }
    // A read of 7 registers needs a byte count of 14; with 12 no length is returned, and
    // replyFrame then refuses the take.
    const std::size_t registerBytes = RegisterBytes * request.value;
    const auto length = registerReplyLength(take);
    if (!length || take[ByteCountIndex] != registerBytes) {
        return {std::nullopt, station};
    }
    return {length, station};
}

} // namespace

std::optional<std::span<const std::uint8_t>> replyFrame(std::span<const std::uint8_t> request,
                                                        std::span<const std::uint8_t> take) {
    Awaited reply;
    std::uint8_t function = ReadRegisters;
    if (request.empty()) {
        reply.length = registerReplyLength(take);
    } else {
        const SensorRequest asked = sensorRequest(request);
        reply = awaited(asked, take);
        function = asked.function;
    }
    // The length tests come first because they guard the indexed reads and take.first below. An
    // exception reply fails here, as its function code carries the extra flag 0x80.
    if (!reply.length || take.size() < *reply.length || take[FunctionIndex] != function ||
        (reply.station && take[StationIndex] != *reply.station)) {
        return std::nullopt;
    }
    // Bytes after the expected length are dropped, so trailing bytes do not spoil the CRC check.
    const auto frame = take.first(*reply.length);
    if (!crcValid(frame)) {
        return std::nullopt;
    }
    return frame;
}

} // namespace kv7000
