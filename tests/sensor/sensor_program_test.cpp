/*
 * Starts the real sensor program as a child process and checks what a user of the command line
 * meets: the device path as first output line, the link, traces, the sleep cycle, exit codes and
 * messages. The long-running tests read the path, open it as a SerialLine, exchange frames and
 * then end the program with a signal, expecting exit code 0. The table at the end covers calls
 * that finish by themselves and compares their exit code and both output streams.
 */
#include "hex.h"
#include "sensor/crc16.h"
#include "sensor_program.h"
#include "serial_line.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace kv7000::sensor {
namespace {

using namespace std::chrono_literals;
using test::SerialLine;
using test::startSensorProgram;
using test::toHex;
using test::withCrc;

// Upper limit for each wait; the calls return earlier once their condition is met.
constexpr auto Timeout = 5s;

TEST(SensorProgram, PrintsItsDeviceFirstThenAnswers) {
    // The voltage is given as "--voltage=3.30" and the other options with a separate value, so
    // both spellings are covered.
    auto sensor =
        startSensorProgram({"--steady", "--address", "7", "--moisture", "12.34", "--voltage=3.30"});
    ASSERT_TRUE(sensor.path.starts_with("/dev/")) << "first line: " << sensor.path;

    SerialLine line(sensor.path);
    ASSERT_TRUE(line.isOpen());
    ASSERT_TRUE(line.write(withCrc("07 03 00 00 00 02")));
    // 04 D2 is 1234 for 12.34, and 0C E4 is 3300 for 3.30.
    EXPECT_EQ(toHex(line.read(9, Timeout)), toHex(withCrc("07 03 04 04 D2 0C E4")));

    EXPECT_EQ(sensor.process->terminate(Timeout), 0);
    // readLine has already taken the line with the path, so nothing more may be left on standard
    // output.
    EXPECT_EQ(sensor.process->output(), "");
    EXPECT_EQ(sensor.process->errors(), "");
    EXPECT_TRUE(line.waitForHangup(Timeout));
}

TEST(SensorProgram, LinkLeadsToTheDeviceUntilTheEnd) {
    // The process id keeps test runs that go on at the same time from sharing a link name.
    const std::filesystem::path link = std::filesystem::temp_directory_path() /
                                       ("kv7000-sensor-test-" + std::to_string(::getpid()));
    auto sensor = startSensorProgram({"--link", link.string()});
    ASSERT_FALSE(sensor.path.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link), sensor.path);

    SerialLine line(link.string());
    ASSERT_TRUE(line.isOpen());
    // FA reaches the sensor whatever its own address is; the reply shows that address, here 01.
    ASSERT_TRUE(line.write(withCrc("FA 03 00 02 00 01")));
    EXPECT_EQ(toHex(line.read(7, Timeout)), toHex(withCrc("01 03 02 27 10")));

    // SIGINT must lead to the same orderly end as the default signal of the other tests, including
    // the removal of the link.
    EXPECT_EQ(sensor.process->terminate(Timeout, SIGINT), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST(SensorProgram, VerboseTracesOnStandardErrorOnly) {
    auto sensor = startSensorProgram({"--verbose", "--steady"});
    ASSERT_FALSE(sensor.path.empty());
    SerialLine line(sensor.path);
    ASSERT_TRUE(line.write(withCrc("01 03 00 00 00 01")));
    ASSERT_EQ(line.read(7, Timeout).size(), 7U);

    const std::string sent = "-> " + toHex(withCrc("01 03 02 03 E8")) + "\n";
    // The reply may reach the line before its trace is written, so the trace has to be waited for.
    // The request was traced earlier, so a plain search is enough for it afterwards.
    EXPECT_TRUE(sensor.process->waitForError(sent, Timeout)) << sensor.process->errors();
    EXPECT_NE(sensor.process->errors().find("<- " + toHex(withCrc("01 03 00 00 00 01"))),
              std::string::npos);
    EXPECT_EQ(sensor.process->terminate(Timeout), 0);
    EXPECT_EQ(sensor.process->output(), "");
}

// Awake 500 ms (wake time 25 of 20 ms seconds), then asleep 1 s (sleep time 5), uploading on
// each waking.
TEST(SensorProgram, SleepingAnswersOnlyWhileAwake) {
    auto sensor = startSensorProgram({"--sleeping", "--steady", "--time-scale", "20", "--wake",
                                      "25", "--sleep", "5", "--mode", "1"});
    ASSERT_FALSE(sensor.path.empty());
    SerialLine line(sensor.path);
    ASSERT_TRUE(line.isOpen());
    // The last three registers show the options: sleep time 5, wake time 0x19 = 25 and mode 1.
    const std::string upload = toHex(withCrc("01 03 0E 03 E8 13 88 27 10 01 F4 00 05 00 19 00 01"));
    const std::vector<std::uint8_t> read = withCrc("01 03 00 00 00 01");

    // An upload comes only when the sensor wakes, with no request to stir it.
    EXPECT_EQ(toHex(line.read(19, Timeout)), upload);
    // Stands for the start of the waking, give or take the time the upload took to arrive. One
    // second later is the middle of the sleep, which lasts from 500 to 1500 ms.
    const auto woke = SerialLine::Clock::now();
    ASSERT_TRUE(line.write(read));
    EXPECT_EQ(toHex(line.read(7, Timeout)), toHex(withCrc("01 03 02 03 E8")));

    // Halfway through the sleep a request meets a dead line: the next bytes on the line are the
    // upload of the next waking, not its answer.
    std::this_thread::sleep_until(woke + 1s);
    ASSERT_TRUE(line.write(read));
    // An answer to the second request would begin with 01 03 02 and push the upload out of place.
    EXPECT_EQ(toHex(line.read(19, Timeout)), upload);
    EXPECT_EQ(sensor.process->terminate(Timeout), 0);
}

struct OneShotCase {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string output; // expected in standard output; nothing at all when empty
    std::string errors; // expected in standard error; nothing at all when empty
};

const OneShotCase OneShots[] = {
    {"help", {"--help"}, 0, "Usage: kv7000-sensor [OPTIONS]", ""},
    {"version",
     {"--version"},
     0,
     std::string("kv7000-sensor ") + KV7000_VERSION + "\nLicence: GPL-3.0-or-later\n",
     ""},
    {"unknown_option", {"--bogus"}, 2, "", "kv7000-sensor: unknown option --bogus"},
    {"bad_address", {"--address", "251"}, 2, "", "--address: expected"},
    {"missing_value", {"--flood"}, 2, "", "--flood needs a value"},
};

class SensorProgramOneShot : public ::testing::TestWithParam<OneShotCase> {};

TEST_P(SensorProgramOneShot, EndsAtOnce) {
    test::ChildProcess program(KV7000_SENSOR_PROGRAM, GetParam().args);
    ASSERT_TRUE(program.started());
    // Help and version end with 0, and a wrong command line with 2.
    EXPECT_EQ(program.wait(Timeout), GetParam().exitCode);
    // An empty part needs its own branch: find("") succeeds in any text, so unexpected output
    // would go unnoticed.
    const auto expectIn = [](const std::string& text, const std::string& part) {
        if (part.empty()) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text.find(part), std::string::npos) << text;
        }
    };
    expectIn(program.output(), GetParam().output);
    expectIn(program.errors(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Arguments, SensorProgramOneShot, ::testing::ValuesIn(OneShots),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kv7000::sensor
