/*
 * Passes Modbus requests through MbapLink::outgoing and replies through incoming, and checks the
 * conversion: outgoing swaps the CRC for an MBAP header, incoming swaps the header for a computed
 * CRC. The link numbers its requests and accepts only a reply with the number of the latest one,
 * so outgoing must come first wherever data is expected. Counters tell what was dropped and why.
 */
#include "tool_fixture.h"
#include "transport/mbap_link.h"

#include <gtest/gtest.h>

namespace kv7000 {
namespace {

using testing::bytesOf;

// A read of 7 registers from station 1 and the reply of a libmodbus slave, both as RTU (CRCs
// from the protocol suite's known answers) and as MBAP (as libmodbus's TCP client sends them).
const char* const ReadRtu = "01 03 00 00 00 07 04 08";
// Transaction 1, protocol 0, length 6, unit 1. The length counts the unit byte and the 5 bytes
// after it.
const char* const ReadMbap = "00 01 00 00 00 06 01 03 00 00 00 07";
// Length 0x11 is 17: unit, function, byte count and 14 data bytes.
const char* const ReplyMbap =
    "00 01 00 00 00 11 01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00";
const char* const ReplyRtu = "01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91";

TEST(MbapLink, RequestBecomesMbapWithTheStationAsUnitAndNoCrc) {
    MbapLink link;
    EXPECT_EQ(link.outgoing(bytesOf(ReadRtu)), bytesOf(ReadMbap));
    // The number moves on to 2 although request 1 was never answered.
    EXPECT_EQ(link.outgoing(bytesOf("FA 03 00 00 00 01 91 81")),
              bytesOf("00 02 00 00 00 06 FA 03 00 00 00 01"));
}

TEST(MbapLink, ReplyBecomesRtuWithItsCrcWhereverTheChunksEnd) {
    const auto reply = bytesOf(ReplyMbap);
    for (std::size_t cut = 0; cut <= reply.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A new link each time, because the reply carries number 1 and can be used only once.
        MbapLink link;
        link.outgoing(bytesOf(ReadRtu));
        auto rtu = link.incoming(std::span(reply).first(cut)).data;
        const auto rest = link.incoming(std::span(reply).subspan(cut)).data;
        rtu.insert(rtu.end(), rest.begin(), rest.end());
        EXPECT_EQ(rtu, bytesOf(ReplyRtu));
    }
}

TEST(MbapLink, ReplyOfAnotherTransactionIsDroppedAndCounted) {
    MbapLink link;
    link.outgoing(bytesOf(ReadRtu));
    link.outgoing(bytesOf(ReadRtu)); // transaction 2: the late reply to 1 is not its reply
    EXPECT_TRUE(link.incoming(bytesOf(ReplyMbap)).data.empty());
    EXPECT_EQ(link.counters().mismatchedReplies, 1U);
    auto second = bytesOf(ReplyMbap);
    // Byte 1 is the low half of the transaction number. The dropped late reply must have left
    // request 2 open.
    second[1] = 0x02;
    EXPECT_EQ(link.incoming(second).data, bytesOf(ReplyRtu));
    // A repeated reply answers nothing any more.
    EXPECT_TRUE(link.incoming(second).data.empty());
    EXPECT_EQ(link.counters().mismatchedReplies, 2U);
}

// Function 83 is 03 with its top bit set; the code 02 passes unchanged and only the CRC is new.
TEST(MbapLink, ExceptionReplyKeepsItsCode) {
    MbapLink link;
    link.outgoing(bytesOf(ReadRtu));
    EXPECT_EQ(link.incoming(bytesOf("00 01 00 00 00 03 01 83 02")).data, bytesOf("01 83 02 C0 F1"));
}

TEST(MbapLink, RequestThatIsNoWholeFrameIsNotSent) {
    MbapLink link;
    // Nothing at all, a frame cut short, and a whole frame whose last CRC byte is 09 instead of
    // 08.
    for (const char* bad : {"", "01 03 00", "01 03 00 00 00 07 04 09"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(link.outgoing(bytesOf(bad)).empty());
    }
    EXPECT_EQ(link.counters().unsentRequests, 3U);
}

TEST(MbapLink, HeaderThatCannotBeMbapDropsWhatIsHeldAndReadsOn) {
    MbapLink link;
    link.outgoing(bytesOf(ReadRtu));
    for (const char* bad : {"00 01 00 07 00 06 01 03 00 00 00 07", // protocol id not 0
                            "00 01 00 00 00 01 01",                // length below 2
                            "00 01 00 00 01 00 01"}) {             // length above 254
        SCOPED_TRACE(bad);
        EXPECT_TRUE(link.incoming(bytesOf(bad)).data.empty());
    }
    EXPECT_EQ(link.counters().malformedFrames, 3U);
    // The request outlives the three bad headers, and no leftover byte of theirs shifts the start
    // of this frame.
    EXPECT_EQ(link.incoming(bytesOf(ReplyMbap)).data, bytesOf(ReplyRtu));
}

// The frames are well formed, but without a call to outgoing no transaction is open. All 10000
// come in one chunk, and each is counted.
TEST(MbapLink, FloodOfFramesNobodyAskedForYieldsNothing) {
    MbapLink link;
    std::vector<std::uint8_t> flood;
    for (int i = 0; i < 10000; ++i) {
        const auto frame = bytesOf(ReplyMbap);
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    EXPECT_TRUE(link.incoming(flood).data.empty());
    EXPECT_EQ(link.counters().mismatchedReplies, 10000U);
}

} // namespace
} // namespace kv7000
