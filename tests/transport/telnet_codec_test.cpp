/*
 * Feeds Telnet streams to a TelnetDecoder and checks how it sorts them into line data, answers to
 * option requests and subnegotiations. The decoder keeps its place between calls, so a sequence
 * may be cut at any byte, and successive calls add to the same TelnetReceived. It also remembers
 * what was agreed or refused for an option, which keeps it from answering repeats. Its counters
 * show refusals and broken-off subnegotiations that leave no other trace.
 */
#include "tool_fixture.h"
#include "transport/telnet_codec.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using testing::bytesOf;

// The first list holds what this side may switch on when asked with DO, the second what it lets
// the server switch on with WILL. So FF FD 2C is answered WILL, while FF FB 01 is answered DONT.
TelnetDecoder clientDecoder() {
    return TelnetDecoder({telnet::Binary, telnet::ComPortOption}, {telnet::Binary});
}

TEST(TelnetEscape, DoublesEveryIacAndNothingElse) {
    // Three of the six bytes are FF, so nine come out; FE stays single.
    EXPECT_EQ(telnetEscape(bytesOf("01 FF 02 FF FF FE")), bytesOf("01 FF FF 02 FF FF FF FF FE"));
    EXPECT_EQ(telnetEscape(bytesOf("")), bytesOf(""));
}

struct StreamCase {
    const char* name;
    const char* received;
    // Both expectations are totals over the two chunks.
    const char* data;   // what the line carried
    const char* answer; // what goes back
};

// Each case is also fed split at every byte, so a sequence cut between two chunks is met.
const StreamCase streamCases[] = {
    {"PlainData", "01 03 0E 00", "01 03 0E 00", ""},
    {"EscapedIacIsData", "01 FF FF 02", "01 FF 02", ""},
    {"TwoEscapedIacs", "FF FF FF FF", "FF FF", ""},
    {"NopIgnored", "01 FF F1 02", "01 02", ""},
    {"AcceptsBinaryOffered", "FF FB 00 05", "05", "FF FD 00"},
    {"AcceptsComPortAsked", "FF FD 2C", "", "FF FB 2C"},
    {"RefusesEcho", "FF FB 01", "", "FF FE 01"},
    {"RefusesTerminalType", "FF FD 18", "", "FF FC 18"},
    {"RefusesOnlyOnce", "FF FD 18 FF FD 18 FF FD 18", "", "FF FC 18"},
    {"WontOfOffUnanswered", "FF FC 00 FF FE 2C", "", ""},
    {"SubnegotiationIsNotData", "01 FF FA 2C 65 00 00 25 80 FF F0 02", "01 02", ""},
    {"EscapedIacInsideSubnegotiation", "FF FA 2C 65 00 00 FF FF FF F0 07", "07", ""},
    {"DataAroundEverything", "AA FF FB 00 BB FF FA 2C 66 08 FF F0 CC", "AA BB CC", "FF FD 00"},
};

class TelnetStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(TelnetStream, SplitsDataAndAnswersWhereverTheChunksEnd) {
    const auto received = bytesOf(GetParam().received);
    for (std::size_t cut = 0; cut <= received.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A fresh decoder for each cut, because refusals are remembered: a second run of FF FD 18
        // through the same one would get no answer.
        TelnetDecoder decoder = clientDecoder();
        TelnetReceived out;
        decoder.receive(std::span(received).first(cut), out);
        decoder.receive(std::span(received).subspan(cut), out);
        EXPECT_EQ(out.data, bytesOf(GetParam().data));
        EXPECT_EQ(out.answer, bytesOf(GetParam().answer));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, TelnetStream, ::testing::ValuesIn(streamCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TelnetDecoder, KeepsSubnegotiationsWithTheirPayloadUnescaped) {
    TelnetDecoder decoder = clientDecoder();
    TelnetReceived out;
    // The first FF pair is one data byte, and only the FF F0 after it ends the block. The option
    // byte 2C is kept apart from the payload.
    decoder.receive(bytesOf("FF FA 2C 65 00 00 FF FF FF F0"), out);
    ASSERT_EQ(out.subnegotiations.size(), 1U);
    EXPECT_EQ(out.subnegotiations[0].option, 44);
    EXPECT_EQ(out.subnegotiations[0].payload, bytesOf("65 00 00 FF"));
}

TEST(TelnetDecoder, AskedOptionAgreedIsNotAnsweredAgain) {
    TelnetDecoder decoder = clientDecoder();
    EXPECT_EQ(decoder.askLocal(telnet::ComPortOption), bytesOf("FF FB 2C"));
    // The first request is still open, so asking again sends nothing.
    EXPECT_EQ(decoder.askLocal(telnet::ComPortOption), bytesOf(""));
    TelnetReceived out;
    // The first DO completes the request and the second merely repeats it. Answering either could
    // set two ends replying to each other without end. The change is listed once.
    decoder.receive(bytesOf("FF FD 2C FF FD 2C"), out);
    EXPECT_EQ(out.answer, bytesOf(""));
    EXPECT_TRUE(decoder.localEnabled(telnet::ComPortOption));
    EXPECT_EQ(out.changedOptions, std::vector<std::uint8_t>{telnet::ComPortOption});
}

TEST(TelnetDecoder, AskedOptionRefusedIsTold) {
    TelnetDecoder decoder = clientDecoder();
    decoder.askLocal(telnet::ComPortOption);
    TelnetReceived out;
    decoder.receive(bytesOf("FF FE 2C"), out);
    // localEnabled is also false while an answer is outstanding; localRefused is what tells a
    // refusal from waiting.
    EXPECT_TRUE(decoder.localRefused(telnet::ComPortOption));
    EXPECT_FALSE(decoder.localEnabled(telnet::ComPortOption));
    EXPECT_EQ(out.answer, bytesOf(""));
}

TEST(TelnetDecoder, SubnegotiationThatNeverEndsIsDroppedAndCountedInBoundedMemory) {
    TelnetDecoder decoder = clientDecoder();
    TelnetReceived out;
    decoder.receive(bytesOf("FF FA 2C"), out);
    const std::vector<std::uint8_t> junk(100000, 0x41);
    for (int i = 0; i < 10; ++i) {
        decoder.receive(junk, out);
    }
    EXPECT_TRUE(out.data.empty());
    EXPECT_TRUE(out.subnegotiations.empty());
    // A million bytes arrive in ten chunks, yet this is one abandoned subnegotiation. None of it
    // leaks into the data, because the decoder goes on looking for FF F0.
    EXPECT_EQ(decoder.counters().abandonedSubnegotiations, 1U);
    // Its end, when it comes at last, gives the line back.
    decoder.receive(bytesOf("FF F0 01 02"), out);
    EXPECT_EQ(out.data, bytesOf("01 02"));
}

TEST(TelnetDecoder, CommandInsideSubnegotiationBreaksItOff) {
    TelnetDecoder decoder = clientDecoder();
    TelnetReceived out;
    // FF FB is neither a doubled FF nor the end mark, so it breaks the block off. The command is
    // then obeyed as usual, and 09 is line data again.
    decoder.receive(bytesOf("FF FA 2C 65 00 FF FB 00 09"), out);
    EXPECT_TRUE(out.subnegotiations.empty());
    EXPECT_EQ(out.answer, bytesOf("FF FD 00"));
    EXPECT_EQ(out.data, bytesOf("09"));
    EXPECT_EQ(decoder.counters().abandonedSubnegotiations, 1U);
}

TEST(TelnetDecoder, GarbageOfEveryOptionAnswersAtMostOncePerOption) {
    TelnetDecoder decoder = clientDecoder();
    TelnetReceived out;
    std::vector<std::uint8_t> garbage;
    for (int round = 0; round < 20; ++round) {
        for (int option = 0; option < 256; ++option) {
            // WILL and DO are the verbs that call for an answer; refusals of options that are
            // already off get none, as the table above shows.
            for (const std::uint8_t verb : {telnet::Will, telnet::Do}) {
                garbage.insert(garbage.end(),
                               {telnet::Iac, verb, static_cast<std::uint8_t>(option)});
            }
        }
    }
    decoder.receive(garbage, out);
    // Two verbs, 256 options and 3 bytes an answer make at most 1536 bytes, however many rounds
    // are sent.
    EXPECT_LE(out.answer.size(), 2U * 256U * 3U);
    // The 20 rounds hold 10240 requests, and only three of the 512 different ones are acceptable.
    // A count above 9000 therefore means that repeated refusals are counted although they are not
    // answered.
    EXPECT_GT(decoder.counters().refusedOptions, 9000U);
    EXPECT_TRUE(out.data.empty());
}

} // namespace
} // namespace kv7000
