#include "transport/network_entry.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

struct GoodEntry {
    const char* name;
    const char* text;
    NetworkEntry entry;
    const char* written; // as networkEntryText writes it back
};

// An IPv6 host is stored without its brackets and the writer puts them back, since otherwise its
// colons would run into the one before the port.
const GoodEntry goodEntries[] = {
    {"RawIpv4",
     "tcp://192.0.2.10:4001",
     {Transport::Tcp, "192.0.2.10", 4001},
     "tcp://192.0.2.10:4001"},
    {"Rfc2217Name",
     "rfc2217://serial-server.local:2217",
     {Transport::Rfc2217, "serial-server.local", 2217},
     "rfc2217://serial-server.local:2217"},
    {"ModbusTcpGateway",
     "modbus-tcp://gw:502",
     {Transport::ModbusTcp, "gw", 502},
     "modbus-tcp://gw:502"},
    {"SchemeInCapitals", "TCP://host:1", {Transport::Tcp, "host", 1}, "tcp://host:1"},
    {"Ipv6Loopback", "tcp://[::1]:4001", {Transport::Tcp, "::1", 4001}, "tcp://[::1]:4001"},
    {"Ipv6Full",
     "rfc2217://[2001:db8::20]:65535",
     {Transport::Rfc2217, "2001:db8::20", 65535},
     "rfc2217://[2001:db8::20]:65535"},
    {"Ipv4MappedIpv6",
     "tcp://[::ffff:192.0.2.1]:7",
     {Transport::Tcp, "::ffff:192.0.2.1", 7},
     "tcp://[::ffff:192.0.2.1]:7"},
    {"LeadingZerosInPort", "tcp://h:00502", {Transport::Tcp, "h", 502}, "tcp://h:502"},
};

class NetworkEntryGood : public ::testing::TestWithParam<GoodEntry> {};

TEST_P(NetworkEntryGood, ParsesAndWritesBack) {
    const auto parsed = parseNetworkEntry(GetParam().text);
    // Stops the case here on failure, because the next checks dereference the entry.
    ASSERT_TRUE(parsed.entry) << static_cast<int>(parsed.problem);
    EXPECT_EQ(*parsed.entry, GetParam().entry);
    EXPECT_EQ(networkEntryText(*parsed.entry), GetParam().written);
    EXPECT_TRUE(isNetworkEntry(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Entries, NetworkEntryGood, ::testing::ValuesIn(goodEntries),
                         [](const auto& row) { return std::string(row.param.name); });

struct BadEntry {
    const char* name;
    const char* text;
    EntryProblem problem;
};

// Where two problems could fit, the row fixes which one wins. Empty brackets are an EmptyHost, not
// BadBrackets. A port of digits only is PortOutOfRange even when far too large for a 64-bit
// integer, while "-1" is BadPort because of its sign. An unbracketed IPv6 address is BadBrackets,
// as nothing shows which colon starts the port.
const BadEntry badEntries[] = {
    {"UnknownScheme", "udp://host:4001", EntryProblem::UnknownScheme},
    {"DtuNotYet", "dtu:IMEI860000000000001", EntryProblem::UnknownScheme},
    {"NoSlashes", "tcp:host:4001", EntryProblem::NoSlashes},
    {"EmptyHost", "tcp://:4001", EntryProblem::EmptyHost},
    {"NothingAtAll", "tcp://", EntryProblem::EmptyHost},
    {"EmptyBrackets", "tcp://[]:4001", EntryProblem::EmptyHost},
    {"UnclosedBracket", "tcp://[::1:4001", EntryProblem::BadBrackets},
    {"Ipv6WithoutBrackets", "tcp://2001:db8::1:4001", EntryProblem::BadBrackets},
    {"NameInBrackets", "tcp://[host]:4001", EntryProblem::BadBrackets},
    {"MissingPort", "tcp://host", EntryProblem::MissingPort},
    {"EmptyPort", "tcp://host:", EntryProblem::MissingPort},
    {"Ipv6MissingPort", "tcp://[::1]", EntryProblem::MissingPort},
    {"PortNotNumber", "tcp://host:http", EntryProblem::BadPort},
    {"NegativePort", "tcp://host:-1", EntryProblem::BadPort},
    {"PathAfterPort", "tcp://host:4001/x", EntryProblem::BadPort},
    {"PortZero", "tcp://host:0", EntryProblem::PortOutOfRange},
    {"PortTooLarge", "tcp://host:65536", EntryProblem::PortOutOfRange},
    {"PortHuge", "tcp://host:99999999999999999999999", EntryProblem::PortOutOfRange},
    {"UserInHost", "tcp://user@host:1", EntryProblem::BadHost},
    {"BlankInHost", "tcp://ho st:1", EntryProblem::BadHost},
};

class NetworkEntryBad : public ::testing::TestWithParam<BadEntry> {};

TEST_P(NetworkEntryBad, NamesTheProblem) {
    const auto parsed = parseNetworkEntry(GetParam().text);
    EXPECT_FALSE(parsed.entry);
    EXPECT_EQ(parsed.problem, GetParam().problem);
    EXPECT_NE(std::string(entryProblemText(parsed.problem)), "");
}

// The prefix Entries is used twice; the fixture names keep the full test names distinct.
INSTANTIATE_TEST_SUITE_P(Entries, NetworkEntryBad, ::testing::ValuesIn(badEntries),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(NetworkEntry, DevicesAreNotNetworkEntries) {
    // Several of these hold a colon or a slash, so neither alone may make a name a network entry.
    // The empty name is none either.
    for (const char* device : {"/dev/ttyUSB0", "COM3", "\\\\.\\COM10", "C:\\ports\\x", "ttyS0",
                               "/dev/serial/by-id/usb-FTDI:1", ""}) {
        SCOPED_TRACE(device);
        EXPECT_FALSE(isNetworkEntry(device));
    }
}

} // namespace
} // namespace kv7000
