/*
 * Plays the server's side to an Rfc2217Link and checks what the link sends and when it calls
 * itself ready. setLine on a new link sends the option greeting; the line settings follow once the
 * server agrees to COM port control, and readiness comes with the confirmation of baud rate, data
 * bits, parity and stop bits. A refused option or a different baud rate ends in Failed with a
 * message. Line data is checked separately for the doubling of FF.
 */
#include "tool_fixture.h"
#include "transport/rfc2217_link.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using testing::bytesOf;

// What a client asks on opening: binary both ways, no go-ahead both ways, COM port control.
const char* const Greeting = "FF FB 00 FF FD 00 FF FB 03 FF FD 03 FF FB 2C";
// 19200 baud, 8 data bits, no parity, 1 stop bit, then DTR and RTS raised.
const char* const Line19200 = "FF FA 2C 01 00 00 4B 00 FF F0 FF FA 2C 02 08 FF F0 "
                              "FF FA 2C 03 01 FF F0 FF FA 2C 04 01 FF F0 "
                              "FF FA 2C 05 08 FF F0 FF FA 2C 05 0B FF F0";
// The server's confirmation of each, as ser2net sends it.
const char* const Acks19200 = "FF FA 2C 65 00 00 4B 00 FF F0 FF FA 2C 66 08 FF F0 "
                              "FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0";
// FD is DO and FB is WILL. The closing FF FD 2C agrees to option 44, COM port control.
const char* const ServerTakesOptions = "FF FD 00 FF FB 00 FF FD 03 FF FB 03 FF FD 2C";

// Only the rate varies between tests, so their confirmations differ in those four bytes: 19200 is
// 00 00 4B 00 and 9600 is 00 00 25 80.
LineSettings at(int baud) {
    return LineSettings{baud, Parity::None, 8, 1};
}

TEST(Rfc2217Link, OpensAsksTheLineOnceTheServerTakesTheOptionAndIsReadyOnItsAcks) {
    Rfc2217Link link;
    EXPECT_EQ(link.setLine(at(19200)), bytesOf(Greeting));
    EXPECT_EQ(link.readiness(), LinkReadiness::Waiting);

    const auto taken = link.incoming(bytesOf(ServerTakesOptions));
    EXPECT_EQ(taken.answer, bytesOf(Line19200));
    EXPECT_EQ(link.readiness(), LinkReadiness::Waiting);

    const auto acks = bytesOf(Acks19200);
    // Every ack cut in two halves across chunks.
    for (std::size_t i = 0; i + 1 < acks.size(); ++i) {
        // One byte per call with the last held back: that F0 closes the fourth confirmation, and
        // until then the link must not be Ready.
        link.incoming(std::span(acks).subspan(i, 1));
        EXPECT_EQ(link.readiness(), LinkReadiness::Waiting);
    }
    link.incoming(std::span(acks).last(1));
    EXPECT_EQ(link.readiness(), LinkReadiness::Ready);
    EXPECT_EQ(link.counters(), LinkCounters{});
}

TEST(Rfc2217Link, ChangeOnAnOpenLinkSendsOnlyTheSettingsAndWaitsAgain) {
    Rfc2217Link link;
    link.setLine(at(19200));
    link.incoming(bytesOf(ServerTakesOptions));
    link.incoming(bytesOf(Acks19200));
    const auto change = link.setLine(at(9600));
    // These ten bytes are the whole baud rate command. A repeated greeting would put FF FB in
    // front.
    EXPECT_EQ(std::vector(change.begin(), change.begin() + 10),
              bytesOf("FF FA 2C 01 00 00 25 80 FF F0"));
    EXPECT_EQ(link.readiness(), LinkReadiness::Waiting);
    link.incoming(bytesOf("FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 66 08 FF F0 "
                          "FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0"));
    EXPECT_EQ(link.readiness(), LinkReadiness::Ready);
}

TEST(Rfc2217Link, TwoChangesBeforeTheFirstAckAreJudgedByTheLast) {
    Rfc2217Link link;
    link.setLine(at(19200));
    link.incoming(bytesOf(ServerTakesOptions));
    link.setLine(at(9600));
    // These confirm 19200 when 9600 is already wanted. They belong to the earlier request, so they
    // may neither fail the link nor make it ready.
    link.incoming(bytesOf(Acks19200));
    EXPECT_EQ(link.readiness(), LinkReadiness::Waiting);
    link.incoming(bytesOf("FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 66 08 FF F0 "
                          "FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0"));
    EXPECT_EQ(link.readiness(), LinkReadiness::Ready);
}

TEST(Rfc2217Link, ServerThatSetsAnotherBaudRateFailsTheLink) {
    Rfc2217Link link;
    link.setLine(at(19200));
    link.incoming(bytesOf(ServerTakesOptions));
    link.incoming(bytesOf("FF FA 2C 65 00 00 25 80 FF F0"));
    EXPECT_EQ(link.readiness(), LinkReadiness::Failed);
    // The message names the rate that was asked for, not the 9600 the server chose.
    EXPECT_EQ(link.failure(chineseWording()), "远端串口未接受波特率 19200");
}

TEST(Rfc2217Link, ServerWithoutComPortControlFailsTheLink) {
    Rfc2217Link link;
    link.setLine(at(9600));
    // FE is DONT, the server's refusal of option 44.
    link.incoming(bytesOf("FF FE 2C"));
    EXPECT_EQ(link.readiness(), LinkReadiness::Failed);
    EXPECT_EQ(link.failure(chineseWording()), "远端不支持串口控制 (RFC 2217)");
}

TEST(Rfc2217Link, IacInDataIsEscapedOutAndUnescapedIn) {
    Rfc2217Link link;
    // FF starts a Telnet command, so a data byte FF travels doubled. This holds even though
    // setLine was never called.
    EXPECT_EQ(link.outgoing(bytesOf("FA 06 0A 01 00 FF 9C 5F")),
              bytesOf("FA 06 0A 01 00 FF FF 9C 5F"));
    EXPECT_EQ(link.incoming(bytesOf("01 03 02 FF FF FF FF 00")).data, bytesOf("01 03 02 FF FF 00"));
}

TEST(Rfc2217Link, ModemStateAndUnknownAnswersNeitherFailNorBlock) {
    Rfc2217Link link;
    link.setLine(at(9600));
    link.incoming(bytesOf(ServerTakesOptions));
    // None of these confirms a line setting: 6B reports modem state and 69 answers control command
    // 05. The counter below rises by one over the three.
    link.incoming(bytesOf("FF FA 2C 6B 30 FF F0 FF FA 2C 69 08 FF F0 FF FA 2C 07 FF F0"));
    link.incoming(bytesOf("FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 66 08 FF F0 "
                          "FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0"));
    EXPECT_EQ(link.readiness(), LinkReadiness::Ready);
    EXPECT_EQ(link.counters().abandonedSubnegotiations, 1U);
}

TEST(ComPortCommand, EscapesIacInTheValue) {
    // The value is 255. Undoubled, its FF would pair with the one that starts FF F0, and the
    // server would miss the end of the command.
    const std::vector<std::uint8_t> value{0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(comPortCommand(com_port::SetBaudRate, value),
              bytesOf("FF FA 2C 01 00 00 00 FF FF FF F0"));
}

} // namespace
} // namespace kv7000
