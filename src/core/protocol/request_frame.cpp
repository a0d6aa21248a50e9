/*
 * Builds the 8-byte requests sent to the sensors. Each builder fills bytes 0 to 5, and closeFrame
 * must follow as the last step, since a byte changed after it no longer matches the CRC.
 */
#include "protocol/request_frame.h"

#include "protocol/crc16.h"

namespace kv7000 {

RequestFrame registerReadRequest(std::uint8_t station, std::uint8_t function, std::uint8_t start,
                                 std::uint8_t count) {
    return RequestFrame{station, function, 0x00, start, 0x00, count};
}

RequestFrame parameterWriteRequest(int settingIndex, std::uint16_t value) {
    // Setting index 2 with value 1000 gives FA 06 0A 03 03 E8: high-order byte 1000 / 256 = 3,
    // low-order byte 232.
    return RequestFrame{AnySensorStation,
                        WriteSingleRegister,
                        SettingsRegisterHigh,
                        static_cast<std::uint8_t>(settingIndex + 1),
                        static_cast<std::uint8_t>(value / 256),
                        static_cast<std::uint8_t>(value % 256)};
}

RequestFrame addressChangeRequest(std::uint8_t presentAddress, std::uint8_t newAddress) {
    return RequestFrame{presentAddress, WriteSingleRegister, AddressRegisterHigh, 0x00,
                        0x00,           newAddress};
}

RequestFrame addressReadRequest() {
    return RequestFrame{AnySensorStation, ReadHoldingRegisters, 0x00, 0x00, 0x00, 0x01};
}

std::uint16_t closeFrame(RequestFrame& frame) {
    // Bytes 6 and 7 are not covered, so closing an unchanged frame again gives the same CRC.
    const std::uint16_t crc = Crc16(frame, frame_index::LastCovered);
    frame[frame_index::CrcLow] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[frame_index::CrcHigh] = static_cast<std::uint8_t>(crc >> 8);
    return crc;
}

} // namespace kv7000
