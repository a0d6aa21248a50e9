/*
 * Drives Slave directly, without a device, a thread or a real clock: the tests hand it bytes and
 * made-up time points through receive() and advance(), and compare the frames it returns as hex
 * text. Since time is an argument, limits of a few milliseconds and cycles of many seconds are
 * checked exactly and at once. The tables cover requests and replies, finding frames in a broken
 * stream, the sensor's own baud rate and the sleep cycle. Further tests cover faults, uploads and
 * drift, where nextDeadline() tells when the slave next needs a call.
 */
#include "hex.h"
#include "sensor/crc16.h"
#include "sensor/slave.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kv7000::sensor {
namespace {

using namespace std::chrono_literals;
using test::fromHex;
using test::toHex;
using test::withCrc;
using Bytes = Slave::Bytes;
using Clock = Slave::Clock;

// The clock's zero point serves as the start of time; the tests only use distances from it.
const Clock::time_point Start{};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Compared as text, so that a failed test prints readable frames instead of byte values.
std::vector<std::string> asHex(const std::vector<Bytes>& frames) {
    std::vector<std::string> texts;
    for (const Bytes& frame : frames) {
        texts.push_back(toHex(frame));
    }
    return texts;
}

// Expected frames are written without their CRC; a correct one is appended here.
std::vector<std::string> expectedFrames(std::initializer_list<std::string_view> bodies) {
    std::vector<std::string> texts;
    for (const std::string_view body : bodies) {
        texts.push_back(toHex(withCrc(body)));
    }
    return texts;
}

// Without drift the measured registers keep their start values, which the exact replies depend on.
SlaveSettings steadySettings() {
    SlaveSettings settings;
    settings.drift = false;
    return settings;
}

// Default registers 0..7 as they are read: 10.00 %, 5.000 V, 1.0000, 5.00, 10, 10, 0, 750.
constexpr std::string_view DefaultValues = "03 E8 13 88 27 10 01 F4 00 0A 00 0A 00 00 02 EE";

// One exchange: a request (without CRC) and the reply expected (without CRC), empty for silence.
struct Step {
    std::string request;
    std::string reply;
};

// All steps run on one slave in order, so a later read can show what an earlier write did or did
// not change.
struct Conversation {
    std::string name;
    std::vector<Step> steps;
};

// Settings are written at 0A01 to 0A06 and read back in registers 2 to 7: 00 64 written to 0A03
// appears as the third value of a read from register 2, that is in register 4. An address change
// goes to 0B00 instead and has a short reply of its own, sent from the new address.
const Conversation Conversations[] = {
    {"read_all_registers", {{"01 03 00 00 00 08", "01 03 10 " + std::string(DefaultValues)}}},
    {"read_one_from_register_2", {{"01 03 00 02 00 01", "01 03 02 27 10"}}},
    {"registers_past_7_read_as_0", {{"01 03 00 06 00 04", "01 03 08 00 00 02 EE 00 00 00 00"}}},
    {"read_far_past_the_registers", {{"01 03 FF FF 00 02", "01 03 04 00 00 00 00"}}},
    {"read_of_126_refused", {{"01 03 00 00 00 7E", "01 83 02"}}},
    {"read_of_0_refused", {{"01 03 00 00 00 00", "01 83 02"}}},
    {"service_address_answered_with_own", {{"FA 03 00 00 00 01", "01 03 02 03 E8"}}},
    {"other_station_ignored", {{"02 03 00 00 00 01", ""}}},
    {"unknown_function_refused", {{"01 04 00 00 00 01", "01 84 01"}}},
    {"write_echoed_with_own_address", {{"FA 06 0A 01 4E 20", "01 06 0A 01 4E 20"}}},
    {"write_below_the_settings_refused", {{"01 06 0A 00 00 01", "01 86 02"}}},
    {"write_past_the_settings_refused", {{"01 06 0A 07 00 01", "01 86 02"}}},
    {"write_to_a_measured_register_refused", {{"01 06 00 00 00 01", "01 86 02"}}},
    {"writes_land_in_registers_2_to_7",
     {{"FA 06 0A 01 4E 20", "01 06 0A 01 4E 20"},
      {"FA 06 0A 02 03 E8", "01 06 0A 02 03 E8"},
      {"FA 06 0A 03 00 64", "01 06 0A 03 00 64"},
      {"FA 06 0A 04 00 05", "01 06 0A 04 00 05"},
      {"FA 06 0A 06 23 28", "01 06 0A 06 23 28"},
      {"01 03 00 02 00 06", "01 03 0C 4E 20 03 E8 00 64 00 05 00 00 23 28"}}},
    {"refused_write_changes_nothing",
     {{"01 06 0A 07 00 05", "01 86 02"},
      {"01 03 00 00 00 08", "01 03 10 " + std::string(DefaultValues)}}},
    {"address_change_answers_from_the_new_address",
     {{"01 06 0B 00 00 11", "11 06 01 11"},
      {"01 03 00 00 00 01", ""},
      {"11 03 00 00 00 01", "11 03 02 03 E8"},
      {"FA 03 00 00 00 01", "11 03 02 03 E8"}}},
    {"address_change_through_the_service_address",
     {{"FA 06 0B 00 00 FA", "FA 06 01 FA"}, {"FA 03 00 00 00 01", "FA 03 02 03 E8"}}},
    {"address_0_refused",
     {{"01 06 0B 00 00 00", "01 86 03"}, {"01 03 00 00 00 01", "01 03 02 03 E8"}}},
    {"address_251_refused", {{"01 06 0B 00 00 FB", "01 86 03"}}},
    {"address_above_a_byte_refused", {{"01 06 0B 00 01 01", "01 86 03"}}},
};

class SlaveConversation : public ::testing::TestWithParam<Conversation> {};

TEST_P(SlaveConversation, AnswersEachRequest) {
    Slave slave(steadySettings(), Start);
    Clock::time_point now = Start;
    for (const Step& step : GetParam().steps) {
        // The pause separates the requests, so that no bytes of one can be taken for the start of
        // the next.
        now += 100ms;
        const auto replies = asHex(slave.receive(withCrc(step.request), now));
        // Silence is an empty list. Passing the empty text to expectedFrames would instead expect
        // a frame that consists of a CRC alone.
        const auto expected =
            step.reply.empty() ? std::vector<std::string>{} : expectedFrames({step.reply});
        EXPECT_EQ(replies, expected) << "request " << step.request;
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, SlaveConversation, ::testing::ValuesIn(Conversations),
                         [](const auto& row) { return row.param.name; });

TEST(SlaveRead, Answers125RegistersWithZerosPastTheLast) {
    Slave slave(steadySettings(), Start);
    const auto replies = slave.receive(withCrc("01 03 00 00 00 7D"), Start);
    ASSERT_EQ(replies.size(), 1U);
    const Bytes& reply = replies[0];
    // 0x7D is 125 registers, so 250 bytes of data and a byte count of FA, between 3 bytes of
    // header and 2 of CRC.
    ASSERT_EQ(reply.size(), 3U + 250U + 2U);
    EXPECT_EQ(toHex(std::span(reply).first(3)), "01 03 FA");
    EXPECT_EQ(toHex(std::span(reply).subspan(3, 16)), DefaultValues);
    // The 8 real registers end at byte 19 (3 + 16). The 234 data bytes after them must be zero,
    // and the CRC at the end is left out of the count.
    EXPECT_EQ(std::count(reply.begin() + 19, reply.end() - 2, 0), 250 - 16);
    EXPECT_TRUE(hasValidCrc(reply));
}

// Bytes as they may arrive on the line: pieces, each with the time since the piece before.
struct Piece {
    // Counted from the piece before, not from the start; the test adds these up to get the arrival
    // time.
    std::chrono::microseconds after;
    Bytes bytes;
};

struct StreamCase {
    std::string name;
    int baud;
    std::vector<Piece> pieces;
    std::size_t answers; // replies expected, each the answer to Read
};

// The constants below are built from this one, so it has to stay above them: objects in one file
// are initialised in the order of their definition.
const Bytes Read = withCrc("01 03 00 00 00 01");
const std::string ReadReply = "01 03 02 03 E8";
// Three bytes of head and five of tail; neither is a request by itself, so an answer means that
// the slave joined them.
const Bytes ReadHead(Read.begin(), Read.begin() + 3);
const Bytes ReadTail(Read.begin() + 3, Read.end());
// Flips the lowest bit of the last byte, so only the CRC is wrong and the rest is still a proper
// request.
const Bytes BadCrcRead = [] {
    Bytes frame = Read;
    frame.back() ^= 0x01;
    return frame;
}();
// Carries a correct CRC, so the slave has to pass over it because of its address and still find
// the request behind it.
const Bytes OtherStation = withCrc("02 03 00 00 00 01");

// At 9600 baud the line falls silent after 3.65 ms, at 1200 after 29 ms; at 115200 the floor of
// 2 ms holds.
const StreamCase Streams[] = {
    {"whole_request", 9600, {{0us, Read}}, 1},
    {"stray_bytes_before_a_request", 9600, {{0us, join({fromHex("FF 00 13"), Read})}}, 1},
    {"trailing_zero_then_request_in_one_piece", 9600, {{0us, join({Read, {0x00}, Read})}}, 2},
    {"trailing_zero_then_request_soon", 9600, {{0us, join({Read, {0x00}})}, {1ms, Read}}, 2},
    {"trailing_zero_then_request_later", 9600, {{0us, join({Read, {0x00}})}, {60ms, Read}}, 2},
    {"request_in_two_pieces", 9600, {{0us, ReadHead}, {3ms, ReadTail}}, 1},
    {"silence_drops_a_half_frame", 9600, {{0us, ReadHead}, {4ms, ReadTail}}, 0},
    {"recovers_after_a_dropped_half_frame",
     9600,
     {{0us, ReadHead}, {4ms, ReadTail}, {1ms, Read}},
     1},
    {"bad_crc_ignored", 9600, {{0us, BadCrcRead}}, 0},
    {"bad_crc_then_request", 9600, {{0us, BadCrcRead}, {1ms, Read}}, 1},
    {"other_station_then_ours", 9600, {{0us, join({OtherStation, Read})}}, 1},
    {"slow_line_waits_longer", 1200, {{0us, ReadHead}, {25ms, ReadTail}}, 1},
    {"slow_line_still_drops", 1200, {{0us, ReadHead}, {31ms, ReadTail}}, 0},
    {"fast_line_keeps_2ms", 115200, {{0us, ReadHead}, {1500us, ReadTail}}, 1},
    {"fast_line_drops_after_2ms", 115200, {{0us, ReadHead}, {2500us, ReadTail}}, 0},
};

class SlaveStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SlaveStream, FindsTheRequests) {
    Slave slave(steadySettings(), Start);
    // The rate sets how long a pause may be inside a frame. Three and a half characters of 10 bits
    // take 3.65 ms at 9600 baud, so a gap of 3 ms keeps the frame and one of 4 ms drops it.
    slave.setBaud(GetParam().baud);
    Clock::time_point now = Start + 1s;
    std::vector<Bytes> replies;
    for (const Piece& piece : GetParam().pieces) {
        now += piece.after;
        // One piece may hold several requests, so each call can return more than one reply; all
        // are collected in order.
        for (Bytes& reply : slave.receive(piece.bytes, now)) {
            replies.push_back(std::move(reply));
        }
    }
    EXPECT_EQ(asHex(replies),
              std::vector<std::string>(GetParam().answers, toHex(withCrc(ReadReply))));
}

INSTANTIATE_TEST_SUITE_P(Bytes, SlaveStream, ::testing::ValuesIn(Streams),
                         [](const auto& row) { return row.param.name; });

TEST(SlaveSilence, DeadlineDropsAnUnfinishedFrameWithoutFurtherInput) {
    Slave slave(steadySettings(), Start);
    // With uploads and sleep off and no frame begun, there is nothing to wait for.
    EXPECT_EQ(slave.nextDeadline(), std::nullopt);

    const Clock::time_point arrived = Start + 1s;
    EXPECT_TRUE(slave.receive(ReadHead, arrived).empty());
    ASSERT_TRUE(slave.nextDeadline().has_value());
    // No rate was set, so this also checks the start value: 35 bits at 9600 baud take 3.65 ms,
    // which lies between these limits.
    EXPECT_GE(*slave.nextDeadline() - arrived, 3500us);
    EXPECT_LE(*slave.nextDeadline() - arrived, 4000us);

    // The call at the deadline itself must drop the frame. The tail sent below is stamped 3 ms
    // after the head, inside the limit, so without this drop it would complete the request.
    EXPECT_TRUE(slave.advance(*slave.nextDeadline()).empty());
    EXPECT_EQ(slave.nextDeadline(), std::nullopt);
    // The tail alone, however soon it follows the drop, is no request.
    EXPECT_TRUE(slave.receive(ReadTail, arrived + 3ms).empty());
}

// Holds one slave and a clock that moves on by 100 ms with each request, so a test can set a
// fault, send, and then look at what the slave kept.
class SlaveFaults : public ::testing::Test {
protected:
    std::vector<Bytes> send(std::string_view request) {
        m_now += 100ms;
        return m_slave.receive(withCrc(request), m_now);
    }
    // The faults hold for this one request and are cleared afterwards, so a following send() shows
    // the slave's true state.
    std::vector<Bytes> sendWithFaults(const Faults& faults, std::string_view request) {
        m_slave.setFaults(faults);
        auto replies = send(request);
        m_slave.setFaults({});
        return replies;
    }

    Slave m_slave{steadySettings(), Start};
    Clock::time_point m_now = Start;
};

TEST_F(SlaveFaults, BadCrcSpoilsOnlyTheCrc) {
    const auto replies = sendWithFaults({.badCrc = true}, "01 03 00 00 00 02");
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_FALSE(hasValidCrc(replies[0]));
    // Seven bytes are the header and two registers, which means everything before the CRC.
    EXPECT_EQ(toHex(std::span(replies[0]).first(7)), "01 03 04 03 E8 13 88");
}

TEST_F(SlaveFaults, NoReplyStillCarriesOutTheRequest) {
    EXPECT_TRUE(sendWithFaults({.noReply = true}, "FA 06 0A 02 00 64").empty());
    EXPECT_TRUE(sendWithFaults({.noReply = true}, "01 03 00 00 00 01").empty());
    // Register 3 now reads 0x64 = 100, so the write was carried out although it got no answer.
    EXPECT_EQ(asHex(send("01 03 00 03 00 01")), expectedFrames({"01 03 02 00 64"}));
}

TEST_F(SlaveFaults, ExceptionAnswersEveryRequestAndChangesNothing) {
    EXPECT_EQ(asHex(sendWithFaults({.exceptionCode = 4}, "01 03 00 00 00 01")),
              expectedFrames({"01 83 04"}));
    EXPECT_EQ(asHex(sendWithFaults({.exceptionCode = 4}, "FA 06 0A 02 00 64")),
              expectedFrames({"01 86 04"}));
    EXPECT_EQ(asHex(sendWithFaults({.exceptionCode = 4}, "01 06 0B 00 00 07")),
              expectedFrames({"01 86 04"}));
    // One read proves two things: register 3 still holds 0x01F4 = 500, and the slave still answers
    // at address 1 after the refused address change.
    EXPECT_EQ(asHex(send("01 03 00 03 00 01")), expectedFrames({"01 03 02 01 F4"}));
}

TEST_F(SlaveFaults, EchoNotKeptAnswersTheWriteButKeepsTheOldValue) {
    // Bit n stands for register n. Bit 4 is therefore the sleep time, which is written at 0A03.
    const Faults sleepNotKept{.notKeptRegisters = 1U << 4};
    EXPECT_EQ(asHex(sendWithFaults(sleepNotKept, "FA 06 0A 03 00 3C")),
              expectedFrames({"01 06 0A 03 00 3C"}));
    EXPECT_EQ(asHex(sendWithFaults(sleepNotKept, "FA 06 0A 02 00 64")),
              expectedFrames({"01 06 0A 02 00 64"}));
    // Sleep time stays 10; the moisture offset, another register, was kept.
    EXPECT_EQ(asHex(send("01 03 00 03 00 02")), expectedFrames({"01 03 04 00 64 00 0A"}));
}

TEST_F(SlaveFaults, FloodAnswersWithRandomBytesOnlyWhenAddressed) {
    const Faults flood{.floodBytes = 300};
    const auto first = sendWithFaults(flood, "01 03 00 00 00 01");
    const auto second = sendWithFaults(flood, "FA 03 00 00 00 01");
    ASSERT_EQ(first.size(), 1U);
    ASSERT_EQ(second.size(), 1U);
    EXPECT_EQ(first[0].size(), 300U);
    // The bytes have to differ from one flood to the next; a fixed pattern would fail here.
    EXPECT_NE(first[0], second[0]);
    // The request is for station 7, so not even a flood may answer it.
    EXPECT_TRUE(sendWithFaults(flood, "07 03 00 00 00 01").empty());
}

// Also the base of the tests for the sensor's own rate, which need a slave that both answers and
// sends by itself.
class SlaveUpload : public ::testing::Test {
protected:
    static SlaveSettings uploading() {
        SlaveSettings settings = steadySettings();
        settings.registers[index(Register::Mode)] = UploadMode;
        settings.registers[index(Register::WakeTime)] = 10;
        settings.sensorSecond = 100ms; // wake time 10 -> one frame a second
        return settings;
    }

    // Registers 0..6 with mode 1 and wake time 10.
    static inline const std::string UploadBody =
        "01 03 0E 03 E8 13 88 27 10 01 F4 00 0A 00 0A 00 01";
};

// The rate of the line is what the tool has set; without a rate of its own the slave accepts any.
struct OwnBaudCase {
    std::string name;
    std::optional<int> ownBaud;
    int lineBaud;
    bool heard;
};

const OwnBaudCase OwnBauds[] = {
    {"without_its_own_any_rate", std::nullopt, 2400, true},
    {"its_own_rate", 19200, 19200, true},
    {"another_rate", 19200, 9600, false},
};

class SlaveOwnBaud : public SlaveUpload, public ::testing::WithParamInterface<OwnBaudCase> {};

TEST_P(SlaveOwnBaud, HearsAndIsHeardOnlyAtItsRate) {
    SlaveSettings settings = uploading();
    settings.ownBaud = GetParam().ownBaud;
    Slave slave(settings, Start);
    slave.setBaud(GetParam().lineBaud);
    const std::size_t frames = GetParam().heard ? 1 : 0;
    // The request goes to the service address. At the wrong rate it gets no reply at all, not even
    // an exception.
    EXPECT_EQ(slave.receive(withCrc("FA 03 00 00 00 01"), Start).size(), frames);
    // Uploads obey the same rule as replies: at the wrong rate the frame that is due after one
    // second is not handed out.
    EXPECT_EQ(slave.advance(Start + 1s).size(), frames); // the upload
}

INSTANTIATE_TEST_SUITE_P(Lines, SlaveOwnBaud, ::testing::ValuesIn(OwnBauds),
                         [](const auto& row) { return row.param.name; });

TEST(SlaveOwnBaudChange, BytesAtAnotherRateBreakAFrameBegun) {
    SlaveSettings settings = steadySettings();
    settings.ownBaud = 9600;
    Slave slave(settings, Start);
    const Bytes read = withCrc("01 03 00 00 00 01");
    slave.setBaud(9600);
    // Begins a frame at the right rate; four of its eight bytes are still to come.
    EXPECT_TRUE(slave.receive(std::span(read).first(4), Start).empty());
    slave.setBaud(19200);
    // These bytes would complete the request, but they come at a rate the slave does not hear.
    EXPECT_TRUE(slave.receive(std::span(read).subspan(4), Start + 1ms).empty());
    slave.setBaud(9600);
    // The same bytes at the right rate, 2 ms after the first part and so within the silence limit.
    // They still may not complete it, because the bytes in between have broken the frame.
    EXPECT_TRUE(slave.receive(std::span(read).subspan(4), Start + 2ms).empty());
    // The leftovers do not get in the way of a whole request that follows 1 ms later.
    EXPECT_EQ(slave.receive(read, Start + 3ms).size(), 1U);
}

TEST_F(SlaveUpload, SendsRegisters0To6EveryScaledWakeTime) {
    Slave slave(uploading(), Start);
    // The first upload is due one full wake time after the start: 10 sensor seconds of 100 ms.
    EXPECT_EQ(slave.nextDeadline(), Start + 1s);
    EXPECT_TRUE(slave.advance(Start + 999ms).empty());
    EXPECT_EQ(asHex(slave.advance(Start + 1s)), expectedFrames({UploadBody}));
    EXPECT_TRUE(slave.advance(Start + 1500ms).empty());
    EXPECT_EQ(slave.advance(Start + 2s).size(), 1U);
    // Waking late sends one frame, not the ones missed.
    EXPECT_EQ(slave.advance(Start + 5500ms).size(), 1U);
    // The schedule counts on from the late call: after the frame at 5.5 s the next is due at 6.5
    // s, not at 6 s.
    EXPECT_TRUE(slave.advance(Start + 6s).empty());
    EXPECT_EQ(slave.advance(Start + 6500ms).size(), 1U);
}

TEST_F(SlaveUpload, WrittenModeStartsAndStopsUploads) {
    SlaveSettings settings = uploading();
    settings.registers[index(Register::Mode)] = 0;
    Slave slave(settings, Start);
    EXPECT_EQ(slave.nextDeadline(), std::nullopt);
    EXPECT_TRUE(slave.advance(Start + 10s).empty());

    // The one frame is the echo of the write. The schedule starts with it, so the first upload
    // comes at 11 s although the slave has existed since 0.
    EXPECT_EQ(slave.receive(withCrc("FA 06 0A 05 00 01"), Start + 10s).size(), 1U);
    EXPECT_EQ(slave.nextDeadline(), Start + 11s);
    EXPECT_EQ(asHex(slave.advance(Start + 11s)), expectedFrames({UploadBody}));

    // Half a second before the next upload the mode goes back to 0, and the upload already planned
    // must be dropped.
    EXPECT_EQ(slave.receive(withCrc("FA 06 0A 05 00 00"), Start + 11500ms).size(), 1U);
    EXPECT_EQ(slave.nextDeadline(), std::nullopt);
    EXPECT_TRUE(slave.advance(Start + 20s).empty());
}

TEST_F(SlaveUpload, FollowsWakeTimeAddressAndFaults) {
    Slave slave(uploading(), Start);
    slave.receive(withCrc("FA 06 0A 04 00 00"), Start); // wake time 0 counts as 1
    slave.receive(withCrc("01 06 0B 00 00 09"), Start);
    // The new wake time applies to the upload already planned: it moves from 1 s to 100 ms after
    // the start.
    EXPECT_EQ(slave.nextDeadline(), Start + 100ms);
    const auto frames = slave.advance(Start + 100ms);
    ASSERT_EQ(frames.size(), 1U);
    // Uploads carry the address as it is now, not the one the slave started with.
    EXPECT_EQ(frames[0][0], 0x09);

    slave.setFaults({.badCrc = true});
    const auto spoiled = slave.advance(Start + 200ms);
    ASSERT_EQ(spoiled.size(), 1U);
    EXPECT_FALSE(hasValidCrc(spoiled[0]));

    slave.setFaults({.noReply = true});
    // The fault that holds back replies holds back uploads too.
    EXPECT_TRUE(slave.advance(Start + 300ms).empty());
}

// The two times have different units: a wake time counts sensor seconds and a sleep time tens of
// them. With a second of 100 ms, wake 2 is 200 ms and sleep 1 is 1000 ms.
SlaveSettings sleepingSettings(std::uint16_t wake, std::uint16_t sleep,
                               std::chrono::milliseconds second = 100ms) {
    SlaveSettings settings = steadySettings();
    settings.sleeping = true;
    settings.sensorSecond = second;
    settings.registers[index(Register::WakeTime)] = wake;
    settings.registers[index(Register::SleepTime)] = sleep;
    return settings;
}

// Lets time run from deadline to deadline up to `until`, one line for each: the milliseconds
// since the start, awake or asleep after it, and the frames sent ("1200 awake sends 1").
std::vector<std::string> walk(Slave& slave, Clock::time_point until) {
    constexpr std::size_t MaxSteps = 50; // a deadline that never moves on ends the walk
    std::vector<std::string> lines;
    // The deadline is asked for again after each step, because advance() moves it. No deadline at
    // all also ends the walk.
    for (auto at = slave.nextDeadline(); at && *at <= until && lines.size() < MaxSteps;
         at = slave.nextDeadline()) {
        const std::size_t frames = slave.advance(*at).size();
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(*at - Start);
        // isAwake() is read after advance(), so each line shows the state that the step led to.
        lines.push_back(std::to_string(since.count()) + (slave.isAwake() ? " awake" : " asleep") +
                        (frames > 0 ? " sends " + std::to_string(frames) : ""));
    }
    return lines;
}

struct CycleCase {
    std::string name;
    std::uint16_t wake;
    std::uint16_t sleep;
    std::vector<std::string> changes; // over the first 3.5 s, with a sensor second of 100 ms
};

// Wake 2 and sleep 1 give 200 ms awake and 1000 ms asleep, so wakings come at 0, 1200 and 2400 ms.
// With sleep time 0 the slave stays awake but still has a deadline at the start of each cycle,
// every 10 * 100 ms.
const CycleCase Cycles[] = {
    {"wake_2_sleep_1",
     2,
     1,
     {"0 awake", "200 asleep", "1200 awake", "1400 asleep", "2400 awake", "2600 asleep"}},
    {"wake_1_sleep_3", 1, 3, {"0 awake", "100 asleep", "3100 awake", "3200 asleep"}},
    {"wake_0_counts_as_1",
     0,
     1,
     {"0 awake", "100 asleep", "1100 awake", "1200 asleep", "2200 awake", "2300 asleep",
      "3300 awake", "3400 asleep"}},
    {"sleep_0_never_sleeps", 10, 0, {"0 awake", "1000 awake", "2000 awake", "3000 awake"}},
};

class SlaveSleepCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(SlaveSleepCycle, FollowsTheRegisters) {
    Slave slave(sleepingSettings(GetParam().wake, GetParam().sleep), Start);
    // The slave counts as awake from its construction, before the first call to advance().
    EXPECT_TRUE(slave.isAwake());
    EXPECT_EQ(walk(slave, Start + 3500ms), GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(Registers, SlaveSleepCycle, ::testing::ValuesIn(Cycles),
                         [](const auto& row) { return row.param.name; });

TEST(SlaveSleep, NewTimesApplyFromTheNextCycle) {
    Slave slave(sleepingSettings(2, 1), Start);
    EXPECT_EQ(slave.receive(withCrc("FA 06 0A 04 00 05"), Start + 100ms).size(), 1U); // wake 5
    EXPECT_EQ(slave.receive(withCrc("FA 06 0A 03 00 03"), Start + 150ms).size(), 1U); // sleep 3
    // The cycle running when the writes came keeps its old times: asleep at 200 ms, awake 1000 ms
    // later. From 1200 ms on the new ones hold: 500 ms awake until 1700, then 3000 ms asleep until
    // 4700.
    EXPECT_EQ(walk(slave, Start + 5s),
              (std::vector<std::string>{"200 asleep", "1200 awake", "1700 asleep", "4700 awake"}));
}

TEST(SlaveSleep, NeverSleepsUnlessAsked) {
    SlaveSettings settings = steadySettings();
    // A sleep time in the register is not enough; without the sleeping setting the slave has no
    // deadline and still answers after 10 s.
    settings.registers[index(Register::SleepTime)] = 1;
    Slave slave(settings, Start);
    EXPECT_EQ(slave.nextDeadline(), std::nullopt);
    EXPECT_EQ(slave.receive(Read, Start + 10s).size(), 1U);
    EXPECT_TRUE(slave.isAwake());
}

// Bytes with the time they arrive since the start.
struct TimedPiece {
    // Counted from the start, unlike the gaps in Piece, because here the place within the cycle
    // matters.
    std::chrono::milliseconds at;
    Bytes bytes;
};

struct SleepStreamCase {
    std::string name;
    std::uint16_t sleep;
    std::vector<TimedPiece> pieces;
    std::size_t answers; // replies expected, each the answer to Read
};

// At 300 baud an unfinished frame waits 117 ms for its rest. With a sensor second of 1 ms, wake
// time 2 and sleep time 1 the slave is awake from 0 to 2 ms and from 12 to 14 ms; with sleep
// time 0 it starts a new cycle every 2 ms without sleeping.
const SleepStreamCase SleepStreams[] = {
    {"awake_answers", 1, {{0ms, Read}}, 1},
    {"asleep_ignores", 1, {{5ms, Read}}, 0},
    {"awake_again_answers", 1, {{5ms, Read}, {12ms, Read}}, 1},
    {"falling_asleep_drops_a_half_frame", 1, {{1ms, ReadHead}, {12ms, ReadTail}}, 0},
    {"bytes_heard_asleep_never_complete_a_frame", 1, {{11ms, ReadHead}, {12ms, ReadTail}}, 0},
    {"answers_after_a_dropped_half_frame", 1, {{1ms, ReadHead}, {12ms, ReadTail}, {13ms, Read}}, 1},
    {"never_sleeping_keeps_a_half_frame", 0, {{1ms, ReadHead}, {3ms, ReadTail}}, 1},
};

class SlaveSleepStream : public ::testing::TestWithParam<SleepStreamCase> {};

TEST_P(SlaveSleepStream, HearsOnlyWhileAwake) {
    Slave slave(sleepingSettings(2, GetParam().sleep, 1ms), Start);
    // At this rate the silence limit of 117 ms is far longer than the largest gap in the table, 11
    // ms. A half frame that gets lost was therefore lost to sleep and not to silence.
    slave.setBaud(300);
    std::vector<Bytes> replies;
    for (const TimedPiece& piece : GetParam().pieces) {
        // Nothing calls advance() in between, so receive() itself has to bring the cycle up to the
        // time of the piece before it judges the bytes.
        for (Bytes& reply : slave.receive(piece.bytes, Start + piece.at)) {
            replies.push_back(std::move(reply));
        }
    }
    EXPECT_EQ(asHex(replies),
              std::vector<std::string>(GetParam().answers, toHex(withCrc(ReadReply))));
}

INSTANTIATE_TEST_SUITE_P(Bytes, SlaveSleepStream, ::testing::ValuesIn(SleepStreams),
                         [](const auto& row) { return row.param.name; });

class SlaveSleepUpload : public ::testing::Test {
protected:
    // Wakes for 200 ms and sleeps for 1000 ms like the first row of Cycles, with uploads switched
    // on.
    static SlaveSettings uploading() {
        SlaveSettings settings = sleepingSettings(2, 1);
        settings.registers[index(Register::Mode)] = UploadMode;
        return settings;
    }
};

TEST_F(SlaveSleepUpload, SendsRegisters0To6OnceOnEachWaking) {
    Slave slave(uploading(), Start);
    // The start counts as a waking, so the first upload is due at once. Its last registers are
    // sleep time 1, wake time 2 and mode 1.
    EXPECT_EQ(asHex(slave.advance(Start)),
              expectedFrames({"01 03 0E 03 E8 13 88 27 10 01 F4 00 01 00 02 00 01"}));
    // The deadline at 0 was used up by the call above, so the walk begins with falling asleep at
    // 200 ms.
    EXPECT_EQ(walk(slave, Start + 2600ms),
              (std::vector<std::string>{"200 asleep", "1200 awake sends 1", "1400 asleep",
                                        "2400 awake sends 1", "2600 asleep"}));
}

TEST_F(SlaveSleepUpload, ModeWrittenAwakeUploadsFromTheNextWaking) {
    Slave slave(sleepingSettings(2, 1), Start);
    // The one frame is the echo. The current waking began before the mode was written, so it
    // brings no upload; the next one at 1200 ms does.
    EXPECT_EQ(slave.receive(withCrc("FA 06 0A 05 00 01"), Start + 100ms).size(), 1U);
    EXPECT_EQ(walk(slave, Start + 1400ms),
              (std::vector<std::string>{"200 asleep", "1200 awake sends 1", "1400 asleep"}));
}

TEST_F(SlaveSleepUpload, NeverSleepingUploadsEveryWakeTime) {
    SlaveSettings settings = uploading();
    settings.registers[index(Register::SleepTime)] = 0;
    Slave slave(settings, Start);
    // Without sleep each cycle is just the wake time, 2 * 100 ms, and every start of a cycle sends
    // a frame.
    EXPECT_EQ(walk(slave, Start + 600ms),
              (std::vector<std::string>{"0 awake sends 1", "200 awake sends 1", "400 awake sends 1",
                                        "600 awake sends 1"}));
}

// A transport that calls late joins the running cycle: one upload when that cycle is still
// awake, none once it sleeps, and no burst of the wakings it missed.
TEST_F(SlaveSleepUpload, LateCallJoinsTheRunningCycle) {
    Slave early(uploading(), Start);
    // A cycle takes 1200 ms, so 12100 ms is 100 ms into the eleventh. That one is awake until
    // 12200 ms, and ten missed wakings lead to a single frame.
    EXPECT_EQ(early.advance(Start + 12100ms).size(), 1U); // ten cycles and 100 ms
    EXPECT_TRUE(early.isAwake());
    EXPECT_EQ(early.nextDeadline(), Start + 12200ms);

    Slave late(uploading(), Start);
    // 12500 ms is 500 ms into the same cycle, which has been asleep since 12200 ms. It ends at
    // 13200 ms, and that is the next deadline.
    EXPECT_TRUE(late.advance(Start + 12500ms).empty());
    EXPECT_FALSE(late.isAwake());
    EXPECT_EQ(late.nextDeadline(), Start + 13200ms);
}

// One slave starts from the default values, to measure how far they move; the other starts at the
// top of both ranges, where a step upwards would wrap around.
TEST(SlaveDrift, MoistureAndVoltageWanderWithinBoundsAndNeverWrap) {
    SlaveSettings settings;
    settings.registers[index(Register::Moisture)] = 0x7FFF;      // highest positive moisture
    settings.registers[index(Register::SupplyVoltage)] = 0xFFFF; // highest voltage
    Slave high(settings, Start);
    Slave normal(SlaveSettings{}, Start);

    // At the start itself the drift is zero, so the first read shows the plain defaults.
    EXPECT_EQ(normal.registers(Start), DefaultRegisters);
    std::set<std::uint16_t> moistures;
    std::set<std::uint16_t> voltages;
    // Two minutes in steps of 250 ms give 481 samples, computed without waiting since the time is
    // passed in.
    for (auto t = 0ms; t <= 120s; t += 250ms) {
        const RegisterValues values = normal.registers(Start + t);
        // Moisture is a signed value in an unsigned register, so it has to be converted before the
        // distance is taken.
        const auto moisture = static_cast<std::int16_t>(values[index(Register::Moisture)]);
        EXPECT_LE(std::abs(moisture - 1000), 50) << t.count() << " ms";
        EXPECT_LE(std::abs(values[index(Register::SupplyVoltage)] - 5000), 20) << t.count();
        // Only the first two registers may move; the settings behind them must stay as they are.
        EXPECT_TRUE(std::equal(values.begin() + 2, values.end(), DefaultRegisters.begin() + 2));
        moistures.insert(values[index(Register::Moisture)]);
        voltages.insert(values[index(Register::SupplyVoltage)]);

        const RegisterValues extreme = high.registers(Start + t);
        // A lower limit is enough here: a value that ran past 32767 would turn negative, and a
        // voltage past 65535 would start again near 0.
        EXPECT_GE(static_cast<std::int16_t>(extreme[index(Register::Moisture)]), 32767 - 50);
        EXPECT_GE(extreme[index(Register::SupplyVoltage)], 65535 - 20);
    }
    // A cyclic read must see the values move, in the last shown digit and beyond.
    EXPECT_GT(moistures.size(), 50U);
    // Within 20 of 5000 only 41 values are possible, so more than half of them must turn up; for
    // moisture it is 51 or more out of 101.
    EXPECT_GT(voltages.size(), 20U);
}

} // namespace
} // namespace kv7000::sensor
