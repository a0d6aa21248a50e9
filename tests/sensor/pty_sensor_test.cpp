/*
 * Runs a PtySensor inside the test process and talks to it through the slave device, as a tool on
 * a serial port would. The fixture starts the sensor, then opens a SerialLine on its path;
 * requests go out with a CRC appended and replies are compared as hex text. Other tests change
 * registers and faults through the sensor object while the line is open, or measure time: pacing,
 * silence at a wrong rate, and processor use while nobody listens.
 */
#include "hex.h"
#include "sensor/crc16.h"
#include "sensor/pty_sensor.h"
#include "serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <time.h>

namespace kv7000::sensor {
namespace {

using namespace std::chrono_literals;
using test::fromHex;
using test::SerialLine;
using test::toHex;
using test::withCrc;
using Bytes = std::vector<std::uint8_t>;

// Only an upper limit: read() returns as soon as the wanted count has come, so a passing test does
// not wait this long.
constexpr auto ReplyTimeout = 2s;

// Counts the processor time of all threads in the process, so work done on the sensor's own thread
// shows up here.
std::chrono::nanoseconds processCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// start() must come before openLine(), because m_sensor is null until then.
class PtySensorTest : public ::testing::Test {
protected:
    void start(PtySensorSettings settings = {}) {
        // With drift on, the measured registers would move and the exact replies below could not
        // be compared.
        settings.slave.drift = false;
        m_sensor = std::make_unique<PtySensor>(std::move(settings));
    }

    std::unique_ptr<SerialLine> openLine(speed_t baud = B9600) {
        auto line = std::make_unique<SerialLine>(m_sensor->slavePath(), baud);
        // A failure here is recorded but does not end the test; the closed line is still returned,
        // and the caller's write then fails.
        EXPECT_TRUE(line->isOpen()) << m_sensor->slavePath();
        return line;
    }

    std::unique_ptr<PtySensor> m_sensor;
};

TEST_F(PtySensorTest, AnswersAReadOnTheSlaveDevice) {
    start();
    const auto line = openLine();
    ASSERT_TRUE(line->write(withCrc("01 03 00 00 00 08")));
    // 21 bytes: address, function and byte count, then 8 registers of 2 bytes, then 2 bytes of
    // CRC.
    EXPECT_EQ(toHex(line->read(21, ReplyTimeout)),
              toHex(withCrc("01 03 10 03 E8 13 88 27 10 01 F4 00 0A 00 0A 00 00 02 EE")));
}

TEST_F(PtySensorTest, AnswersAgainAfterTheToolReopensTheDevice) {
    start();
    for (int round = 0; round < 3; ++round) {
        // The line is destroyed at the end of each round, so every round opens the device anew and
        // the sensor must survive the hang-up between them.
        const auto line = openLine();
        ASSERT_TRUE(line->write(withCrc("FA 03 00 00 00 01")));
        EXPECT_EQ(toHex(line->read(7, ReplyTimeout)), toHex(withCrc("01 03 02 03 E8")))
            << "round " << round;
    }
}

TEST_F(PtySensorTest, AnswersAfterAStormOfNoise) {
    start();
    const auto line = openLine();
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::minstd_rand random(7);
    Bytes noise(4000);
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    // SerialLine::write makes a single call and reports a short write as failure, so the device
    // has to take all 4000 bytes at once.
    ASSERT_TRUE(line->write(noise));
    line->drain(100ms); // whatever the noise happened to provoke
    ASSERT_TRUE(line->write(withCrc("01 03 00 01 00 01")));
    EXPECT_EQ(toHex(line->read(7, ReplyTimeout)), toHex(withCrc("01 03 02 13 88")));
}

TEST_F(PtySensorTest, SharesRegistersAndFaultsWithItsOwner) {
    start();
    const auto line = openLine();
    ASSERT_TRUE(line->write(withCrc("FA 06 0A 03 00 2A")));
    // The echo is awaited first, so that the request has been handled before the register is
    // looked at through the owner's side.
    ASSERT_EQ(line->read(8, ReplyTimeout).size(), 8U);
    EXPECT_EQ(m_sensor->registers()[index(Register::SleepTime)], 42);

    m_sensor->setRegister(Register::Moisture, 1234);
    m_sensor->setFaults({.exceptionCode = 6});
    EXPECT_EQ(m_sensor->faults().exceptionCode, 6);
    ASSERT_TRUE(line->write(withCrc("01 03 00 00 00 01")));
    EXPECT_EQ(toHex(line->read(5, ReplyTimeout)), toHex(withCrc("01 83 06")));

    m_sensor->setFaults({});
    ASSERT_TRUE(line->write(withCrc("01 06 0B 00 00 05")));
    // The reply to an address change has four bytes before the CRC and already comes from the new
    // address, 5.
    EXPECT_EQ(toHex(line->read(6, ReplyTimeout)), toHex(withCrc("05 06 01 05")));
    EXPECT_EQ(m_sensor->address(), 5);
    ASSERT_TRUE(line->write(withCrc("05 03 00 00 00 01")));
    // 04 D2 is 1234, the moisture set by the owner while the exception fault was still active.
    EXPECT_EQ(toHex(line->read(7, ReplyTimeout)), toHex(withCrc("05 03 02 04 D2")));
}

TEST_F(PtySensorTest, InjectedBytesReachTheLine) {
    start();
    const auto line = openLine();
    m_sensor->inject(fromHex("DE AD BE EF"));
    EXPECT_EQ(toHex(line->read(4, ReplyTimeout)), "DE AD BE EF");
}

TEST_F(PtySensorTest, UploadsFramesByItselfInMode1) {
    PtySensorSettings settings;
    settings.slave.sensorSecond = 10ms;
    settings.slave.registers[index(Register::WakeTime)] = 5; // a frame every 50 ms
    start(settings);
    const auto line = openLine();
    // The mode is set after the start, so the running sensor has to take up the new schedule
    // without any request on the line.
    m_sensor->setRegister(Register::Mode, UploadMode);
    for (int frame = 0; frame < 3; ++frame) {
        // 19 bytes: 3 of header, 7 registers of 2 bytes and 2 of CRC.
        const Bytes upload = line->read(19, ReplyTimeout);
        ASSERT_EQ(upload.size(), 19U) << "frame " << frame;
        EXPECT_EQ(toHex(std::span(upload).first(3)), "01 03 0E");
        EXPECT_TRUE(hasValidCrc(upload));
    }
}

// A pty carries bytes at any speed; a sensor with a rate of its own reads the rate the tool set
// on its side and stays silent at another.
TEST_F(PtySensorTest, WithARateOfItsOwnAnswersOnlyAtIt) {
    PtySensorSettings settings;
    settings.slave.ownBaud = 19200;
    start(settings);
    const Bytes probe = withCrc("FA 03 00 00 00 01");
    {
        // The inner block closes this line before the device is opened again at the other rate.
        const auto line = openLine(B9600);
        ASSERT_TRUE(line->write(probe));
        EXPECT_EQ(toHex(line->drain(300ms)), "");
    }
    const auto line = openLine(B19200);
    ASSERT_TRUE(line->write(probe));
    EXPECT_EQ(toHex(line->read(7, ReplyTimeout)), toHex(withCrc("01 03 02 03 E8")));
}

// Each case times how a reply of 21 bytes (8 registers) comes out.
struct PacingCase {
    std::string name;
    bool paced;
    speed_t baud;
    Faults faults;
    std::chrono::milliseconds minFirstByte; // request written to first byte read
    std::chrono::milliseconds minSpread;    // first byte to last byte
};

// The limits sit below the nominal times to leave room for timer jitter: 20 characters of 8.33 ms
// make 167 ms against 150 ms, and 20 gaps of 10 ms make 200 ms against 180 ms.
const PacingCase Pacing[] = {
    // 20 character times of 8.33 ms.
    {"paced_at_1200_baud", true, B1200, {}, 0ms, 150ms},
    {"byte_gaps", false, B9600, {.byteGap = 10ms}, 0ms, 180ms},
    {"slow_reply", false, B9600, {.replyDelay = 300ms}, 300ms, 0ms},
};

class PtySensorPacing : public PtySensorTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PtySensorPacing, SpreadsTheReplyOverTime) {
    PtySensorSettings settings;
    settings.paced = GetParam().paced;
    settings.slave.faults = GetParam().faults;
    start(settings);
    const auto line = openLine(GetParam().baud);
    // Taken before the write, so the measured delay can only come out longer than the true one,
    // and a lower limit stays valid.
    const auto written = SerialLine::Clock::now();
    ASSERT_TRUE(line->write(withCrc("01 03 00 00 00 08")));
    const auto chunks = line->readChunks(21, 5s);
    ASSERT_FALSE(chunks.empty());

    Bytes reply;
    for (const auto& chunk : chunks) {
        reply.insert(reply.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    EXPECT_EQ(reply.size(), 21U);
    EXPECT_TRUE(hasValidCrc(reply));
    EXPECT_GE(chunks.front().at - written, GetParam().minFirstByte);
    EXPECT_GE(chunks.back().at - chunks.front().at, GetParam().minSpread);
    // A reply that is spread out must arrive in several reads; without a minimum spread, one read
    // may fetch it whole.
    if (GetParam().minSpread > 0ms) {
        EXPECT_GT(chunks.size(), 1U);
    }
}

INSTANTIATE_TEST_SUITE_P(Timing, PtySensorPacing, ::testing::ValuesIn(Pacing),
                         [](const auto& row) { return row.param.name; });

TEST_F(PtySensorTest, StopMakesTheDeviceVanish) {
    start();
    const auto line = openLine();
    // Copied while the sensor runs, for the attempt to open the same path after the stop.
    const std::string path = m_sensor->slavePath();
    m_sensor->stop();
    EXPECT_FALSE(m_sensor->isRunning());
    EXPECT_TRUE(line->waitForHangup(ReplyTimeout));
    EXPECT_FALSE(SerialLine(path).isOpen());
    m_sensor->stop(); // a second stop does nothing
}

// Nobody has the slave side open, before and after the tool came, while the sensor uploads: the
// master reports a hang-up all that time, which must not keep a thread busy.
TEST_F(PtySensorTest, RestsWhileNobodyListens) {
    PtySensorSettings settings;
    settings.slave.sensorSecond = 10ms;
    settings.slave.registers[index(Register::Mode)] = UploadMode;
    start(settings);
    // Opening and closing once brings about the second state, a tool that came and left.
    openLine()->close();

    const auto cpuBefore = processCpuTime();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(500ms);
    const auto cpu = processCpuTime() - cpuBefore;
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    // Of 500 ms, 125 ms of processor time are allowed; a thread in a busy loop would use nearly
    // all of it.
    EXPECT_LT(cpu, wall / 4) << "the sensor's thread spins";

    const auto line = openLine();
    ASSERT_TRUE(line->write(withCrc("01 03 00 00 00 01")));
    // Uploads may come first; the answer to the read is among the next frames.
    const Bytes answer = withCrc("01 03 02 03 E8");
    const Bytes received = line->readUntil(answer, ReplyTimeout);
    EXPECT_NE(std::search(received.begin(), received.end(), answer.begin(), answer.end()),
              received.end())
        << toHex(received);
}

} // namespace
} // namespace kv7000::sensor
