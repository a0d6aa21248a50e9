// The DTU splitter under any bytes from the network, cut into pieces anywhere, under a rule the
// first bytes choose: it never gives more than it got, a registered identity is one a port entry
// can name (and on the allow-list when there is one), and a refused connection passes nothing.

#include "fuzz_tool.h"
#include "transport/dtu_splitter.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace kv7000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::size_t chunk = std::size_t{data[0]} + 1;
    DtuRules rules;
    const std::uint8_t choice = data[1];
    rules.registration.kind = static_cast<RegistrationKind>(choice % 3);
    rules.registration.count = rules.registration.kind == RegistrationKind::FirstPacket
                                   ? 0
                                   : std::size_t{data[2]} % MaxRegistrationBytes + 1;
    rules.repeatedRegistration = (choice & 0x04) != 0;
    if ((choice & 0x08) != 0) {
        rules.heartbeat = {'p', 'i', 'n', 'g'};
    } else if ((choice & 0x10) != 0) {
        rules.heartbeat = {0x01};
    }
    if ((choice & 0x20) != 0) {
        rules.prefix = "A";
    }
    if ((choice & 0x40) != 0) {
        rules.allowed = std::set<std::string>{"A1", "1", "41"};
    }
    const std::span<const std::uint8_t> stream(data + 3, size - 3);
    DtuSplitter splitter(rules);
    std::size_t given = 0;
    bool refused = false;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const auto piece = stream.subspan(at, std::min(chunk, stream.size() - at));
        const auto in = splitter.incoming(piece);
        REQUIRE(in.data.size() + in.heartbeats * rules.heartbeat.size() <= piece.size());
        REQUIRE(!refused || (in.data.empty() && in.heartbeats == 0));
        given += in.data.size();
        refused = splitter.stage() == DtuStage::Refused;
        REQUIRE(refused == (splitter.refusal() != DtuClosing::None));
    }
    REQUIRE(given <= stream.size());
    if (splitter.stage() == DtuStage::Registered) {
        REQUIRE(isValidIdentity(splitter.identity()));
        REQUIRE(!rules.allowed || rules.allowed->count(splitter.identity()) == 1);
    }
    return 0;
}
