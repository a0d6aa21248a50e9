/*
 * Brings the tool to a started state with empty logs, so tests see only their own actions, and
 * builds expected messages and byte arrays.
 */
#include "tool_fixture.h"

#include "handlers/startup.h"

#include <sstream>

namespace kv7000::testing {

void StartedToolFixture::SetUp() {
    Form_Load(tool);
    ASSERT_TRUE(port.PortOpen());
    port.operations.clear();
    messages.shown.clear();
}

Message plainMessage(const std::string& text) {
    return Message{text, MessageIcon::None, std::string(ApplicationTitle)};
}

std::vector<std::uint8_t> bytesOf(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    std::string pair;
    // Groups are split at whitespace: "01 0A" gives two bytes, and text that is not hex throws.
    while (in >> pair) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

} // namespace kv7000::testing
