#pragma once

#include <array>
#include <cstdint>

namespace kv7000 {

// A request on the wire:
//   0 station | 1 function | 2 register hi | 3 register lo | 4 count/value hi | 5 count/value lo
//   | 6 CRC low-order byte | 7 CRC high-order byte
inline constexpr std::size_t RequestFrameSize = 8;
using RequestFrame = std::array<std::uint8_t, RequestFrameSize>;

namespace frame_index {
inline constexpr std::size_t ValueLow = 5;
inline constexpr std::size_t CrcLow = 6;
inline constexpr std::size_t CrcHigh = 7;
inline constexpr std::int16_t LastCovered = 5; // the CRC covers bytes 0 to 5
} // namespace frame_index

// Every sensor answers this station address, whatever its own.
inline constexpr std::uint8_t AnySensorStation = 0xFA;
inline constexpr std::uint8_t ReadHoldingRegisters = 0x03;
inline constexpr std::uint8_t WriteSingleRegister = 0x06;
// The settings registers 0x0A01 to 0x0A06 and the address register 0x0B00.
inline constexpr std::uint8_t SettingsRegisterHigh = 0x0A;
inline constexpr std::uint8_t AddressRegisterHigh = 0x0B;

// The catalogue of requests: bytes 0 to 5 filled, the CRC bytes still zero.
RequestFrame registerReadRequest(std::uint8_t station, std::uint8_t function, std::uint8_t start,
                                 std::uint8_t count);
// `settingIndex` 0 to 5 writes register 0x0A01 to 0x0A06.
RequestFrame parameterWriteRequest(int settingIndex, std::uint16_t value);
RequestFrame addressChangeRequest(std::uint8_t presentAddress, std::uint8_t newAddress);
RequestFrame addressReadRequest();

// Computes the CRC over bytes 0 to 5 with Crc16, writes it into bytes 6 (low-order byte) and 7,
// and returns it.
std::uint16_t closeFrame(RequestFrame& frame);

} // namespace kv7000
