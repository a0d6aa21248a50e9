/*
 * Sets the sensor program against mbpoll, a Modbus master that shares no code with it. The sensor
 * starts first and yields its pty path; in the second case socat bridges that path to a pty of its
 * own and mbpoll opens the link to it instead. What mbpoll prints is parsed into a map and
 * compared with the raw register values that the options stand for.
 */
#include "child_process.h"
#include "sensor_program.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace kv7000::sensor {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// Tries the name in each PATH directory and accepts the first entry this process may execute. An
// unset PATH counts as empty and finds nothing.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// mbpoll prints one "[reference]: <tab>value" line per register.
std::map<int, long> registersIn(const std::string& output) {
    std::map<int, long> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        int reference = 0;
        long value = 0;
        char close = 0;
        char colon = 0;
        std::istringstream fields(line);
        // For "[3]: <tab>250" get() takes the bracket, and each >> skips blanks, so the tab needs
        // no step of its own. Lines of another shape fail here and are left out.
        if (fields.get() == '[' && fields >> reference >> close >> colon >> value && close == ']' &&
            colon == ':') {
            values[reference] = value;
        }
    }
    return values;
}

struct PeerCase {
    std::string name;
    bool throughSocat; // mbpoll on a socat pty bridged to the sensor's device
};

class MbpollPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(MbpollPeer, ReadsTheStartValues) {
    if (!onPath("mbpoll")) {
        GTEST_SKIP() << "mbpoll is not installed (Debian package mbpoll)";
    }
    if (GetParam().throughSocat && !onPath("socat")) {
        GTEST_SKIP() << "socat is not installed (Debian package socat)";
    }
    auto sensor = test::startSensorProgram(
        {"--steady", "--address", "7", "--moisture", "12.34", "--voltage", "3.30", "--range",
         "1.2345", "--offset", "2.5", "--sleep", "20", "--wake", "30", "--da-min", "900"});
    ASSERT_FALSE(sensor.path.empty());

    std::string device = sensor.path;
    std::unique_ptr<ChildProcess> socat;
    if (GetParam().throughSocat) {
        device = (std::filesystem::temp_directory_path() /
                  ("kv7000-mbpoll-" + std::to_string(::getpid())))
                     .string();
        socat = std::make_unique<ChildProcess>(
            "socat", std::vector<std::string>{"-d", "-d", "pty,raw,echo=0,link=" + device,
                                              sensor.path + ",raw,echo=0"});
        // The link exists only once socat has opened both ends, so mbpoll must not start earlier.
        // The two -d options make socat log this notice.
        ASSERT_TRUE(socat->waitForError("starting data transfer loop", 5s)) << socat->errors();
    }

    // -1 polls once and exits, which lets wait() return a code; -0 counts references from 0, as
    // the expected keys do.
    ChildProcess mbpoll("mbpoll", {"-m", "rtu", "-a", "7", "-b", "9600", "-P", "none", "-t", "4",
                                   "-0", "-r", "0", "-c", "8", "-1", "-o", "2", device});
    ASSERT_TRUE(mbpoll.started());
    EXPECT_EQ(mbpoll.wait(15s), 0) << mbpoll.output() << mbpoll.errors();
    // Scaled values: 12.34 is read as 1234, 3.30 as 3300, 1.2345 as 12345 and 2.5 as 250. No
    // option sets register 6, which stays 0.
    const std::map<int, long> expected{{0, 1234}, {1, 3300}, {2, 12345}, {3, 250},
                                       {4, 20},   {5, 30},   {6, 0},     {7, 900}};
    EXPECT_EQ(registersIn(mbpoll.output()), expected) << mbpoll.output();
}

INSTANTIATE_TEST_SUITE_P(Peers, MbpollPeer,
                         ::testing::Values(PeerCase{"direct", false},
                                           PeerCase{"through_socat", true}),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kv7000::sensor
