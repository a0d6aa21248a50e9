/*
 * Works out where a Modbus RTU frame ends and how long it lasts on the line. A reply's length
 * comes from its request when that tells it, and otherwise from the reply's own first bytes; where
 * the head gives none either, endsAtSilence tells that only a pause marks the end. The timing
 * functions share one conversion from bits to time, and the CRC check confirms a frame once its
 * bytes are in.
 */
#include "monitor/rtu_framing.h"

#include "protocol/crc16.h"
#include "protocol/reply_layout.h"

#include <algorithm>

namespace kv7000 {
namespace {

// The most registers one read may ask for.
constexpr std::size_t MaxReadRegisters = 125;

// start bit, 8 data bits, stop bit
constexpr long long BitsPerCharacter = 10;
// 3.5 characters
constexpr long long SilenceBits = 35;
constexpr int FixedSilenceAbove = 19200;
constexpr auto FixedSilence = std::chrono::microseconds{1750};

LineDuration timeOfBits(long long bits, int baud) {
    // Multiplies before dividing to keep the precision: 10 bits at 9600 baud give 1,041,666 ns.
    // The floor of 1 keeps a zero or negative baud from dividing by zero or giving a negative
    // time.
    const std::chrono::nanoseconds time{bits * 1'000'000'000 / std::max(baud, 1)};
    return std::chrono::duration_cast<LineDuration>(time);
}

bool isExceptionFunction(std::uint8_t function) {
    return (function & ExceptionFlag) != 0;
}

} // namespace

std::optional<std::size_t> expectedReplyLength(const SensorRequest& request) {
    switch (request.kind) {
    case ExchangeKind::Read:
    case ExchangeKind::AddressRead:
        if (request.value < 1 || request.value > MaxReadRegisters) {
            return std::nullopt;
        }
        return RegisterFrameOverhead + 2 * std::size_t{request.value};
    case ExchangeKind::Write:
        return WriteEchoBytes;
    case ExchangeKind::AddressChange:
        return AddressChangeReplyBytes;
    default:
        return std::nullopt;
    }
}

std::size_t longestReplyLength(const SensorRequest& request) {
    return std::max(expectedReplyLength(request).value_or(MaxFrameBytes), ExceptionFrameBytes);
}

std::optional<std::size_t> replyLength(const SensorRequest& request,
                                       std::span<const std::uint8_t> head) {
    const auto exceptionFunction = static_cast<std::uint8_t>(request.function | ExceptionFlag);
    // An exception is looked for first, because it is shorter than the expected reply: a read of
    // two registers expects 9 bytes, but function 0x83 ends it at 5.
    if (head.size() > 1 && head[1] == exceptionFunction) {
        return ExceptionFrameBytes;
    }
    if (const auto expected = expectedReplyLength(request)) {
        return expected;
    }
    return frameLength(head);
}

std::optional<std::size_t> frameLength(std::span<const std::uint8_t> head) {
    if (head.size() < 2) {
        return std::nullopt;
    }
    const std::uint8_t function = head[1];
    if (isExceptionFunction(function)) {
        return ExceptionFrameBytes;
    }
    if (function == WriteRegister) {
        return WriteEchoBytes;
    }
    if (function == ReadRegisters && head.size() > ByteCountIndex) {
        const std::size_t length = RegisterFrameOverhead + head[ByteCountIndex];
        // A byte count of 251 gives the full 256; a larger one cannot belong to a frame, so the
        // length stays unknown and endsAtSilence returns true.
        if (length <= MaxFrameBytes) {
            return length;
        }
    }
    return std::nullopt;
}

bool endsAtSilence(std::span<const std::uint8_t> head) {
    if (head.size() < 2 || frameLength(head)) {
        return false;
    }
    // A read head without its byte count has no length yet, but the next byte may give it.
    const bool byteCountToCome = head[1] == ReadRegisters && head.size() <= ByteCountIndex;
    return !byteCountToCome;
}

bool crcValid(std::span<const std::uint8_t> frame) {
    // Guards the subtraction below: size() - 2 would wrap round for fewer than 2 bytes.
    if (frame.size() < MinFrameBytes) {
        return false;
    }
    const std::size_t covered = frame.size() - 2;
    const auto sent = static_cast<std::uint16_t>(frame[covered] | frame[covered + 1] << 8);
    return crc16Modbus(frame.first(covered)) == sent;
}

bool isRegisterFrame(std::span<const std::uint8_t> frame) {
    return frame.size() > ByteCountIndex && frame[1] == ReadRegisters &&
           frame.size() == RegisterFrameOverhead + frame[ByteCountIndex] && crcValid(frame);
}

LineDuration characterTime(int baud) {
    return timeOfBits(BitsPerCharacter, baud);
}

LineDuration frameSilence(int baud) {
    if (baud > FixedSilenceAbove) {
        return std::chrono::duration_cast<LineDuration>(FixedSilence);
    }
    return timeOfBits(SilenceBits, baud);
}

LineDuration wireTime(std::size_t bytes, int baud) {
    return timeOfBits(static_cast<long long>(bytes) * BitsPerCharacter, baud);
}

} // namespace kv7000
