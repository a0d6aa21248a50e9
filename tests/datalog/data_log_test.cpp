/*
 * Checks which exchanges a DataLog turns into value points and what those points hold. Small
 * builders make the exchanges, a table pairs each with the expected point or with none, and one
 * parameterised test gives each row to a fresh log. A separate test checks the time stamps. The
 * builders share one fixed send time, on which the expected stamps rest.
 */
#include "datalog/data_log.h"
#include "line_bytes.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kv7000 {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::frame;
using testing::hex;

// The line clock and the wall clock start at unrelated values, so a stamp comes out right only if
// the time passed since LineStart is added to WallStart.
const LineTime LineStart = LineTime(100h);
const WallTime WallStart = WallTime(std::chrono::sys_days(std::chrono::year{2026} / 12 / 16));

// The exchange is sent 2 s after the log's start and takes 30 ms, so its reply ends at 2030 ms.
Exchange ended(ExchangeKind kind, Bytes request, Bytes reply, Outcome outcome) {
    Exchange exchange;
    exchange.kind = kind;
    exchange.request = std::move(request);
    exchange.reply = std::move(reply);
    exchange.outcome = outcome;
    exchange.sent = LineStart + 2s;
    exchange.roundTrip = 30ms;
    return exchange;
}

// Request and reply are written without their checksum bytes; the rows that need a damaged frame
// use hex() and spell out the whole of it.
Exchange answeredRead(const std::string& request, const std::string& reply) {
    return ended(ExchangeKind::Read, frame(request), frame(reply), Outcome::Answered);
}

struct PointCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Exchange exchange;
    // Nothing when the exchange carries no point.
    std::optional<std::uint16_t> firstRegister;
    // In the order of the reply, the first one belonging to firstRegister.
    std::vector<std::uint16_t> registers;
    // Expected only when register 0 is among those read. It is signed: 0xFFCE is 65486, and 65486
    // - 65536 = -50, while 20000 stays positive and 0xFFFF means no value.
    std::optional<std::int32_t> moistureHundredths;
    // Taken from register 1 wherever that lies in the frame: 0x0CE4 is 3300, as the second
    // register of a read from 0 or the first of a read from 1.
    std::optional<std::int32_t> voltageMillivolts;
};

class PointOfAnExchange : public ::testing::TestWithParam<PointCase> {};

// Only a register frame that the monitor has checked becomes a point, with the registers where
// the request put them and moisture and voltage decoded as the form decodes them.
TEST_P(PointOfAnExchange, TakesOnlyCheckedRegisterFrames) {
    // A new log for each row, so that the series can hold nothing but this exchange's point.
    DataLog log(WallStart, LineStart);
    const ValuePoint* point = log.take(GetParam().exchange);
    // A refused exchange must return null and also leave the series empty.
    if (!GetParam().firstRegister) {
        EXPECT_EQ(point, nullptr);
        EXPECT_TRUE(log.series().empty());
        return;
    }
    // Stops the test here on null, since the checks below read through the pointer.
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(log.series().size(), 1U);
    // Each row that expects a point uses station 1, so the table has no column for it.
    EXPECT_EQ(point->station, 1);
    EXPECT_EQ(point->firstRegister, *GetParam().firstRegister);
    EXPECT_EQ(point->registers, GetParam().registers);
    EXPECT_EQ(point->moistureHundredths, GetParam().moistureHundredths);
    EXPECT_EQ(point->voltageMillivolts, GetParam().voltageMillivolts);
}

// The empty firstRegister is what sends the row into the test's branch for refused exchanges; the
// other empty values are not looked at.
PointCase noPoint(const char* name, Exchange exchange) {
    return {name, std::move(exchange), std::nullopt, {}, std::nullopt, std::nullopt};
}

// An upload answers no request, so the request is empty and the round trip is removed. With no
// request to name a start, the table expects its registers to begin at 0.
Exchange upload(const std::string& reply) {
    Exchange exchange = ended(ExchangeKind::Upload, {}, frame(reply), Outcome::Upload);
    exchange.roundTrip.reset();
    return exchange;
}

// Works on its own copy and changes the outcome alone, so a row can show that the same kind of
// frame is treated differently once it is late or from a wrong station.
Exchange withOutcome(Exchange exchange, Outcome outcome) {
    exchange.outcome = outcome;
    return exchange;
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, PointOfAnExchange,
    ::testing::Values(
        PointCase{
            "ReadOfSevenRegisters",
            answeredRead("01 03 00 00 00 07", "01 03 0E 04 D2 0C E4 30 D4 02 D5 00 2A 00 0A 00 00"),
            0,
            {0x04D2, 0x0CE4, 0x30D4, 0x02D5, 0x002A, 0x000A, 0x0000},
            1234,
            3300},
        PointCase{"ReadFromTheVoltage",
                  answeredRead("01 03 00 01 00 02", "01 03 04 0C E4 30 D4"),
                  1,
                  {0x0CE4, 0x30D4},
                  std::nullopt,
                  3300},
        PointCase{"ReadOfSettingsOnly",
                  answeredRead("01 03 00 02 00 01", "01 03 02 30 D4"),
                  2,
                  {0x30D4},
                  std::nullopt,
                  std::nullopt},
        PointCase{"MoistureAboveItsSignedRangeIsNegative",
                  answeredRead("01 03 00 00 00 02", "01 03 04 FF CE 0C E4"),
                  0,
                  {0xFFCE, 0x0CE4},
                  -50,
                  3300},
        PointCase{"MoistureAtTheTopOfItsRange",
                  answeredRead("01 03 00 00 00 01", "01 03 02 4E 20"),
                  0,
                  {20000},
                  20000,
                  std::nullopt},
        PointCase{"NoValueIsNoMoisture",
                  answeredRead("01 03 00 00 00 02", "01 03 04 FF FF 0C E4"),
                  0,
                  {0xFFFF, 0x0CE4},
                  std::nullopt,
                  3300},
        PointCase{"Upload", upload("01 03 04 04 D2 0C E4"), 0, {0x04D2, 0x0CE4}, 1234, 3300},
        // A reply after its timeout is still that read's: its registers, not moisture and voltage.
        PointCase{
            "LateReplyAtItsOwnRegisters",
            withOutcome(answeredRead("01 03 00 03 00 02", "01 03 04 01 F4 00 0A"), Outcome::Late),
            3,
            {0x01F4, 0x000A},
            std::nullopt,
            std::nullopt},
        noPoint("LateEcho", ended(ExchangeKind::Write, frame("01 06 0A 03 00 0A"),
                                  frame("01 06 0A 03 00 0A"), Outcome::Late)),
        noPoint("BadCrc", ended(ExchangeKind::Read, frame("01 03 00 00 00 02"),
                                hex("01 03 04 04 D2 0C E4 00 00"), Outcome::BadCrc)),
        noPoint("WrongStation", withOutcome(answeredRead("01 03 00 00 00 01", "09 03 02 04 D2"),
                                            Outcome::WrongStation)),
        noPoint("Noise", ended(ExchangeKind::Noise, {}, hex("41 42 43 44 45"), Outcome::Noise)),
        noPoint("WriteEcho", ended(ExchangeKind::Write, frame("01 06 0A 03 00 0A"),
                                   frame("01 06 0A 03 00 0A"), Outcome::Answered)),
        noPoint("AddressRead", ended(ExchangeKind::AddressRead, frame("FA 03 00 00 00 01"),
                                     frame("01 03 02 00 01"), Outcome::Answered)),
        // An answered read whose frame does not hold what its byte count says is no point.
        noPoint("ReplyShorterThanItsByteCount",
                answeredRead("01 03 00 00 00 07", "01 03 0E 04 D2"))),
    [](const auto& row) { return std::string(row.param.name); });

// A read is timed at the end of its reply, an upload at its first byte, both on the wall clock
// from the moment the log began.
TEST(DataLog, StampsEachPointWhenTheSensorGaveIt) {
    // Both exchanges carry the same send time, so the stamps differ only by the round trip: 2 s +
    // 30 ms for the read, 2 s for the upload.
    DataLog log(WallStart, LineStart);
    log.take(answeredRead("01 03 00 00 00 01", "01 03 02 04 D2"));
    log.take(upload("01 03 02 04 D3"));
    ASSERT_EQ(log.series().size(), 2U);
    // The read was taken first and stays first although its stamp is the later one: the series
    // keeps the order of taking.
    EXPECT_EQ(log.series().at(0).time, WallStart + 2030ms);
    EXPECT_EQ(log.series().at(1).time, WallStart + 2s);
}

} // namespace
} // namespace kv7000
