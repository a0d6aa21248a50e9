/*
 * Feeds chosen bytes to a DtuSplitter, which takes a registration off the front of a connection
 * and hands on what follows as line data, and checks its stage, identity, refusal, data and
 * heartbeat count. The first table tries one opening packet against one rule. The second sends
 * pieces after a fixed registration, so it depends on that registration having been accepted. A
 * splitter remembers its connection's state, which is why each case builds its own from a
 * DtuRules. The last tests turn rules, heartbeats, allow-lists and dtu: entries from text into
 * values and, for some, back.
 */
#include "tool_fixture.h"
#include "transport/dtu_entry.h"
#include "transport/dtu_splitter.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using testing::bytesOf;

std::vector<std::uint8_t> text(std::string_view s) {
    // The braces pick the iterator-range constructor, since string_view iterators do not convert
    // to a byte. No terminating zero is copied, so counts such as bytes:15 match the visible text.
    return {s.begin(), s.end()};
}

// Lays the parts end to end to form one chunk, as a stream delivers messages that were sent close
// together.
std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A Modbus RTU reply of 19 bytes: station 01, function 03, 0E for 14 data bytes (7 registers), the
// data and a two-byte CRC. The bytes of "ping" do not occur in it, so heartbeats counted around it
// come from the pieces alone.
const char* const Reply = "01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91";

// One row is one connection: rule and prefix make the rules, first arrives in a single chunk, and
// the remaining fields are what must be seen afterwards.
struct Registration {
    const char* name;
    const char* rule;
    // Matched in the form the identity takes, so a hex rule has it in hex digits. It is part of
    // the counted bytes: hex:3 over AA 12 34 with prefix AA leaves 1234.
    const char* prefix;
    std::vector<std::uint8_t> first; // the first packet
    DtuStage stage;
    const char* identity; // as read, also when refused by the allow-list
    // None in exactly the rows that end Registered.
    DtuClosing refusal;
    std::vector<std::uint8_t> after; // line bytes that came with it
};

// The length limit is 64 characters without the line end: 64 letters plus CR LF are 66 bytes and
// register, 65 letters are TooLong. A line end is dropped only at the tail, so "DTU\r7" is
// NotText. An identity left blank, or empty once its prefix is gone, is refused as NotText as
// well.
const Registration registrations[] = {
    {"FirstPacketAsText",
     "first",
     "",
     text("860123456789012"),
     DtuStage::Registered,
     "860123456789012",
     DtuClosing::None,
     {}},
    {"TrailingCrLfDropped",
     "first",
     "",
     text("DTU-7\r\n"),
     DtuStage::Registered,
     "DTU-7",
     DtuClosing::None,
     {}},
    {"TrailingLfDropped",
     "first",
     "",
     text("DTU-7\n"),
     DtuStage::Registered,
     "DTU-7",
     DtuClosing::None,
     {}},
    {"InnerCrIsNotText",
     "first",
     "",
     text("DTU\r7"),
     DtuStage::Refused,
     "",
     DtuClosing::NotText,
     {}},
    {"BinaryJunk",
     "first",
     "",
     bytesOf("00 FF 10 80"),
     DtuStage::Refused,
     "",
     DtuClosing::NotText,
     {}},
    {"LongestFirstPacket",
     "first",
     "",
     text(std::string(64, 'A') + "\r\n"),
     DtuStage::Registered,
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
     DtuClosing::None,
     {}},
    {"FirstPacketTooLong",
     "first",
     "",
     text(std::string(65, 'A')),
     DtuStage::Refused,
     "",
     DtuClosing::TooLong,
     {}},
    {"FloodAsFirstPacket",
     "first",
     "",
     std::vector<std::uint8_t>(100000, 'A'),
     DtuStage::Refused,
     "",
     DtuClosing::TooLong,
     {}},
    {"BlankOnlyIsNoIdentity",
     "first",
     "",
     text(" \r\n"),
     DtuStage::Refused,
     "",
     DtuClosing::NotText,
     {}},
    {"PrefixStripped",
     "first",
     "REG:",
     text("REG:4711\r\n"),
     DtuStage::Registered,
     "4711",
     DtuClosing::None,
     {}},
    {"PrefixMissing",
     "first",
     "REG:",
     text("4711"),
     DtuStage::Refused,
     "",
     DtuClosing::MissingPrefix,
     {}},
    {"PrefixOnly", "first", "REG:", text("REG:"), DtuStage::Refused, "", DtuClosing::NotText, {}},
    {"BytesTakesNAndLeavesTheRest", "bytes:4", "", joined({text("AB12"), bytesOf(Reply)}),
     DtuStage::Registered, "AB12", DtuClosing::None, bytesOf(Reply)},
    {"BytesOfBinary",
     "bytes:2",
     "",
     bytesOf("41 00"),
     DtuStage::Refused,
     "",
     DtuClosing::NotText,
     {}},
    {"HexOfBinary", "hex:4", "", bytesOf("00 12 AB FF 01"), DtuStage::Registered, "0012ABFF",
     DtuClosing::None, bytesOf("01")},
    {"HexWithPrefix",
     "hex:3",
     "AA",
     bytesOf("AA 12 34"),
     DtuStage::Registered,
     "1234",
     DtuClosing::None,
     {}},
};

// The plain TESTs below that share this name do not use this class. The parameterised cases run
// under the name Rules/DtuRegistration, which keeps the two suites apart.
class DtuRegistration : public ::testing::TestWithParam<Registration> {};

TEST_P(DtuRegistration, ReadsTheIdentityByTheRule) {
    const Registration& c = GetParam();
    DtuRules rules;
    // Dereferenced without a check, so a row may only hold a rule that parseRegistrationRule
    // accepts.
    rules.registration = *parseRegistrationRule(c.rule);
    rules.prefix = c.prefix;
    DtuSplitter splitter(rules);
    // Under "first" this one chunk is the whole packet. Under bytes:4 the bytes after the fourth
    // must come back from this same call, not wait for the next one.
    const auto in = splitter.incoming(c.first);
    EXPECT_EQ(splitter.stage(), c.stage);
    EXPECT_EQ(splitter.identity(), c.identity);
    EXPECT_EQ(splitter.refusal(), c.refusal);
    EXPECT_EQ(in.registered, c.stage == DtuStage::Registered);
    EXPECT_EQ(in.data, c.after);
    // Compares two truth values: None must have an empty text, and a reason for refusal must have
    // some words.
    EXPECT_EQ(std::string(dtuClosingText(c.refusal)).empty(), c.refusal == DtuClosing::None);
}

// gtest takes only letters, digits and underscores in a test name and wants it unique, which binds
// the name column of the table.
INSTANTIATE_TEST_SUITE_P(Rules, DtuRegistration, ::testing::ValuesIn(registrations),
                         [](const auto& test) { return std::string(test.param.name); });

// The stream is 15 + 19 = 34 bytes. With the cut at 20, the first call registers and returns 5
// bytes of the reply, and the second returns the other 14. With the cut at 14, the first call must
// hold the partial identity and report nothing.
TEST(DtuRegistration, CountedRegistrationMayComeInPiecesAndNothingPassesBeforeIt) {
    DtuRules rules;
    rules.registration = {RegistrationKind::Bytes, 15};
    const auto all = joined({text("860123456789012"), bytesOf(Reply)});
    // Both ends are included: cut 0 makes the first chunk empty and cut 34 the second, so an empty
    // chunk must neither register nor disturb anything.
    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
        SCOPED_TRACE(cut);
        DtuSplitter splitter(rules);
        auto first = splitter.incoming(std::span(all).first(cut));
        // Registration happens on the fifteenth byte itself; no further byte is needed to complete
        // it.
        EXPECT_EQ(first.registered, cut >= 15);
        const auto second = splitter.incoming(std::span(all).subspan(cut));
        first.data.insert(first.data.end(), second.data.begin(), second.data.end());
        EXPECT_EQ(splitter.identity(), "860123456789012");
        EXPECT_EQ(first.data, bytesOf(Reply));
    }
}

// The list is compared with the identity after its line end is dropped, so "B2\r\n" matches B2. A
// refused splitter stays refused, and later bytes are swallowed.
TEST(DtuRegistration, AllowListAcceptsOnlyItsIdentities) {
    DtuRules rules;
    rules.allowed = std::set<std::string>{"A1", "B2"};
    DtuSplitter allowed(rules);
    allowed.incoming(text("B2\r\n"));
    EXPECT_EQ(allowed.stage(), DtuStage::Registered);
    DtuSplitter refused(rules);
    refused.incoming(text("C3"));
    EXPECT_EQ(refused.stage(), DtuStage::Refused);
    EXPECT_EQ(refused.refusal(), DtuClosing::NotAllowed);
    EXPECT_EQ(refused.identity(), "C3");
    // Nothing passes a refused connection any more.
    EXPECT_TRUE(refused.incoming(bytesOf(Reply)).data.empty());
}

// One piece is one call to incoming, and its borders matter, because heartbeats are recognised at
// the edges of a piece. The expected line and count are totals over the pieces.
struct Traffic {
    const char* name;
    std::vector<std::vector<std::uint8_t>> pieces; // after the registration "ID1\r\n"
    std::vector<std::uint8_t> line;
    std::size_t heartbeats;
};

// Must stay above the table, which copies it: globals in one file that need run-time construction
// are built in order of definition.
const auto Ping = text("ping");

// "pin" and then "g" are each too little for a heartbeat, so both pass and the line reads "ping"
// with a count of 0. In the last row the repeated ID1 is taken off first; what remains of the
// second packet is then a whole heartbeat and counts 1.
const Traffic traffic[] = {
    {"HeartbeatAlone", {Ping}, {}, 1},
    {"HeartbeatsBetweenRequestAndReply", {Ping, bytesOf(Reply), Ping}, bytesOf(Reply), 2},
    {"HeartbeatJoinedBeforeReply", {joined({Ping, Ping, bytesOf(Reply)})}, bytesOf(Reply), 2},
    {"HeartbeatJoinedAfterReply", {joined({bytesOf(Reply), Ping})}, bytesOf(Reply), 1},
    {"HeartbeatInsideAPieceIsTheLines",
     {joined({text("ab"), Ping, text("cd")})},
     text("abpingcd"),
     0},
    {"PartOfAHeartbeatIsTheLines", {text("pin"), text("g")}, text("ping"), 0},
    {"RepeatedRegistrationTakenOffEachPacket",
     {joined({text("ID1\r\n"), bytesOf(Reply)}), joined({text("ID1\r\n"), Ping})},
     bytesOf(Reply),
     1},
};

class DtuTraffic : public ::testing::TestWithParam<Traffic> {};

TEST_P(DtuTraffic, HeartbeatsAreTakenOutAndCounted) {
    DtuRules rules;
    rules.heartbeat = Ping;
    rules.repeatedRegistration = true;
    DtuSplitter splitter(rules);
    // An ASSERT, because without a registration the pieces would themselves be read as one and the
    // later checks would mean nothing.
    ASSERT_TRUE(splitter.incoming(text("ID1\r\n")).registered);
    std::vector<std::uint8_t> line;
    std::size_t heartbeats = 0;
    for (const auto& piece : GetParam().pieces) {
        const auto in = splitter.incoming(piece);
        // A repeated registration is removed quietly; it does not report a second registering.
        EXPECT_FALSE(in.registered);
        line.insert(line.end(), in.data.begin(), in.data.end());
        heartbeats += in.heartbeats;
    }
    EXPECT_EQ(line, GetParam().line);
    EXPECT_EQ(heartbeats, GetParam().heartbeats);
}

INSTANTIATE_TEST_SUITE_P(Pieces, DtuTraffic, ::testing::ValuesIn(traffic),
                         [](const auto& test) { return std::string(test.param.name); });

// The counterpart to the table: with neither rule set, a repeated ID1 and a "ping" both stay in
// the data.
TEST(DtuTraffic, WithoutRulesEveryByteIsTheLines) {
    const DtuRules rules;
    DtuSplitter splitter(rules);
    splitter.incoming(text("ID1"));
    EXPECT_EQ(splitter.incoming(text("ID1ping")).data, text("ID1ping"));
}

TEST(DtuRules, ParsesRegistrationRulesAndHeartbeats) {
    // "first" is also what a default-constructed rule means.
    EXPECT_EQ(parseRegistrationRule("first"), RegistrationRule{});
    EXPECT_EQ(parseRegistrationRule("bytes:15"), (RegistrationRule{RegistrationKind::Bytes, 15}));
    EXPECT_EQ(parseRegistrationRule("hex:64"), (RegistrationRule{RegistrationKind::Hex, 64}));
    // bytes:0 and bytes:65 are refused while hex:64 above passes. The keyword must be in small
    // letters, and nothing may follow the digits, not even a blank.
    for (const char* bad :
         {"", "bytes:", "bytes:0", "bytes:65", "hex:x", "hex:-1", "First", "bytes:1 "}) {
        EXPECT_FALSE(parseRegistrationRule(bad)) << bad;
    }
    for (const char* rule : {"first", "bytes:3", "hex:20"}) {
        EXPECT_EQ(registrationRuleText(*parseRegistrationRule(rule)), rule);
    }
    EXPECT_EQ(parseHeartbeat("ping"), text("ping"));
    // Hex digits are taken in either case and a blank may stand between two bytes, but not inside
    // one: "hex:F E" is refused below.
    EXPECT_EQ(parseHeartbeat("hex:FE 01ab"), bytesOf("FE 01 AB"));
    for (const char* bad : {"", "hex:", "hex:F", "hex:GG", "hex:F E"}) {
        EXPECT_FALSE(parseHeartbeat(bad)) << bad;
    }
    EXPECT_FALSE(parseHeartbeat(std::string(65, 'x')));
    EXPECT_EQ(heartbeatText(text("ping")), "ping");
    EXPECT_EQ(heartbeatText(bytesOf("FE 01")), "hex:FE01");
    // Text that begins with "hex:" has to be written as hex itself. Written plainly it would be
    // read back as a hex heartbeat without bytes, which the parser refuses.
    EXPECT_EQ(heartbeatText(text("hex:")), "hex:6865783A");
}

TEST(DtuRules, AllowListSkipsCommentsAndBlanksAndNamesTheFirstBadLine) {
    // Starts at a value no check expects, so the 0 below shows that the parser wrote it.
    std::size_t bad = 99;
    EXPECT_EQ(parseAllowList("# field A\n  A1 \r\n\nB2\n", &bad),
              (std::set<std::string>{"A1", "B2"}));
    EXPECT_EQ(bad, 0U);
    EXPECT_EQ(parseAllowList("A1\nok\n\x01x\n" + std::string(200, 'z'), &bad),
              (std::set<std::string>{"A1", "ok"}));
    EXPECT_EQ(bad, 3U);
}

// The scheme is matched in either case and the identity is kept as written, inner blank included.
// isDtuEntry looks at the scheme alone, so "dtu:" is such an entry although it yields no identity.
TEST(DtuEntry, NamesAnIdentity) {
    EXPECT_EQ(dtuEntryIdentity("dtu:860123456789012"), "860123456789012");
    EXPECT_EQ(dtuEntryIdentity("DTU:A b"), "A b");
    EXPECT_FALSE(dtuEntryIdentity("dtu:"));
    EXPECT_FALSE(dtuEntryIdentity("dtu: x"));
    EXPECT_FALSE(dtuEntryIdentity("tcp://h:1"));
    EXPECT_TRUE(isDtuEntry("dtu:"));
    EXPECT_FALSE(isDtuEntry("/dev/ttyUSB0"));
    EXPECT_EQ(dtuEntryText("A1"), "dtu:A1");
}

} // namespace
} // namespace kv7000
