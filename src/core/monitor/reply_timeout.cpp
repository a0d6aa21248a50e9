/*
 * Sizes the wait for an answer from the request's own bytes, through the longest reply they allow.
 */
#include "monitor/reply_timeout.h"

#include "monitor/rtu_framing.h"
#include "monitor/sensor_request.h"

namespace kv7000 {

bool isValidTurnaroundMargin(std::chrono::milliseconds margin) {
    return margin >= MinTurnaroundMargin && margin <= MaxTurnaroundMargin;
}

LineDuration replyTimeout(std::span<const std::uint8_t> request, int baud,
                          std::chrono::milliseconds margin) {
    const std::size_t longestReply = longestReplyLength(sensorRequest(request));
    // A one-register read at 9600 baud is 8 + 7 bytes, 150 bits: 15.625 ms plus the margin.
    return wireTime(request.size() + longestReply, baud) + margin;
}

} // namespace kv7000
