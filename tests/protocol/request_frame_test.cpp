/*
 * Builds requests through the catalogue's functions, closes each with its CRC and compares the
 * whole frame with known wire text. closeFrame both writes the CRC into the frame and returns it
 * for ToolState, so the last two checks hold one copy against the other.
 */
#include "form/tool_state.h"
#include "protocol/hex_text.h"
#include "protocol/request_frame.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

struct CatalogueCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    RequestFrame (*build)();
    const char* wire;
};

const CatalogueCase catalogue[] = {
    {"ReadAtStartUp", [] { return registerReadRequest(1, 3, 0, 7); }, "01 03 00 00 00 07 04 08 "},
    {"ReadStation2Count8", [] { return registerReadRequest(2, 3, 0, 8); },
     "02 03 00 00 00 08 44 3F "},
    {"ReadOneRegister", [] { return registerReadRequest(1, 3, 0, 1); }, "01 03 00 00 00 01 84 0A "},
    {"AddressRead", addressReadRequest, "FA 03 00 00 00 01 91 81 "},
    {"AddressChange1To2", [] { return addressChangeRequest(1, 2); }, "01 06 0B 00 00 02 0A 2F "},
    {"SleepTimeWrite10", [] { return parameterWriteRequest(2, 10); }, "FA 06 0A 03 00 0A EF 9E "},
    {"RangeCoefficient1", [] { return parameterWriteRequest(0, 10000); },
     "FA 06 0A 01 27 10 D4 65 "},
};

class RequestCatalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(RequestCatalogue, BuildsTheFrameWithItsCrc) {
    ToolState state;
    RequestFrame frame = GetParam().build();
    state.keepCrc(closeFrame(frame));
    EXPECT_EQ(frameText(frame), GetParam().wire);
    // HiByte keeps the CRC's low-order byte, the one sent first: for a frame ending in 04 08 it is
    // 04.
    EXPECT_EQ(frame[frame_index::CrcLow], state.HiByte);
    EXPECT_EQ(frame[frame_index::CrcHigh], state.LoByte);
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestCatalogue, ::testing::ValuesIn(catalogue),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv7000
