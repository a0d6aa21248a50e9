/*
 * Feeds ExchangeMonitor scripted writes, arrivals and clock moves and checks the exchanges it
 * reports, its counters and its deadlines. Each event carries its own time, so the tests do not
 * wait and can hit a deadline to the nanosecond. The fixture collects the reported exchanges in
 * the order they end. A large table covers outcomes by stream, single tests cover the fields of a
 * record, and a random run at the end checks the sums and limits that must hold for any traffic.
 */
#include "line_bytes.h"
#include "monitor/exchange_monitor.h"
#include "monitor/rtu_framing.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::frame;
using testing::hex;
using testing::join;
using testing::slice;

// Times count from the clock's zero point, so a test's 0 ms is LineTime{}.
LineTime at(std::chrono::milliseconds offset) {
    return LineTime{} + offset;
}

// Read of 7 registers from station 1; at 9600 baud its reply timeout is 229.17 ms.
const Bytes readRequest = hex("01 03 00 00 00 07 04 08 00");
// Its reply as a libmodbus slave sends it.
const Bytes readReply = hex("01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00 31 91");
// Has the form of a reply to a read of two registers: three bytes of header, four of data and two
// of CRC, 9 in all. Only the absence of a fitting request makes it an upload.
const Bytes upload = frame("01 03 04 04 D2 13 88");
// Gives station 1 the new address 0x11, which is 17. The reply expected for it is a short frame of
// 6 bytes from the new address, not an 8-byte echo.
const Bytes addressChange1To17 = frame("01 06 0B 00 00 11");
// Sent to address FA, to which a sensor replies under its own address, so any station in the reply
// is accepted.
const Bytes addressRead = hex("FA 03 00 00 00 01 91 81");
// Read of 2 registers from register 3 (offset, sleep time), and its reply.
const Bytes readOffsetAndSleep = frame("01 03 00 03 00 02");
const Bytes offsetAndSleep = frame("01 03 04 01 F4 00 0A");
// The upload of registers 0 to 6 that a sensor in mode 1 sends when it wakes.
const Bytes fullUpload = frame("01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 01");
// The echo comes from station 1 although the write went to FA, so it is not a byte-for-byte copy.
// Matching rests on the function and the register, here 0A 01.
const Bytes rangeWrite = frame("FA 06 0A 01 2E E0");
const Bytes rangeEcho = frame("01 06 0A 01 2E E0");
const Bytes sleepWrite = frame("FA 06 0A 03 00 0A");
const Bytes sleepEcho = frame("01 06 0A 03 00 0A");

// Flips one bit in the CRC's last byte; length, station and function stay right, so only the CRC
// check can fail. Works on a copy, which leaves the shared frames intact, and needs at least one
// byte.
Bytes badCrc(Bytes bytes) {
    bytes.back() ^= 0x01;
    return bytes;
}

enum class Op { Write, Arrive, Advance };

// One event on the line. An Advance carries no bytes and only moves the time.
struct Step {
    Op op;
    std::chrono::milliseconds time;
    Bytes bytes;
};

Step written(std::chrono::milliseconds time, Bytes bytes) {
    return {Op::Write, time, std::move(bytes)};
}
Step arrived(std::chrono::milliseconds time, Bytes bytes) {
    return {Op::Arrive, time, std::move(bytes)};
}
Step advancedTo(std::chrono::milliseconds time) {
    return {Op::Advance, time, {}};
}

// An ended exchange as the tables name it: its outcome and how many bytes came back.
using Ended = std::pair<Outcome, std::size_t>;

// Drives one monitor through a list of steps and keeps what it reports. The tests named
// MonitorRecords, MonitorCounters and MonitorDeadlines use this same class under other names.
class MonitorFixture : public ::testing::Test {
protected:
    MonitorFixture() {
        // Stores a copy of each exchange for checks after the run. It is set in the constructor's
        // body, when the monitor and the list both exist.
        monitor.setOnExchange([this](const Exchange& exchange) { records.push_back(exchange); });
    }

    // Adds no final advance: a deadline later than the last step stays open. A case without an
    // advance at its end therefore shows that the bytes themselves, or the time they came with,
    // ended the exchange.
    void run(const std::vector<Step>& steps) {
        for (const auto& step : steps) {
            switch (step.op) {
            case Op::Write:
                monitor.bytesWritten(step.bytes, at(step.time));
                break;
            case Op::Arrive:
                monitor.bytesArrived(step.bytes, at(step.time));
                break;
            case Op::Advance:
                monitor.advance(at(step.time));
                break;
            }
        }
    }

    // Reduces each record to its outcome and byte count, enough to tell which frame it was. For
    // uploads and noise the count is that of the unasked bytes.
    std::vector<Ended> ended() const {
        std::vector<Ended> result;
        for (const auto& record : records) {
            result.emplace_back(record.outcome, record.reply.size());
        }
        return result;
    }

    ExchangeMonitor monitor;
    std::vector<Exchange> records;
};

struct StreamCase {
    std::string name;
    // Sets the reply timeout: request and expected reply at 10 bits a byte, plus 200 ms. For
    // readRequest that is 9 + 19 = 28 bytes, so 29.17 ms at 9600 baud and 229.17 ms in all. At
    // 2400 it is 316.67 ms, so a reply at 316 ms is in time and one at 317 ms is late; at 19200
    // the limit is 214.58 ms.
    int baud;
    // Unasked bytes that cannot begin a frame end after 3.5 characters of silence, 3.65 ms at 9600
    // baud. With the last byte at 3 ms that is 6.65 ms: nothing happens at 6 ms, and the noise is
    // reported at 7 ms. Bytes that may begin a frame wait 200 ms for the rest, which is why an
    // upload split by a gap of 16 ms stays whole.
    std::vector<Step> steps;
    // In the order of ending, not of sending: an upload that crosses a write comes before the
    // write's answer.
    std::vector<Ended> ended;
};

// Tells apart what looks alike on the line. A reply belongs to the oldest open request it fits, by
// function and by length or register. A frame that fits none is an upload if it looks like a read
// reply and noise if it looks like a write echo, and the open request goes on waiting. The written
// value is not compared, so an echo with 2E E1 still answers a write of 2E E0.
std::vector<StreamCase> streamCases() {
    using enum Outcome;
    // Equal to readReply in length and function and with a valid CRC, so only the station gives it
    // away.
    const Bytes otherStation = frame("11 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00");
    // The late cases rest on each request's own timeout. Reading two registers takes 8 + 9 = 17
    // bytes, 17.71 ms, so the timeout is 217.71 ms and twice that is 435.42 ms. Its reply at 310
    // ms is Late even though another request was sent at 300 ms; at 440 ms it no longer belongs to
    // the read and counts as an upload. When the same request is repeated after a timeout, the
    // reply answers the new one in time.
    return {
        {"Answered", 9600, {written(0ms, readRequest), arrived(30ms, readReply)}, {{Answered, 19}}},
        {"Exception",
         9600,
         {written(0ms, readRequest), arrived(20ms, frame("01 83 02"))},
         {{Exception, 5}}},
        {"ExceptionWithBadCrc",
         9600,
         {written(0ms, readRequest), arrived(20ms, badCrc(frame("01 83 02")))},
         {{BadCrc, 5}}},
        {"BadCrc",
         9600,
         {written(0ms, readRequest), arrived(30ms, badCrc(readReply))},
         {{BadCrc, 19}}},
        {"CutShortAtTimeout",
         9600,
         {written(0ms, readRequest), arrived(20ms, slice(readReply, 0, 3)), advancedTo(228ms),
          advancedTo(230ms)},
         {{CutShort, 3}}},
        {"NoReplyAtTimeout", 9600, {written(0ms, readRequest), advancedTo(230ms)}, {{NoReply, 0}}},
        {"WrongStation",
         9600,
         {written(0ms, readRequest), arrived(30ms, otherStation)},
         {{WrongStation, 19}}},
        {"ExceptionFromWrongStation",
         9600,
         {written(0ms, readRequest), arrived(20ms, frame("11 83 02"))},
         {{WrongStation, 5}}},
        {"Upload", 9600, {arrived(0ms, upload)}, {{Upload, 9}}},
        {"NoiseEndsAtSilence",
         9600,
         {arrived(0ms, hex("41 42 43")), arrived(3ms, hex("44 45")), advancedTo(6ms),
          advancedTo(7ms)},
         {{Noise, 5}}},
        {"NoiseSplitBySilence",
         9600,
         {arrived(0ms, hex("41 42 43")), arrived(4ms, hex("44 45")), advancedTo(8ms)},
         {{Noise, 3}, {Noise, 2}}},
        {"TwoFramesInOneChunk",
         9600,
         {written(0ms, readRequest), arrived(30ms, join(readReply, upload))},
         {{Answered, 19}, {Upload, 9}}},
        {"TwoUploadsInOneChunk",
         9600,
         {arrived(0ms, join(upload, upload))},
         {{Upload, 9}, {Upload, 9}}},
        {"ReplySplitOverChunks",
         9600,
         {written(0ms, readRequest), arrived(20ms, slice(readReply, 0, 2)),
          arrived(25ms, slice(readReply, 2, 10)), arrived(60ms, slice(readReply, 10, 19))},
         {{Answered, 19}}},
        {"UploadSplitByALongerGapThanSilence",
         9600,
         {arrived(0ms, slice(upload, 0, 4)), arrived(16ms, slice(upload, 4, 9))},
         {{Upload, 9}}},
        {"ReplyJustInTimeAt9600",
         9600,
         {written(0ms, readRequest), arrived(229ms, readReply)},
         {{Answered, 19}}},
        {"ReplyAfterTimeoutAt9600",
         9600,
         {written(0ms, readRequest), arrived(230ms, readReply)},
         {{NoReply, 0}, {Late, 19}}},
        {"ReplyRunningPastTimeout",
         9600,
         {written(0ms, readRequest), arrived(200ms, slice(readReply, 0, 5)),
          arrived(240ms, slice(readReply, 5, 19)), advancedTo(500ms)},
         {{CutShort, 5}, {Late, 19}}},
        {"LateReplyOfAReadFromRegister3",
         9600,
         {written(0ms, readOffsetAndSleep), arrived(240ms, offsetAndSleep)},
         {{NoReply, 0}, {Late, 9}}},
        {"LateEchoOfAWrite",
         9600,
         {written(0ms, rangeWrite), arrived(250ms, rangeEcho)},
         {{NoReply, 0}, {Late, 8}}},
        {"LateExceptionOfAWrite",
         9600,
         {written(0ms, rangeWrite), arrived(250ms, frame("01 86 02"))},
         {{NoReply, 0}, {Late, 5}}},
        {"SlowReplyAfterTheNextRequestIsStillLate",
         9600,
         {written(0ms, readOffsetAndSleep), advancedTo(230ms), written(300ms, rangeWrite),
          arrived(310ms, offsetAndSleep), arrived(330ms, rangeEcho)},
         {{NoReply, 0}, {Late, 9}, {Answered, 8}}},
        {"ReplyToTheSameRequestSentAgainIsItsAnswerInTime",
         9600,
         {written(0ms, rangeWrite), advancedTo(220ms), written(225ms, rangeWrite),
          arrived(240ms, rangeEcho), advancedTo(600ms)},
         {{NoReply, 0}, {Answered, 8}}},
        {"ProofReadIsAnsweredInTimeNotLateForTheReadThatFoundNobody",
         9600,
         {written(0ms, frame("07 03 00 00 00 01")), advancedTo(220ms), written(230ms, addressRead),
          arrived(245ms, frame("07 03 02 00 07")), advancedTo(700ms)},
         {{NoReply, 0}, {Answered, 7}}},
        {"ReplyAfterTwiceItsTimeoutAndTheNextRequestAnswersNothing",
         9600,
         {written(0ms, readOffsetAndSleep), advancedTo(230ms), written(300ms, rangeWrite),
          arrived(330ms, rangeEcho), arrived(440ms, offsetAndSleep)},
         {{NoReply, 0}, {Answered, 8}, {Upload, 9}}},
        {"UploadThatAnswersNothingAfterATimeout",
         9600,
         {written(0ms, readOffsetAndSleep), arrived(240ms, fullUpload)},
         {{NoReply, 0}, {Upload, 19}}},
        {"EchoOfAnotherWriteAfterATimeoutIsNoise",
         9600,
         {written(0ms, rangeWrite), arrived(250ms, sleepEcho), advancedTo(300ms)},
         {{NoReply, 0}, {Noise, 8}}},
        {"UploadCrossingAWrite",
         9600,
         {written(0ms, rangeWrite), arrived(10ms, fullUpload), arrived(40ms, rangeEcho)},
         {{Upload, 19}, {Answered, 8}}},
        {"UploadInPiecesCrossingAWrite",
         9600,
         {written(0ms, rangeWrite), arrived(10ms, slice(fullUpload, 0, 2)),
          arrived(15ms, slice(fullUpload, 2, 11)),
          arrived(20ms, join(slice(fullUpload, 11, 19), slice(rangeEcho, 0, 3))),
          arrived(25ms, slice(rangeEcho, 3, 8))},
         {{Upload, 19}, {Answered, 8}}},
        {"UploadCrossingAReadOfAnotherLength",
         9600,
         {written(0ms, readOffsetAndSleep), arrived(10ms, fullUpload),
          arrived(40ms, offsetAndSleep)},
         {{Upload, 19}, {Answered, 9}}},
        {"UploadCrossingAnAddressRead",
         9600,
         {written(0ms, addressRead), arrived(10ms, fullUpload),
          arrived(40ms, frame("11 03 02 00 11"))},
         {{Upload, 19}, {Answered, 7}}},
        {"UploadCrossingAWriteThatGetsNoEcho",
         9600,
         {written(0ms, rangeWrite), arrived(10ms, fullUpload), advancedTo(300ms)},
         {{Upload, 19}, {NoReply, 0}}},
        {"EchoOfAnotherValueStillAnswersItsWrite",
         9600,
         {written(0ms, rangeWrite), arrived(20ms, frame("01 06 0A 01 2E E1"))},
         {{Answered, 8}}},
        {"EchoOfARegisterNobodyWroteIsNoise",
         9600,
         {written(0ms, rangeWrite), arrived(20ms, sleepEcho), advancedTo(300ms)},
         {{Noise, 8}, {NoReply, 0}}},
        {"ReplyJustInTimeAt2400",
         2400,
         {written(0ms, readRequest), arrived(316ms, readReply)},
         {{Answered, 19}}},
        {"ReplyAfterTimeoutAt2400",
         2400,
         {written(0ms, readRequest), arrived(317ms, readReply)},
         {{NoReply, 0}, {Late, 19}}},
        {"ReplyJustInTimeAt19200",
         19200,
         {written(0ms, readRequest), arrived(214ms, readReply)},
         {{Answered, 19}}},
        {"ReplyAfterTimeoutAt19200",
         19200,
         {written(0ms, readRequest), arrived(215ms, readReply)},
         {{NoReply, 0}, {Late, 19}}},
        {"AddressChangeAnsweredFromNewAddress",
         9600,
         {written(0ms, addressChange1To17), arrived(20ms, frame("11 06 01 11"))},
         {{Answered, 6}}},
        {"AddressChangeReplyFromOldAddress",
         9600,
         {written(0ms, addressChange1To17), arrived(20ms, frame("01 06 01 11"))},
         {{WrongStation, 6}}},
        {"AddressChangeRefusedByOldAddress",
         9600,
         {written(0ms, addressChange1To17), arrived(20ms, frame("01 86 03"))},
         {{Exception, 5}}},
        {"ServiceAddressAnsweredByAnyStation",
         9600,
         {written(0ms, addressRead), arrived(20ms, frame("11 03 02 00 11"))},
         {{Answered, 7}}},
        {"SettingWriteAtServiceAddressEchoedBySensor",
         9600,
         {written(0ms, frame("FA 06 0A 01 2E E0")), arrived(20ms, frame("01 06 0A 01 2E E0"))},
         {{Answered, 8}}},
        {"CutShortByNextRequest",
         9600,
         {written(0ms, readRequest), arrived(20ms, slice(readReply, 0, 3)),
          written(100ms, readRequest), advancedTo(330ms)},
         {{CutShort, 3}, {NoReply, 0}}},
        {"ReplyPairsWithTheOlderOfTwoLikeRequests",
         9600,
         {written(0ms, readRequest), written(100ms, readRequest), arrived(130ms, readReply),
          advancedTo(330ms)},
         {{Answered, 19}, {NoReply, 0}}},
        {"FourWritesBackToBackEachWithItsEcho",
         9600,
         {written(0ms, rangeWrite), written(1ms, sleepWrite),
          written(2ms, frame("FA 06 0A 04 00 0A")), written(3ms, frame("FA 06 0A 05 00 00")),
          arrived(20ms, join(rangeEcho, sleepEcho)),
          arrived(40ms, join(frame("01 06 0A 04 00 0A"), frame("01 06 0A 05 00 00")))},
         {{Answered, 8}, {Answered, 8}, {Answered, 8}, {Answered, 8}}},
        {"UnaskedBytesEndedByRequest",
         9600,
         {arrived(0ms, hex("01 03 0E 04")), written(10ms, readRequest), advancedTo(240ms)},
         {{Noise, 4}, {NoReply, 0}}},
        {"NoiseCappedAtLongestFrame",
         9600,
         {arrived(0ms, Bytes(300, 0x42)), advancedTo(10ms)},
         {{Noise, 256}, {Noise, 44}}},
        {"StalledFrameGivenUpAfterTurnaround",
         9600,
         {arrived(0ms, hex("01 03 0E")), advancedTo(199ms), advancedTo(200ms),
          arrived(250ms, upload)},
         {{Noise, 3}, {Upload, 9}}},
        {"OtherRequestRefused",
         9600,
         {written(0ms, frame("01 10 00 00 00 01 02 00 05")), arrived(20ms, frame("01 90 01"))},
         {{Exception, 5}}},
        {"OtherRequestReplyWithoutLengthEndsAtTimeout",
         9600,
         {written(0ms, frame("01 42 00 00 00 01")), arrived(20ms, frame("01 42 AA BB")),
          advancedTo(474ms), advancedTo(475ms)},
         {{Answered, 6}}},
    };
}

// Function 42 has no known reply length, so the monitor allows for the longest frame: 8 + 256
// bytes take 275 ms at 9600 baud, which with 200 ms gives 475 ms. Its 6-byte reply is complete
// early but is reported as answered only then, with nothing yet at 474 ms.
class MonitorStreams : public MonitorFixture, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(MonitorStreams, EndsEachExchangeWithItsOutcome) {
    // Must come before the steps, because a request's timeout follows from the baud rate in force
    // when it is written.
    ASSERT_TRUE(monitor.setBaudRate(GetParam().baud));
    run(GetParam().steps);
    // Compares the whole list, so a surplus or missing record fails as well as a wrong outcome.
    EXPECT_EQ(ended(), GetParam().ended);
}

INSTANTIATE_TEST_SUITE_P(Lines, MonitorStreams, ::testing::ValuesIn(streamCases()),
                         [](const auto& row) { return row.param.name; });

// Compares the test helper's CRC with frames whose CRC is written out. Many expectations in this
// file are built with frame(), so a mistake there would mislead them together.
TEST(MonitorFrames, ReferenceCrcAgreesWithKnownFrames) {
    // Leaves out the ninth byte of readRequest, a 00 that follows the CRC.
    EXPECT_EQ(frame("01 03 00 00 00 07"), slice(readRequest, 0, 8));
    EXPECT_EQ(frame("01 03 0E 04 D2 0C E4 27 10 01 F4 00 0A 00 0A 00 00"), readReply);
    EXPECT_EQ(frame("FA 03 00 00 00 01"), addressRead);
}

using MonitorRecords = MonitorFixture;

TEST_F(MonitorRecords, AnsweredReadKeepsBothFramesAndTimesTheLastByte) {
    run({written(0ms, readRequest), arrived(20ms, slice(readReply, 0, 7)),
         arrived(41ms, slice(readReply, 7, 19))});
    ASSERT_EQ(records.size(), 1U);
    const Exchange& exchange = records[0];
    EXPECT_EQ(exchange.kind, ExchangeKind::Read);
    EXPECT_EQ(exchange.station, 1);
    EXPECT_EQ(exchange.function, 3);
    EXPECT_EQ(exchange.request, readRequest);
    EXPECT_EQ(exchange.reply, readReply);
    EXPECT_EQ(exchange.sent, at(0ms));
    // Measured to the last byte at 41 ms, not to the first piece at 20 ms.
    EXPECT_EQ(exchange.roundTrip, LineDuration{41ms});
    // 28 bytes of 10 bits at 9600 baud last 29,166,666.67 ns; the fraction is dropped before or
    // after adding 200 ms.
    EXPECT_EQ(exchange.replyTimeout, LineDuration{229'166'666ns});
}

TEST_F(MonitorRecords, ExceptionKeepsItsCode) {
    // An exception repeats the function with its top bit set, 06 as 86, and the next byte is the
    // code. The refusal comes from the old address, since the change did not happen.
    run({written(0ms, addressChange1To17), arrived(20ms, frame("01 86 03"))});
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].kind, ExchangeKind::AddressChange);
    EXPECT_EQ(records[0].exceptionCode, 3);
}

TEST_F(MonitorRecords, NoReplyHasNoRoundTrip) {
    run({written(0ms, addressRead), advancedTo(1000ms)});
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].kind, ExchangeKind::AddressRead);
    // Empty rather than zero, so that it cannot pass for a very fast reply.
    EXPECT_FALSE(records[0].roundTrip);
}

TEST_F(MonitorRecords, UploadIsTimedByItsFirstByteAndAsksNothing) {
    // The second piece comes 15 ms later, well past the 3.65 ms of silence, yet joins the first
    // because 01 03 04 can begin a frame.
    run({arrived(5ms, slice(upload, 0, 4)), arrived(20ms, slice(upload, 4, 9))});
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].kind, ExchangeKind::Upload);
    EXPECT_EQ(records[0].station, 1);
    EXPECT_EQ(records[0].function, 3);
    EXPECT_TRUE(records[0].request.empty());
    // With no request to count from, the arrival of the first byte stands in as the time sent.
    EXPECT_EQ(records[0].sent, at(5ms));
    EXPECT_FALSE(records[0].roundTrip);
}

TEST_F(MonitorRecords, RequestsBackToBackEachGetTheirOwnReply) {
    const Bytes writes[] = {rangeWrite, sleepWrite, frame("FA 06 0A 04 00 0A")};
    const Bytes echoes[] = {rangeEcho, sleepEcho, frame("01 06 0A 04 00 0A")};
    // Four requests are open at once before the first reply arrives, so the monitor has to keep a
    // queue and not just the latest request.
    run({written(0ms, writes[0]), written(1ms, writes[1]), written(2ms, writes[2]),
         written(3ms, readRequest), arrived(20ms, echoes[0]), arrived(30ms, echoes[1]),
         arrived(40ms, echoes[2]), arrived(60ms, readReply)});
    ASSERT_EQ(records.size(), 4U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].request, writes[i]);
        EXPECT_EQ(records[i].reply, echoes[i]);
    }
    EXPECT_EQ(records[3].request, readRequest);
    // Counted from the read's own sending at 3 ms: 60 - 3 = 57 ms.
    EXPECT_EQ(records[3].roundTrip, LineDuration{57ms});
}

TEST_F(MonitorRecords, LateReplyKeepsItsRequestAndItsWholeRoundTrip) {
    run({written(0ms, readOffsetAndSleep), arrived(240ms, offsetAndSleep)});
    // The timeout at 217.71 ms has already produced a NoReply record, and the late reply adds a
    // second one for the same request.
    ASSERT_EQ(records.size(), 2U);
    const Exchange& late = records[1];
    EXPECT_EQ(late.outcome, Outcome::Late);
    EXPECT_EQ(late.kind, ExchangeKind::Read);
    EXPECT_EQ(late.request, readOffsetAndSleep);
    EXPECT_EQ(late.reply, offsetAndSleep);
    EXPECT_EQ(late.sent, at(0ms));
    EXPECT_EQ(late.roundTrip, LineDuration{240ms});
    EXPECT_EQ(monitor.counters().late, 1U);
    // Back to zero: a late reply moves its request from noReply to late, so the request is counted
    // once although it has two records.
    EXPECT_EQ(monitor.counters().noReply, 0U);
    EXPECT_EQ(monitor.counters().uploads, 0U);
}

TEST_F(MonitorRecords, OnlyOneLateReplyPerRequest) {
    // Both echoes fall within twice the timeout of 216.67 ms, that is 433.33 ms. The first uses up
    // the request, which leaves the second without one.
    run({written(0ms, rangeWrite), arrived(250ms, rangeEcho), arrived(300ms, rangeEcho)});
    ASSERT_EQ(records.size(), 3U);
    EXPECT_EQ(records[1].outcome, Outcome::Late);
    EXPECT_EQ(records[2].outcome, Outcome::Noise);
}

// A write of no bytes must not open an exchange, or it would end as a missing reply after its
// timeout.
TEST_F(MonitorRecords, EmptyWriteIsNoRequest) {
    run({written(0ms, {}), advancedTo(1000ms)});
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(monitor.counters().requests, 0U);
}

using MonitorCounters = MonitorFixture;

TEST_F(MonitorCounters, EveryRequestEndsInExactlyOneCounter) {
    // Requests are 1000 ms apart, far more than twice the timeout of 229.17 ms, so none of the
    // frames can be taken for a late reply to an earlier request.
    run({written(0ms, readRequest), arrived(30ms, readReply),                   // answered
         written(1000ms, readRequest), arrived(1020ms, frame("01 83 02")),      // exception
         written(2000ms, readRequest), arrived(2030ms, badCrc(readReply)),      // bad CRC
         written(3000ms, readRequest), arrived(3030ms, frame("11 83 02")),      // wrong station
         written(4000ms, readRequest), arrived(4030ms, slice(readReply, 0, 3)), // cut short
         written(5000ms, readRequest),                                          // no reply
         advancedTo(6000ms), arrived(6100ms, upload), arrived(6200ms, hex("41 42"))}); // unasked
    EXPECT_EQ(monitor.counters().requests, 6U);
    EXPECT_EQ(monitor.counters().answered, 1U);
    EXPECT_EQ(monitor.counters().exceptions, 1U);
    EXPECT_EQ(monitor.counters().badCrc, 1U);
    EXPECT_EQ(monitor.counters().wrongStation, 1U);
    // The request without a reply and the one cut short after three bytes; a cut reply has no
    // counter of its own.
    EXPECT_EQ(monitor.counters().noReply, 2U);
    EXPECT_EQ(monitor.counters().uploads, 1U);
}

TEST_F(MonitorCounters, RoundTripsOfAnsweredExchangesOnly) {
    // Without an answered exchange there is no summary at all, instead of one full of zeros.
    EXPECT_FALSE(monitor.roundTrips());
    const std::chrono::milliseconds replyAfter[] = {30ms, 10ms, 40ms, 20ms};
    std::chrono::milliseconds time = 0ms;
    for (const auto after : replyAfter) {
        run({written(time, readRequest), arrived(time + after, readReply)});
        time += 1000ms;
    }
    // Faster than the others but with a bad CRC; if it counted, the minimum would be 5 ms.
    run({written(time, readRequest), arrived(time + 5ms, badCrc(readReply))});
    const auto roundTrips = monitor.roundTrips();
    ASSERT_TRUE(roundTrips);
    EXPECT_EQ(roundTrips->min, LineDuration{10ms});
    // An even count takes the mean of the middle two: of 10, 20, 30 and 40 that is 25 ms.
    EXPECT_EQ(roundTrips->median, LineDuration{25ms});
    EXPECT_EQ(roundTrips->max, LineDuration{40ms});
}

TEST(RoundTrips, MedianOfTheLatestWindowMinAndMaxOfAll) {
    RoundTrips roundTrips;
    // Fills the window with 50 ms, then pushes those values out with one of 5 ms and MedianWindow
    // - 1 of 10 ms. The median sees only the new ones, while the maximum still remembers 50 ms.
    for (std::size_t i = 0; i < RoundTrips::MedianWindow; ++i) {
        roundTrips.add(50ms);
    }
    roundTrips.add(5ms);
    for (std::size_t i = 1; i < RoundTrips::MedianWindow; ++i) {
        roundTrips.add(10ms);
    }
    const auto summary = roundTrips.summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->median, LineDuration{10ms});
    EXPECT_EQ(summary->min, LineDuration{5ms});
    EXPECT_EQ(summary->max, LineDuration{50ms});
}

TEST(RoundTrips, MedianOfAnOddCountIsTheMiddleOne) {
    RoundTrips roundTrips;
    for (const auto roundTrip : {30ms, 10ms, 90ms}) {
        roundTrips.add(roundTrip);
    }
    // Sorted, the values are 10, 30 and 90; in order of arrival the middle one would be 10.
    EXPECT_EQ(roundTrips.summary()->median, LineDuration{30ms});
}

using MonitorDeadlines = MonitorFixture;

TEST_F(MonitorDeadlines, ReplyTimeoutEndsTheExchangeExactlyAtItsDeadline) {
    EXPECT_FALSE(monitor.nextDeadline());
    monitor.bytesWritten(readRequest, at(0ms));
    const auto deadline = monitor.nextDeadline();
    ASSERT_TRUE(deadline);
    EXPECT_EQ(*deadline, at(0ms) + 229'166'666ns);
    // The deadline itself belongs to the timeout: one nanosecond earlier the exchange is still
    // open.
    monitor.advance(*deadline - 1ns);
    EXPECT_TRUE(records.empty());
    monitor.advance(*deadline);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].outcome, Outcome::NoReply);
    // A late reply could still come, but waiting for it sets no deadline, so a timer driven by
    // this value can rest.
    EXPECT_FALSE(monitor.nextDeadline());
}

TEST_F(MonitorDeadlines, UnaskedBytesWaitForSilenceOrTurnaround) {
    monitor.bytesArrived(hex("41 42"), at(0ms));
    // 3.5 characters of 10 bits at 9600 baud.
    EXPECT_EQ(monitor.nextDeadline(), at(0ms) + 3'645'833ns);
    // Ends the noise, so that the next bytes start a new run.
    monitor.advance(at(10ms));
    ASSERT_TRUE(monitor.setTurnaroundMargin(50ms));
    monitor.bytesArrived(hex("01 03"), at(20ms));
    // 01 03 can begin a frame, so the margin applies instead of the silence: 20 + 50 = 70 ms.
    EXPECT_EQ(monitor.nextDeadline(), at(70ms));
}

// 9 ms and 60001 ms are refused. The deadline at the end shows that a refused value leaves both
// the baud rate and the margin as they were.
TEST_F(MonitorDeadlines, SettingsOutsideTheirRangeAreRefusedAndKept) {
    EXPECT_FALSE(monitor.setBaudRate(0));
    EXPECT_FALSE(monitor.setBaudRate(-9600));
    EXPECT_FALSE(monitor.setTurnaroundMargin(9ms));
    EXPECT_FALSE(monitor.setTurnaroundMargin(60001ms));
    EXPECT_EQ(monitor.turnaroundMargin(), DefaultTurnaroundMargin);
    monitor.bytesWritten(readRequest, at(0ms));
    EXPECT_EQ(monitor.nextDeadline(), at(0ms) + 229'166'666ns);
}

TEST_F(MonitorDeadlines, NewSettingsApplyFromTheNextRequest) {
    ASSERT_TRUE(monitor.setBaudRate(2400));
    ASSERT_TRUE(monitor.setTurnaroundMargin(1000ms));
    monitor.bytesWritten(readRequest, at(0ms));
    // 28 bytes at 2400 baud take 116.67 ms, and the new margin adds 1000 ms.
    EXPECT_EQ(monitor.nextDeadline(), at(0ms) + 1'116'666'666ns);
}

// Whatever the line sends, between whatever requests: no crash, frames no longer than a frame can
// be, and every request ends in exactly one counter.
TEST_F(MonitorCounters, RandomLineKeepsFramesBoundedAndCountersSummed) {
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(7000);
    std::uniform_int_distribution<int> action(0, 9);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> chunkSize(0, 40);
    std::uniform_int_distribution<int> gapMs(0, 60);
    const Bytes requests[] = {readRequest, addressRead, addressChange1To17,
                              frame("FA 06 0A 01 2E E0"), frame("01 42 00 00 00 01")};
    const Bytes replies[] = {readReply, frame("11 03 02 00 11"), frame("11 06 01 11"), upload,
                             frame("01 83 02")};
    std::uint64_t writes = 0;
    std::chrono::milliseconds time = 0ms;
    for (int i = 0; i < 20000; ++i) {
        time += std::chrono::milliseconds{gapMs(random)};
        const int choice = action(random);
        if (choice == 0) {
            const auto& request = requests[static_cast<std::size_t>(byte(random)) % 5];
            monitor.bytesWritten(request, at(time));
            ++writes;
        } else if (choice < 3) {
            const auto& reply = replies[static_cast<std::size_t>(byte(random)) % 5];
            // May be 0 or the full length, so one of the two pieces can be empty.
            const std::size_t cut = static_cast<std::size_t>(byte(random)) % (reply.size() + 1);
            monitor.bytesArrived(slice(reply, 0, cut), at(time));
            monitor.bytesArrived(slice(reply, cut, reply.size()), at(time + 1ms));
        } else if (choice < 8) {
            // Choice 7 gives up to 400 bytes, more than a frame can hold, to press on the length
            // limit; a size of 0 tests an empty arrival.
            Bytes chunk(chunkSize(random) * (choice == 7 ? 10 : 1));
            for (auto& b : chunk) {
                b = static_cast<std::uint8_t>(byte(random));
            }
            monitor.bytesArrived(chunk, at(time));
        } else {
            monitor.advance(at(time));
        }
    }
    // Goes past the deadlines still open, so that each request has ended before the counters are
    // added up.
    monitor.advance(at(time + 60001ms));
    EXPECT_FALSE(monitor.nextDeadline());
    for (const auto& record : records) {
        ASSERT_LE(record.reply.size(), MaxFrameBytes);
    }
    const auto& counters = monitor.counters();
    EXPECT_EQ(counters.requests, writes);
    // A request that timed out and was answered later counts only as late, so the six counters add
    // up without overlap.
    EXPECT_EQ(counters.answered + counters.late + counters.noReply + counters.badCrc +
                  counters.exceptions + counters.wrongStation,
              counters.requests);
    // Guards against a run in which the sums hold merely because nothing was recognised.
    EXPECT_GT(counters.answered, 0U);
    EXPECT_GT(counters.uploads, 0U);
}

} // namespace
} // namespace kv7000
