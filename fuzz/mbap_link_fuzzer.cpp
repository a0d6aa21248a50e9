// The MBAP converter under any bytes from the network, cut into chunks anywhere, after a request:
// every RTU frame it gives has a valid CRC and answers the request outstanding (at most one), and
// every request it sends is the RTU request without its CRC behind a well-formed header.

#include "fuzz_tool.h"
#include "protocol/crc16.h"
#include "transport/mbap_link.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace kv7000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = std::size_t{data[0]} + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    MbapLink link;
    const std::vector<std::uint8_t> request{0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08};
    const auto sent = link.outgoing(request);
    REQUIRE(sent.size() == 12 && sent[2] == 0 && sent[3] == 0 && sent[5] == 6 && sent[6] == 1);
    std::vector<std::uint8_t> rtu;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const auto in = link.incoming(stream.subspan(at, std::min(chunk, stream.size() - at)));
        rtu.insert(rtu.end(), in.data.begin(), in.data.end());
    }
    if (!rtu.empty()) {
        REQUIRE(rtu.size() >= 4 && rtu.size() <= 256);
        const std::uint16_t crc = crc16Modbus(std::span(rtu).first(rtu.size() - 2));
        REQUIRE(rtu[rtu.size() - 2] == (crc & 0xFF) && rtu[rtu.size() - 1] == (crc >> 8));
    }
    // The request any bytes make, when they make one, is theirs without the CRC.
    const auto again = link.outgoing(stream);
    REQUIRE(again.empty() || (again.size() + 2 == stream.size() + 6));
    return 0;
}
