/*
 * Checks what the receive handler does with bytes arriving on a fake serial port: which replies it
 * accepts, and what it then writes to the window. Each reply test first sets the pending command
 * code and request bytes in the tool's state, then delivers one take and compares the value
 * fields, address fields, hex dump, event counter and indicator with what was there before. The
 * code and the request together decide whether a take counts as a reply, so they must be in place
 * before the bytes arrive. Tables of cases cover register values, placement by start register,
 * refused takes and address replies; the single tests at the end cover buffer handling, other
 * events and the counter's limit.
 */
#include "handlers/receive_handler.h"
#include "protocol/crc16.h"
#include "protocol/request_frame.h"
#include "tool_fixture.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>

namespace kv7000 {
namespace {

using Ops = std::vector<std::string>;
using testing::bytesOf;

constexpr Rgb Red{255, 0, 0};
// Must differ from every text a decoded reply can produce, or an untouched field would look the
// same as a written one.
constexpr const char* Kept = "kept";

// The bytes of a frame closed by its CRC, low-order byte first.
std::vector<std::uint8_t> withCrc(const std::string& hex) {
    auto bytes = bytesOf(hex);
    // Computed before the two pushes below, so the check value covers the frame's own bytes and
    // not itself.
    const std::uint16_t crc = crc16Modbus(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

// Every value field starts with a text and colour that no reply writes, so that a test sees
// exactly which fields a take touched.
class ReceiveHandler : public testing::StartedToolFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, so nothing it writes to the window can replace the marker
        // values set below.
        StartedToolFixture::SetUp();
        for (auto& field : tool.window.txtValue) {
            field.text = Kept;
            field.textColour = Red;
        }
        // Only element 0 gets the marker; element 1 keeps its own text, which the address tests
        // compare with "1".
        tool.window.txtSetID[0].text = Kept;
        tool.window.txtStationID.text = Kept;
        // An accepted reply brings imgConnected to the top, so starting from ImgYellow makes both
        // a change and the lack of one visible.
        tool.window.indicator.raise(IndicatorImage::ImgYellow);
    }

    // The request a command left pending, as bytes 0 to 5 (the CRC is added), or "" for the
    // listen mode.
    void await(std::int16_t cmdKind, const std::string& request) {
        // The state is set directly instead of sending a command, so a test can pair any code with
        // any request, even pairs that do not belong together.
        tool.state.CmdKind = cmdKind;
        tool.state.pendingRequest =
            request.empty() ? std::vector<std::uint8_t>{} : withCrc(request);
    }

    // Bytes arriving with the receive threshold of 1: one receive event takes them all.
    void receive(const std::vector<std::uint8_t>& bytes) {
        // With no bytes to deliver, the event is raised by hand; this gives the handler a receive
        // event that finds an empty buffer.
        if (bytes.empty()) {
            port.raiseEvent(comm_event::Receive);
        } else {
            port.deliver(bytes);
        }
    }
    // Sends the bytes exactly as written and adds no CRC, which lets a test deliver cut, noisy or
    // wrongly closed frames.
    void receive(const std::string& hex) { receive(bytesOf(hex)); }
};

// --- Register replies -----------------------------------------------------------------------

struct DecodeCase {
    // Becomes the last part of the test's name, so it must be unique within its suite and hold
    // only letters, digits and underscores.
    const char* name;
    const char* frame;                // closed by its CRC when it arrives
    // Fields 0 to 4 show the raw number divided by 100, 1000, 10000, 100 and 1: 04 D2 is 1234 and
    // shows "12.34", 0C E4 is 3300 and shows "3.30". All eight entries must be given, because one
    // left out would be a null pointer in the comparison.
    std::array<const char*, 8> texts; // Kept where the field keeps its text
    // Needs eight characters, since the test indexes it by field. Colour reaches further than
    // text: a reply of eight registers blackens all eight fields but writes only the first five,
    // and one of ten registers still stops at the eighth field.
    const char* black;                // 'b' for each field coloured black, '.' for one left alone
    const char* trailing = "";        // bytes that arrive after the frame in the same take
};

// Runs in listen mode, where no request limits the station or the register count; a frame from
// station F7 is decoded just like one from 01.
class RegisterReply : public ReceiveHandler, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(RegisterReply, ShowsEachRegisterOfAnUpload) {
    const DecodeCase& c = GetParam();
    await(cmd_kind::RegisterRead, "");
    // The CRC closes the first frame only. The trailing bytes go in after it, so they count
    // towards the dump but must not disturb the decoding.
    auto take = withCrc(c.frame);
    const auto trailing = bytesOf(c.trailing);
    take.insert(take.end(), trailing.begin(), trailing.end());

    receive(take);

    for (std::size_t i = 0; i < 8; ++i) {
        const auto& field = tool.window.txtValue[i];
        EXPECT_EQ(field.text, c.texts[i]) << "txtValue(" << i << ")";
        EXPECT_EQ(field.textColour, c.black[i] == 'b' ? Black : Red) << "txtValue(" << i << ")";
    }
    // Each byte takes three characters in the dump, a blank and two hex digits, so a take of 7
    // bytes gives 21.
    EXPECT_EQ(tool.window.txtState.text.size(), 3 * take.size());
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
    // The code stays pending after a decoded upload, so the next one can be decoded without a new
    // command.
    EXPECT_EQ(tool.state.CmdKind, cmd_kind::RegisterRead);
    EXPECT_EQ(tool.window.txtSetID[0].text, Kept);
}

constexpr const char* K = Kept;

// The first field turns negative above 20000: 4E 21 is 20001, less 65536 is -45535, shown as
// "-455.35". The next three turn above 32768, and the fifth stays unsigned. FF FF shows as zero in
// all five. Voltage rounds halves away from zero: 3305 gives "3.31", -3305 gives "-3.31", and -4
// gives "0.00" without a minus sign. An odd byte count drops the half register, so 3 bytes hold
// one register and 1 byte holds none.
INSTANTIATE_TEST_SUITE_P(
    Takes, RegisterReply,
    ::testing::Values(
        DecodeCase{"MoistureAndVoltage",
                   "01 03 04 04 D2 0C E4",
                   {"12.34", "3.30", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"MoistureAtItsSignThreshold",
                   "01 03 02 4E 20",
                   {"200.00", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"MoistureJustPastItsSignThreshold",
                   "01 03 02 4E 21",
                   {"-455.35", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"AllFieldsAt32768",
                   "01 03 0A 80 00 80 00 80 00 80 00 80 00",
                   {"-327.68", "32.77", "3.2768", "327.68", "32768", K, K, K},
                   "bbbbb..."},
        DecodeCase{"AllFieldsAt32769",
                   "01 03 0A 80 01 80 01 80 01 80 01 80 01",
                   {"-327.67", "-32.77", "-3.2767", "-327.67", "32769", K, K, K},
                   "bbbbb..."},
        DecodeCase{"NoValueShowsZero",
                   "01 03 0A FF FF FF FF FF FF FF FF FF FF",
                   {"0.00", "0.00", "0.0000", "0.00", "0", K, K, K},
                   "bbbbb..."},
        DecodeCase{"MinusTwo",
                   "01 03 0A FF FE FF FE FF FE FF FE FF FE",
                   {"-0.02", "0.00", "-0.0002", "-0.02", "65534", K, K, K},
                   "bbbbb..."},
        DecodeCase{"PlainValues",
                   "01 03 0A 00 00 00 00 27 10 00 00 00 0A",
                   {"0.00", "0.00", "1.0000", "0.00", "10", K, K, K},
                   "bbbbb..."},
        DecodeCase{"VoltageHalfwayRoundsUp",
                   "01 03 04 00 00 0C E9",
                   {"0.00", "3.31", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"NegativeVoltageHalfwayRoundsDown",
                   "01 03 04 00 00 F3 17",
                   {"0.00", "-3.31", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"VoltageMinusFiveMillivolts",
                   "01 03 04 00 00 FF FB",
                   {"0.00", "-0.01", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"VoltageMinusFourMillivolts",
                   "01 03 04 00 00 FF FC",
                   {"0.00", "0.00", K, K, K, K, K, K},
                   "bb......"},
        DecodeCase{"EightRegistersLeaveTheLastThreeFields",
                   "01 03 10 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08",
                   {"0.01", "0.00", "0.0003", "0.04", "5", K, K, K},
                   "bbbbbbbb"},
        DecodeCase{"TenRegistersColourOnlyEightFields",
                   "01 03 14 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A",
                   {"0.01", "0.00", "0.0003", "0.04", "5", K, K, K},
                   "bbbbbbbb"},
        DecodeCase{"ByteCountZero", "01 03 00", {K, K, K, K, K, K, K, K}, "........"},
        DecodeCase{"ByteCountOne", "01 03 01 05", {K, K, K, K, K, K, K, K}, "........"},
        DecodeCase{"OddByteCountRoundsDown",
                   "01 03 03 04 D2 0C",
                   {"12.34", K, K, K, K, K, K, K},
                   "b......."},
        DecodeCase{"TwoFramesInOneTake",
                   "01 03 02 04 D2",
                   {"12.34", K, K, K, K, K, K, K},
                   "b.......",
                   "01 03 02 0C E4 BD 0F"},
        DecodeCase{
            "AnyStationUploads", "F7 03 02 04 D2", {"12.34", K, K, K, K, K, K, K}, "b......."}),
    [](const auto& row) { return std::string(row.param.name); });

// Register k of a reply goes to the field of the register it is: the start the pending read
// carried on the wire, plus k. The fields are coloured by position in the reply.
struct PlacedCase {
    const char* name;
    // Bytes 2 and 3 hold the start register and bytes 4 and 5 the count, high byte first: "01 03
    // 00 03 00 02" asks for registers 3 and 4.
    const char* request; // bytes 0 to 5 of the pending read; "" for the listen mode
    const char* reply;   // closed by its CRC when it arrives
    // Indexed by register, not by position in the reply. With start 3, 01 F4 is 500 and lands in
    // field 3 as "5.00", and 00 0A lands in field 4 as "10". Registers from 5 on have no text to
    // show.
    std::array<const char*, 8> texts;
    // Indexed by position in the reply, so it can disagree with the texts: with start 1 and two
    // registers, fields 1 and 2 get the text while fields 0 and 1 turn black.
    const char* black;
};

class RegisterPlacement : public ReceiveHandler,
                          public ::testing::WithParamInterface<PlacedCase> {};

// The same two-register reply means different things depending on the request, so a handler that
// always filled from field 0 would pass StartZero and fail StartOne.
TEST_P(RegisterPlacement, EachRegisterLandsInItsOwnField) {
    const PlacedCase& c = GetParam();
    await(cmd_kind::RegisterRead, c.request);
    // The start field as the operator may have left it since: it has no say.
    tool.window.txtStartID.text = "5";

    receive(withCrc(c.reply));

    for (std::size_t i = 0; i < 8; ++i) {
        const auto& field = tool.window.txtValue[i];
        EXPECT_EQ(field.text, c.texts[i]) << "txtValue(" << i << ")";
        EXPECT_EQ(field.textColour, c.black[i] == 'b' ? Black : Red) << "txtValue(" << i << ")";
    }
    // Holds for a start of 5 as well: the reply is valid and the indicator changes, even though no
    // field gets a text.
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
}

// The sensor's registers 0 to 4: 12.34 %, 3.300 V, 1.0000, 5.00 and 10.
INSTANTIATE_TEST_SUITE_P(Starts, RegisterPlacement,
                         ::testing::Values(PlacedCase{"StartOneShowsTheVoltageAsTheVoltage",
                                                      "01 03 00 01 00 02",
                                                      "01 03 04 0C E4 27 10",
                                                      {K, "3.30", "1.0000", K, K, K, K, K},
                                                      "bb......"},
                                           PlacedCase{"StartThreeShowsTheOffsetAsTheOffset",
                                                      "01 03 00 03 00 02",
                                                      "01 03 04 01 F4 00 0A",
                                                      {K, K, K, "5.00", "10", K, K, K},
                                                      "bb......"},
                                           PlacedCase{"StartFourShowsTheSleepTime",
                                                      "01 03 00 04 00 01",
                                                      "01 03 02 00 0A",
                                                      {K, K, K, K, "10", K, K, K},
                                                      "b......."},
                                           PlacedCase{"StartFiveShowsNothing",
                                                      "01 03 00 05 00 02",
                                                      "01 03 04 00 0A 00 00",
                                                      {K, K, K, K, K, K, K, K},
                                                      "bb......"},
                                           PlacedCase{"StartZero",
                                                      "01 03 00 00 00 02",
                                                      "01 03 04 04 D2 0C E4",
                                                      {"12.34", "3.30", K, K, K, K, K, K},
                                                      "bb......"},
                                           PlacedCase{"StartTwo",
                                                      "01 03 00 02 00 03",
                                                      "01 03 06 27 10 01 F4 00 0A",
                                                      {K, K, "1.0000", "5.00", "10", K, K, K},
                                                      "bbb....."},
                                           PlacedCase{"UploadStartsAtRegisterZero",
                                                      "",
                                                      "01 03 04 04 D2 0C E4",
                                                      {"12.34", "3.30", K, K, K, K, K, K},
                                                      "bb......"}),
                         [](const auto& row) { return std::string(row.param.name); });

// A take is decoded only when it holds a valid reply to the pending request: anything else shows
// in the dump and is counted, and decodes nothing, writes no address and leaves the indicator.
struct ReplyRefusedCase {
    const char* name;
    std::int16_t cmdKind;
    const char* request; // bytes 0 to 5 of the pending request; "" for the listen mode
    // Delivered as it stands, with its CRC bytes written out where it has any, so that the closing
    // bytes can be wrong or absent.
    const char* take;
};

class RefusedTake : public ReceiveHandler,
                    public ::testing::WithParamInterface<ReplyRefusedCase> {};

TEST_P(RefusedTake, ShowsTheDumpAndDecodesNothing) {
    const ReplyRefusedCase& c = GetParam();
    await(c.cmdKind, c.request);

    receive(c.take);

    EXPECT_EQ(tool.window.txtState.text.size(), 3 * bytesOf(c.take).size());
    // Each test starts a new tool and raises one event, so a refused take, even an empty one,
    // brings the counter to 1.
    EXPECT_EQ(tool.window.lblErrCounter.caption, "1");
    for (const auto& field : tool.window.txtValue) {
        EXPECT_EQ(field.text, Kept);
        EXPECT_EQ(field.textColour, Red);
    }
    EXPECT_EQ(tool.window.txtSetID[0].text, Kept);
    EXPECT_EQ(tool.window.txtStationID.text, Kept);
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::ImgYellow);
    // A refusal does not cancel the command; its code is still pending for a later take.
    EXPECT_EQ(tool.state.CmdKind, c.cmdKind);
}

constexpr std::int16_t Read = cmd_kind::RegisterRead;
constexpr std::int16_t Change = cmd_kind::AddressChange;
// One code serves both address commands. The function byte of the pending request tells them
// apart: 03 expects a read reply, 06 expects an echo of the write.
constexpr std::int16_t ReadOrWrite = cmd_kind::AddressReadOrWrite;
// A read of two registers from station 1, and the service address read.
constexpr const char* TwoRegisters = "01 03 00 00 00 02";
// Sent to station FA, but the answer carries the sensor's own address in byte 0, so the reply's
// station need not match the request's.
constexpr const char* AddressReadHead = "FA 03 00 00 00 01";

// A reply must start at byte 0: the frame ending in 5E 71 is refused once a 00 stands before it. A
// read of two registers needs a byte count of 4, so a count of 2 is refused. After a change to
// address 11, an answer from the old address 01 is refused. The code must also suit the request,
// so a write echo under the register read code decodes nothing.
INSTANTIATE_TEST_SUITE_P(
    Takes, RefusedTake,
    ::testing::Values(
        ReplyRefusedCase{"BadCrc", Read, TwoRegisters, "01 03 04 04 D2 0C E4 5E 72"},
        ReplyRefusedCase{"AnotherStation", Read, TwoRegisters, "02 03 04 04 D2 0C E4 6D 71"},
        ReplyRefusedCase{"Function04", Read, TwoRegisters, "01 04 04 04 D2 0C E4 5F C6"},
        ReplyRefusedCase{"ByteCount0xFF", Read, TwoRegisters, "01 03 FF 04 D2 0C E4 5E 71"},
        ReplyRefusedCase{"ByteCountNotTheRegistersAskedFor", Read, TwoRegisters,
                         "01 03 02 04 D2 3A D9"},
        ReplyRefusedCase{"ExceptionReply", Read, TwoRegisters, "01 83 02 C0 F1"},
        ReplyRefusedCase{"CutShort", Read, TwoRegisters, "01 03 04 04 D2 0C"},
        ReplyRefusedCase{"NoByteCount", Read, TwoRegisters, "01 03"},
        ReplyRefusedCase{"NothingTaken", Read, TwoRegisters, ""},
        ReplyRefusedCase{"NoiseBeforeTheReply", Read, TwoRegisters,
                         "00 01 03 04 04 D2 0C E4 5E 71"},
        ReplyRefusedCase{"UploadWithBadCrc", Read, "", "01 03 02 04 D2 00 00"},
        ReplyRefusedCase{"UploadOfAnotherFunction", Read, "", "01 04 02 04 D2 3B AD"},
        ReplyRefusedCase{"UploadCutShort", Read, "", "01 03 FF 04 D2"},
        ReplyRefusedCase{"AddressReadAnsweredByNoise", ReadOrWrite, AddressReadHead,
                         "4C 9C 00 13 77 01 FF"},
        ReplyRefusedCase{"AddressReadAnsweredByAnException", ReadOrWrite, AddressReadHead,
                         "05 83 02 81 30"},
        ReplyRefusedCase{"AddressReadCutAtSixBytes", ReadOrWrite, AddressReadHead,
                         "05 03 02 00 05 89"},
        ReplyRefusedCase{"WriteEchoWithBadCrc", ReadOrWrite, "FA 06 0A 03 00 0A",
                         "01 06 0A 03 00 0A 00 00"},
        ReplyRefusedCase{"AddressChangeReplyFromTheOldAddress", Change, "01 06 0B 00 00 11",
                         "01 06 01 11 20 45"},
        ReplyRefusedCase{"NoCommandYet", cmd_kind::None, "", "01 03 02 04 D2 3A D9"},
        // A read sent with function code 6 is a write, and its echo holds no registers.
        ReplyRefusedCase{"EchoOfAReadSentAsAWrite", Read, "01 06 00 00 00 07",
                         "01 06 00 00 00 07 C8 08"},
        ReplyRefusedCase{"WriteEchoUnderTheReadCode", Read, "01 06 0A 01 00 05",
                         "01 06 0A 01 00 05 1B D1"},
        ReplyRefusedCase{"UnknownCode", 7, TwoRegisters, "01 03 04 04 D2 0C E4 5E 71"}),
    [](const auto& row) { return std::string(row.param.name); });

// The request is not used up by its first reply. The second reply holds 00 0A, which is 10, so
// field 0 goes from "12.34" to "0.10", the dump holds only the second frame, and the counter
// reaches 2.
TEST_F(ReceiveHandler, EveryLaterReplyIsDecodedUnderTheSameRequest) {
    await(cmd_kind::RegisterRead, "01 03 00 00 00 01");
    receive(withCrc("01 03 02 04 D2"));
    receive(withCrc("01 03 02 00 0A"));
    EXPECT_EQ(tool.window.txtValue[0].text, "0.10");
    EXPECT_EQ(tool.window.txtState.text, " 01 03 02 00 0A 38 43");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "2");
}

// --- Other pending codes ------------------------------------------------------------------

struct CodeCase {
    const char* name;
    std::int16_t cmdKind;
    const char* request; // bytes 0 to 5 of the pending request
    const char* reply;   // closed by its CRC when it arrives
    // The address in decimal, as both address fields show it: byte 11 hex gives "17" and FA gives
    // "250".
    const char* address;
};

class OtherCode : public ReceiveHandler, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(OtherCode, ShowsTheDumpAndOnlyTheAddressItsCodeReads) {
    const CodeCase& c = GetParam();
    await(c.cmdKind, c.request);
    const auto take = withCrc(c.reply);

    receive(take);

    EXPECT_EQ(tool.window.txtSetID[0].text, c.address);
    EXPECT_EQ(tool.window.txtStationID.text, c.address);
    // Must read "1" whichever address the reply carries; only element 0 receives the address.
    EXPECT_EQ(tool.window.txtSetID[1].text, "1");
    // The address replies carry data bytes too, such as 00 05, and these must not reach the value
    // fields.
    for (const auto& field : tool.window.txtValue) {
        EXPECT_EQ(field.text, Kept);
        EXPECT_EQ(field.textColour, Red);
    }
    EXPECT_EQ(tool.window.txtState.text.size(), 3 * take.size());
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::imgConnected);
    EXPECT_EQ(tool.state.CmdKind, c.cmdKind);
}

// The FA 03 02 00 01 row tells the two possible sources apart: byte 0 gives 250 while the register
// holds 1, and 250 is expected. In the write echo the sensor answers as 01 to a request sent to
// FA, so the address shown is "1". The address change reply has only four bytes before its CRC,
// and its address is read from the last of them.
INSTANTIATE_TEST_SUITE_P(
    Codes, OtherCode,
    ::testing::Values(CodeCase{"AddressChangeReadsByteThreeOfTheNewAddress", Change,
                               "01 06 0B 00 00 11", "11 06 01 11", "17"},
                      CodeCase{"AddressReadReadsByteZero", ReadOrWrite, AddressReadHead,
                               "05 03 02 00 05", "5"},
                      CodeCase{"AddressReadAnsweredByTheServiceAddress", ReadOrWrite,
                               AddressReadHead, "FA 03 02 00 01", "250"},
                      CodeCase{"WriteEchoReadsByteZero", ReadOrWrite, "FA 06 0A 03 00 0A",
                               "01 06 0A 03 00 0A", "1"}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Every event ----------------------------------------------------------------------------

TEST_F(ReceiveHandler, TakesAllWaitingBytesThenEmptiesTheBuffer) {
    receive("01 03 02");
    // The order matters: clearing the buffer before the read would throw the waiting bytes away.
    // Both steps happen even though these three bytes are no complete frame.
    EXPECT_EQ(port.operations, (Ops{"Input", "InBufferCount=0"}));
    EXPECT_TRUE(port.receiveBuffer().empty());
}

TEST_F(ReceiveHandler, EachReceiveEventReplacesTheDump) {
    receive("01 02 03 04 05 06 07 08 09 0A");
    receive("01 03 02 0F 10 AB FF");
    EXPECT_EQ(tool.window.txtState.text, " 01 03 02 0F 10 AB FF");
    // An event with nothing waiting still replaces the dump, leaving it empty, and still counts as
    // the third event.
    receive("");
    EXPECT_EQ(tool.window.txtState.text, "");
    EXPECT_EQ(tool.window.lblErrCounter.caption, "3");
}

TEST_F(ReceiveHandler, OtherEventsAreOnlyCounted) {
    tool.state.CmdKind = cmd_kind::RegisterRead;
    tool.window.txtState.text = " 01";
    // At threshold 0 the delivery raises no receive event, so the five bytes stay in the buffer
    // and the counter stays at 0 until the events below.
    port.setRThreshold(0);
    port.deliver(bytesOf("01 03 02 04 D2"));
    // Drops whatever the setup logged, so any entry found later must come from the two events
    // raised next.
    port.operations.clear();

    port.raiseEvent(3);
    port.raiseEvent(comm_event::DeviceLost);

    EXPECT_EQ(tool.window.lblErrCounter.caption, "2");
    EXPECT_EQ(tool.state.RecvCount, 2);
    EXPECT_TRUE(port.operations.empty());
    // The waiting bytes must survive, since only a receive event may take them.
    EXPECT_EQ(port.receiveBuffer().size(), 5u);
    EXPECT_EQ(tool.window.txtState.text, " 01");
    EXPECT_EQ(tool.window.txtValue[0].text, Kept);
    EXPECT_EQ(tool.window.indicator.top(), IndicatorImage::ImgYellow);
}

TEST_F(ReceiveHandler, TheCountStopsAtItsLargestValue) {
    // One below the limit: the first event reaches 2147483647 and the next two must leave it
    // there, where a plain increment would overflow a signed 32-bit number.
    tool.state.RecvCount = std::numeric_limits<std::int32_t>::max() - 1;
    port.raiseEvent(3);
    port.raiseEvent(3);
    receive("01");
    EXPECT_EQ(tool.state.RecvCount, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(tool.window.lblErrCounter.caption, "2147483647");
    // Reaching the limit stops only the counting; the third event still takes its byte and shows
    // it.
    EXPECT_EQ(tool.window.txtState.text, " 01");
}

} // namespace
} // namespace kv7000
