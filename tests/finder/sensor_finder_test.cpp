/*
 * Drives SensorFinder through whole searches without hardware or real waiting. The fixture's run()
 * starts a search on a fake port, then moves one shared clock from event to event: it records the
 * requests written, lets scripted devices answer them, delivers bytes due at set times and
 * otherwise steps to the search's next deadline. Tests fill devices and timedBytes before run()
 * and compare the recorded requests, results and exchanges afterwards; a few drive start(),
 * advance() and cancel() by hand to look at a search halfway. As the clock is fake, times can be
 * compared exactly, down to fractions of a millisecond.
 */
#include "fake_serial_port.h"
#include "finder/finder_text.h"
#include "finder/sensor_finder.h"
#include "line_bytes.h"
#include "protocol/hex_text.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace kv7000 {

// Failures name the device as the scan prints it.
void PrintTo(const FoundSensor& sensor, std::ostream* out) {
    *out << foundLine(sensor);
}

namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::frame;
using testing::hex;

// The service-address read every sensor answers, as the tool has always sent it.
const Bytes ServiceProbe = hex("FA 03 00 00 00 01 91 81");

// Each probe waits 15 characters (8 of the request, 7 of the reply) at 10 bits each on the wire,
// plus 200 ms for the sensor to turn round.
constexpr auto WaitAt9600 = 215'625us;
// 150 bits at 19200 baud last 7.8125 ms. The sum, 207812.5 microseconds, is no whole number, so
// this one is written in nanoseconds to keep the comparisons exact.
constexpr auto WaitAt19200 = 207'812'500ns;
constexpr auto WaitAt4800 = 231'250us;
constexpr auto WaitAt2400 = 262'500us;
// Four times 200 ms plus 15.625, 7.8125, 31.25 and 62.5 ms on the wire: 917.1875 ms for a port
// where nothing answers.
constexpr auto OnePortSweep = WaitAt9600 + WaitAt19200 + WaitAt4800 + WaitAt2400;
// A station of the sweep waits its 15 characters plus 40 ms.
constexpr auto StationWaitAt9600 = 55'625us;

// Zero of the scale that Request::at and TimedBytes::at count from. Tests expect the first probe
// at offset 0, so the fake port's clock has to begin here too.
constexpr LineTime Start{};

// A request the search wrote, where and when.
struct Request {
    LineDuration at;
    int port = 0;
    int baud = 0;
    Bytes bytes;
};

// A device that answers each request its answer() gives bytes for, some time later.
struct Device {
    int port = 1;
    int baud = 9600;
    // Gives the pieces of the answer in the order they arrive; an empty list is silence. It is
    // asked only about requests on this port at this baud rate.
    std::function<std::vector<Bytes>(const Request&)> answer;
    // Passes before each piece, not once per answer: four pieces take 40 ms.
    LineDuration delay = 10ms;
};

std::string hexByte(int value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[(value >> 4) & 0xF], Digits[value & 0xF]};
}

// Answers the service probe, and a read of its own station, with its address.
Device sensorAt(int port, int baud, std::uint8_t address) {
    Device device{port, baud, {}};
    device.answer = [address](const Request& request) -> std::vector<Bytes> {
        if (request.bytes[0] != 0xFA && request.bytes[0] != address) {
            return {};
        }
        return {frame(hexByte(address) + " 03 02 03 E8")};
    };
    return device;
}

// Bytes that arrive at a time of their own, or something else that happens then.
struct TimedBytes {
    // Entries must stand in order of time, because only the front one is looked at.
    LineDuration at;
    Bytes bytes;
    std::function<void()> action;
};

std::string deviceOf(int port) {
    return "/dev/ttyS" + std::to_string(port - 1);
}

// A search of the ports with the default baud rates.
FinderOptions searchOf(std::initializer_list<int> numbers) {
    FinderOptions options;
    for (const int number : numbers) {
        options.ports.push_back({number, deviceOf(number)});
    }
    return options;
}

FoundSensor found(int port, int baud, std::uint8_t address,
                  std::optional<SensorValues> values = std::nullopt,
                  std::optional<std::uint8_t> exceptionCode = std::nullopt) {
    return {port, deviceOf(port), baud, address, values, exceptionCode};
}

// Runs a search to its end on the fake port with a fake clock: steps the clock to each deadline,
// lets the devices answer the requests meant for them and delivers the timed bytes on the way.
class FinderTest : public ::testing::Test {
protected:
    // Each pass does one thing: take a request just written, else deliver the next timed bytes,
    // else step to the deadline. After each the loop looks again, since an answer may have ended
    // the search or brought a new request at the same instant.
    std::vector<Request> run(FinderOptions options) {
        finder.start(std::move(options), now);
        std::vector<Request> requests;
        while (!finder.finished()) {
            if (takeRequests(requests)) {
                continue;
            }
            const LineTime deadline = finder.nextDeadline().value();
            if (deliverTimedBytesBefore(deadline)) {
                continue;
            }
            // Never a moment early.
            finder.advance(deadline - 1ns);
            EXPECT_EQ(port.written.size(), m_seen);
            now = deadline;
            finder.advance(now);
        }
        takeRequests(requests);
        return requests;
    }

    int lineBaud() const { return std::stoi(port.settings()); }

    // Has to stay ahead of the members below: now refers into it and finder is built on it, so it
    // must exist before both and, by the reverse order of destruction, outlive them.
    testing::FakeSerialPort port;
    // One clock for the search and for the line its monitor watches.
    LineTime& now = port.now;
    SensorFinder finder{port, [this] { return now; }};
    std::vector<Device> devices;
    std::vector<TimedBytes> timedBytes;

private:
    // Takes one request at most and returns whether there was one. Port and baud rate are read
    // from the port as it stands, so this must run before the search moves on; run() calls it
    // first in each pass.
    bool takeRequests(std::vector<Request>& requests) {
        if (m_seen == port.written.size()) {
            return false;
        }
        // A copy, with m_seen already past it: delivering the answer below can make the search
        // write its next request at once, which lengthens port.written while this one is still in
        // use.
        const Request request{now - Start, port.CommPort(), lineBaud(), port.written[m_seen++]};
        requests.push_back(request);
        for (const Device& device : devices) {
            if (device.port == request.port && device.baud == request.baud) {
                for (const Bytes& piece : device.answer(request)) {
                    now += device.delay;
                    port.deliver(piece);
                }
            }
        }
        return true;
    }

    bool deliverTimedBytesBefore(LineTime deadline) {
        if (timedBytes.empty() || Start + timedBytes.front().at >= deadline) {
            return false;
        }
        now = Start + timedBytes.front().at;
        // Copied and removed before use: erase() destroys the entry, and removing it first keeps a
        // running action from meeting itself at the front.
        const TimedBytes timed = timedBytes.front();
        timedBytes.erase(timedBytes.begin());
        if (timed.action) {
            timed.action();
        } else {
            port.deliver(timed.bytes);
        }
        return true;
    }

    std::size_t m_seen = 0;
};

using PortAndBaud = std::pair<int, int>;

std::vector<PortAndBaud> whereAsked(const std::vector<Request>& requests) {
    std::vector<PortAndBaud> where;
    for (const Request& request : requests) {
        where.emplace_back(request.port, request.baud);
    }
    return where;
}

TEST_F(FinderTest, ProbesEachPortAtEachBaudRateForItsReplyTimeout) {
    const auto requests = run(searchOf({1, 2}));

    const std::vector<PortAndBaud> expectedWhere{{1, 9600}, {1, 19200}, {1, 4800}, {1, 2400},
                                                 {2, 9600}, {2, 19200}, {2, 4800}, {2, 2400}};
    EXPECT_EQ(whereAsked(requests), expectedWhere);
    const std::vector<LineDuration> waits{WaitAt9600, WaitAt19200, WaitAt4800, WaitAt2400};
    LineDuration at{};
    // Expected starts on port 1 are 0, 215.625, 423.4375 and 654.6875 ms; port 2 begins at
    // 917.1875 ms, where the index wraps to the first wait.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].bytes, ServiceProbe) << i;
        EXPECT_EQ(requests[i].at, at) << i;
        at += waits[i % waits.size()];
    }
    EXPECT_EQ(now - Start, 2 * OnePortSweep);
    EXPECT_LT(OnePortSweep, 1500ms);
    EXPECT_TRUE(finder.results().sensors.empty());
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(FinderTest, ReopensThePortAtEachBaudRateReadyForTheReply) {
    FinderOptions options = searchOf({3});
    options.bauds = {9600, 2400};
    run(options);
    const std::vector<std::string> expected{"CommPort=3",
                                            "Settings=9600,N,8,1",
                                            "PortOpen=true",
                                            "InputLen=0",
                                            "InputMode=1",
                                            "RThreshold=1",
                                            "InBufferCount=0",
                                            "Output=FA 03 00 00 00 01 91 81 ",
                                            "PortOpen=false",
                                            "CommPort=3",
                                            "Settings=2400,N,8,1",
                                            "PortOpen=true",
                                            "InputLen=0",
                                            "InputMode=1",
                                            "RThreshold=1",
                                            "InBufferCount=0",
                                            "Output=FA 03 00 00 00 01 91 81 ",
                                            "PortOpen=false"};
    EXPECT_EQ(port.operations, expected);
}

// A probe counts as done once its wait is over. Two ports at four rates make eight; five steps use
// up port 1 and the 9600 baud of port 2, so the sixth probe is on port 2 at 19200 and the share is
// 5/8.
TEST_F(FinderTest, ProgressTellsThePortBaudRateAndShareOfTheProbes) {
    finder.start(searchOf({1, 2}), now);
    auto progress = finder.progress();
    EXPECT_EQ(progress.port, 1);
    EXPECT_EQ(progress.device, "/dev/ttyS0");
    EXPECT_EQ(progress.baud, 9600);
    EXPECT_EQ(progress.station, std::nullopt);
    EXPECT_EQ(progress.sweep, 1);
    EXPECT_DOUBLE_EQ(progress.fraction, 0.0);
    for (int probe = 0; probe < 5; ++probe) {
        now = finder.nextDeadline().value();
        finder.advance(now);
    }
    progress = finder.progress();
    EXPECT_EQ(progress.port, 2);
    EXPECT_EQ(progress.baud, 19200);
    EXPECT_DOUBLE_EQ(progress.fraction, 5.0 / 8.0);
    finder.cancel();
    // A cancelled search is not done: the bar stays where it was.
    EXPECT_DOUBLE_EQ(finder.progress().fraction, 5.0 / 8.0);
    EXPECT_EQ(finder.progress().port, 0);
}

TEST_F(FinderTest, ProgressIsWholeOnlyAtTheEnd) {
    run(searchOf({1}));
    EXPECT_DOUBLE_EQ(finder.progress().fraction, 1.0);
    finder.cancel();
    EXPECT_DOUBLE_EQ(finder.progress().fraction, 1.0);
}

struct FindCase {
    const char* name;
    Device device;
    std::vector<PortAndBaud> asked;
    FoundSensor found;
};

// Cuts are ascending offsets into the reply. {1, 2, 6} splits the 7 bytes into 1, 1, 4 and 1, so
// even the two CRC bytes arrive apart, and each piece costs the device's delay.
Device inPieces(Device device, std::vector<std::size_t> cuts) {
    auto whole = device.answer;
    device.answer = [whole, cuts](const Request& request) {
        std::vector<Bytes> pieces;
        for (const Bytes& reply : whole(request)) {
            std::size_t from = 0;
            for (const std::size_t cut : cuts) {
                pieces.push_back(testing::slice(reply, from, cut));
                from = cut;
            }
            pieces.push_back(testing::slice(reply, from, reply.size()));
        }
        return pieces;
    };
    return device;
}

// Noise and reply come as one delivery. The noise used below ends in 11 03 02, just how a genuine
// reply from station 17 starts, so the search has to get past that false start and find the frame
// right behind it.
Device afterNoise(Device device, const Bytes& noise) {
    auto whole = device.answer;
    device.answer = [whole, noise](const Request& request) {
        std::vector<Bytes> replies = whole(request);
        for (Bytes& reply : replies) {
            reply = testing::join(noise, reply);
        }
        return replies;
    };
    return device;
}

const FindCase FindCases[] = {
    {"At4800OnTheFirstPort",
     sensorAt(1, 4800, 17),
     {{1, 9600}, {1, 19200}, {1, 4800}, {2, 9600}, {2, 19200}, {2, 4800}, {2, 2400}},
     found(1, 4800, 17)},
    {"At9600FromStation247",
     sensorAt(2, 9600, 247),
     {{1, 9600}, {1, 19200}, {1, 4800}, {1, 2400}, {2, 9600}},
     found(2, 9600, 247)},
    {"At2400FromStation1",
     sensorAt(2, 2400, 1),
     {{1, 9600}, {1, 19200}, {1, 4800}, {1, 2400}, {2, 9600}, {2, 19200}, {2, 4800}, {2, 2400}},
     found(2, 2400, 1)},
    {"ReplyInPieces",
     inPieces(sensorAt(1, 19200, 17), {1, 2, 6}),
     {{1, 9600}, {1, 19200}, {2, 9600}, {2, 19200}, {2, 4800}, {2, 2400}},
     found(1, 19200, 17)},
    {"ReplyAfterNoise",
     afterNoise(sensorAt(1, 9600, 17), hex("00 FF 03 11 03 02")),
     {{1, 9600}, {2, 9600}, {2, 19200}, {2, 4800}, {2, 2400}},
     found(1, 9600, 17)},
};

class FinderFinds : public FinderTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FinderFinds, TheDeviceThatAnswersAndGoesOnAtOnce) {
    devices = {GetParam().device};
    const auto requests = run(searchOf({1, 2}));
    const FoundSensor& found = GetParam().found;
    EXPECT_EQ(finder.results().sensors, std::vector{found});
    EXPECT_EQ(whereAsked(requests), GetParam().asked);
    const auto answered = std::find_if(requests.begin(), requests.end(), [&](const Request& r) {
        return r.port == found.port && r.baud == found.baud;
    });
    ASSERT_NE(answered, requests.end());
    // A device that answers the very last request has no successor to measure. The 40 ms are the
    // slowest case here, four pieces of 10 ms, against a wait of over 200 ms.
    if (answered + 1 != requests.end()) {
        // As soon as the answer is complete, not at the reply timeout.
        EXPECT_LE((answered + 1)->at - answered->at, 40ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, FinderFinds, ::testing::ValuesIn(FindCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct ForeignCase {
    const char* name;
    // The hex() rows are raw bytes, while the frame() rows end in a valid CRC and must be refused
    // for their content: function 06, an exception to function 06, or a byte count of 4 with two
    // data bytes.
    Bytes reply;
};

// Each comes back at 9600 baud; a real sensor answers at 4800.
const ForeignCase ForeignCases[] = {
    {"BadCrc", hex("11 03 02 03 E8 00 00")},
    {"ExceptionToAnotherFunction", frame("11 86 02")},
    {"ExceptionWithABadCrc", hex("11 83 02 00 00")},
    {"WriteEcho", frame("11 06 00 00 00 01")},
    {"CutShort", hex("11 03 02 03")},
    {"ByteCountBeyondTheFrame", frame("11 03 04 03 E8")},
    {"TheProbeEchoed", hex("FA 03 00 00 00 01 91 81")},
};

class FinderSkips : public FinderTest, public ::testing::WithParamInterface<ForeignCase> {};

// Refusing a reply is not enough: it must not cut the wait short either. So the second request is
// due at 215.625 ms, not at 10 ms, and the third reaches the real sensor at 4800 baud.
TEST_P(FinderSkips, WhatIsNotASensorAndWaitsOn) {
    const Bytes reply = GetParam().reply;
    Device foreign{1, 9600, [reply](const Request&) { return std::vector<Bytes>{reply}; }};
    devices = {foreign, sensorAt(1, 4800, 17)};
    const auto requests = run(searchOf({1}));
    EXPECT_EQ(finder.results().sensors, (std::vector<FoundSensor>{found(1, 4800, 17)}));
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[1].at, WaitAt9600);
}

INSTANTIATE_TEST_SUITE_P(Replies, FinderSkips, ::testing::ValuesIn(ForeignCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The fixed seed gives the same noise in each run. Bytes go in singly, so the search has to judge
// the line after every one; the clock stands still, which keeps it on its first probe at 9600
// baud.
TEST_F(FinderTest, NoiseNeverPassesForASensorAndAFrameWithinItIsFound) {
    std::minstd_rand random(11);
    Bytes noise(5000);
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    finder.start(searchOf({1}), now);
    for (const std::uint8_t byte : noise) {
        port.deliver({byte});
    }
    EXPECT_TRUE(finder.results().sensors.empty());
    // The first 5000 bytes came ahead of this frame on the line, so leftovers of them must not
    // swallow it. 2A is 42. The one port is then done, and the noise that follows must add
    // nothing.
    for (const std::uint8_t byte : testing::join(frame("2A 03 02 00 07"), noise)) {
        port.deliver({byte});
    }
    EXPECT_EQ(finder.results().sensors, (std::vector<FoundSensor>{found(1, 9600, 42)}));
}

// An upload of registers 0 to 6: moisture 12.34 %, 3.300 V.
const Bytes Upload = frame("11 03 0E 04 D2 0C E4 27 10 01 F4 00 01 00 04 00 01");

TEST_F(FinderTest, SleepingSensorIsFoundByItsUploadAtTheBaudRateOnTheLine) {
    timedBytes = {{5500ms, Upload, {}}};
    FinderOptions options = searchOf({1});
    options.keepTryingFor = 10s;
    run(options);
    // Sweeps of 917 ms: the sixth is on its last probe, at 2400 baud, when the upload comes.
    EXPECT_EQ(finder.results().sensors,
              (std::vector<FoundSensor>{found(1, 2400, 17, SensorValues{1234, 3300})}));
    EXPECT_EQ(now - Start, 5500ms);
    EXPECT_EQ(finder.progress().sweep, 6);
}

TEST_F(FinderTest, SweepsRepeatUntilTheirTimeHasPassed) {
    FinderOptions options = searchOf({1, 2});
    options.keepTryingFor = 2s;
    devices = {sensorAt(2, 19200, 5)};
    const auto requests = run(options);
    // Port 2 answers in the first sweep and is left out of the second, which starts before the
    // two seconds are over and is finished after them.
    EXPECT_EQ(finder.progress().sweep, 2);
    const std::vector<PortAndBaud> expected{{1, 9600}, {1, 19200}, {1, 4800}, {1, 2400},
                                            {2, 9600}, {2, 19200}, {1, 9600}, {1, 19200},
                                            {1, 4800}, {1, 2400}};
    EXPECT_EQ(whereAsked(requests), expected);
    // The first sweep ends at 917.1875 + 215.625 + 10 = 1142.8125 ms, short of 2 s, so a second
    // begins; port 1 alone takes it to 2060 ms.
    EXPECT_EQ(now - Start, 2 * OnePortSweep + WaitAt9600 + 10ms);
}

TEST_F(FinderTest, ProgressOfARepeatingSearchIsTheShareOfItsTime) {
    FinderOptions options = searchOf({1});
    options.keepTryingFor = 4s;
    finder.start(options, now);
    // Steps run to the first deadline past 1 s: one sweep of 917.1875 ms and the 9600 baud probe
    // after it, 1132.8125 ms, which is about 0.283 of 4 s and lies in sweep 2.
    while (now < Start + 1s) {
        now = finder.nextDeadline().value();
        finder.advance(now);
    }
    using Seconds = std::chrono::duration<double>;
    EXPECT_DOUBLE_EQ(finder.progress().fraction, Seconds(now - Start) / Seconds(4s));
    EXPECT_EQ(finder.progress().sweep, 2);
}

TEST_F(FinderTest, APortThatCannotOpenIsReportedOnceAndTheSearchGoesOn) {
    port.unavailablePorts = {2};
    port.refusalReason = "Permission denied";
    devices = {sensorAt(3, 9600, 17)};
    FinderOptions options = searchOf({1, 2, 3});
    // Port 1 takes 917.1875 ms and port 3 answers 10 ms later, so the second sweep starts under
    // the 1 s limit. It leaves out port 2, which did not open, as well as port 3, where a sensor
    // was found.
    options.keepTryingFor = 1s;
    const auto requests = run(options);
    EXPECT_EQ(finder.results().unopened,
              (std::vector<FailedPort>{{2, "/dev/ttyS1", "Permission denied"}}));
    EXPECT_EQ(finder.results().sensors, (std::vector<FoundSensor>{found(3, 9600, 17)}));
    const std::vector<PortAndBaud> expected{{1, 9600}, {1, 19200}, {1, 4800}, {1, 2400}, {3, 9600},
                                            {1, 9600}, {1, 19200}, {1, 4800}, {1, 2400}};
    EXPECT_EQ(whereAsked(requests), expected);
}

TEST_F(FinderTest, CancelEndsTheSearchAtOnceAndKeepsWhatWasFound) {
    finder.start(searchOf({1, 2}), now);
    // Ends port 1 at once and puts the first probe on port 2, so the cancel comes with a port open
    // and a request waiting.
    port.deliver(frame("11 03 02 03 E8"));
    now += 50ms;
    finder.cancel();
    EXPECT_TRUE(finder.finished());
    EXPECT_TRUE(finder.cancelled());
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(finder.nextDeadline(), std::nullopt);
    const std::size_t written = port.written.size();
    // Neither a late timer nor late bytes may wake a cancelled search: nothing is written and
    // station 18 (12 in hex) is not listed.
    finder.advance(now + 10s);
    finder.bytesArrived(frame("12 03 02 03 E8"), now);
    EXPECT_EQ(port.written.size(), written);
    EXPECT_EQ(finder.results().sensors, (std::vector<FoundSensor>{found(1, 9600, 17)}));
}

// Having no ports and having no rates both leave nothing to probe. The same finder is started
// twice, so a finished search must not stand in the way of a new one.
TEST_F(FinderTest, NothingToSearchEndsAtOnce) {
    finder.start({}, now);
    EXPECT_TRUE(finder.finished());
    FinderOptions noBauds = searchOf({1});
    noBauds.bauds.clear();
    finder.start(noBauds, now);
    EXPECT_TRUE(finder.finished());
    EXPECT_TRUE(port.written.empty());
}

Bytes stationRead(int station) {
    return frame(hexByte(station) + " 03 00 00 00 01");
}

TEST_F(FinderTest, StationSweepAsksEveryStationAtTheFoundBaudRate) {
    // The device at 4800 baud is never reached: station 17 answers at 9600, so the sweep stays at
    // that rate and station 9 is not in the results.
    devices = {sensorAt(1, 9600, 17), sensorAt(1, 9600, 5), sensorAt(1, 4800, 9)};
    // Stations answer only their own address here: two answering the probe at once would collide.
    devices[1].answer = [](const Request& request) {
        return request.bytes[0] == 5 ? std::vector<Bytes>{frame("05 03 02 00 00")}
                                     : std::vector<Bytes>{};
    };
    FinderOptions options = searchOf({1});
    options.sweepStations = true;
    // Taken at the first port event: the probe's answer, after which the sweep begins at once.
    std::optional<FinderProgress> afterAnswer;
    finder.setAfterPortEvent([this, &afterAnswer] {
        if (!afterAnswer) {
            afterAnswer = finder.progress();
        }
    });
    const auto requests = run(options);

    ASSERT_TRUE(afterAnswer);
    EXPECT_EQ(afterAnswer->station, 1);
    EXPECT_EQ(afterAnswer->baud, 9600);
    // The four probes of the port count as done though one was enough, since the other three are
    // skipped; the 247 stations follow, so the share is 4/251.
    EXPECT_DOUBLE_EQ(afterAnswer->fraction, 4.0 / (4.0 + 247.0));
    ASSERT_EQ(requests.size(), 1U + 247U);
    for (int station = 1; station <= 247; ++station) {
        const Request& request = requests[static_cast<std::size_t>(station)];
        EXPECT_EQ(request.bytes, stationRead(station)) << station;
        EXPECT_EQ(request.baud, 9600) << station;
    }
    EXPECT_EQ(requests[2].at - requests[1].at, StationWaitAt9600);
    EXPECT_EQ(requests[18].at - requests[17].at, 10ms); // station 17 answered
    // 245 silent stations at 55.625 ms and two answers at 10 ms make about 13.65 s. One wait is
    // added because the last request has no successor to mark its end.
    EXPECT_LT(requests.back().at + StationWaitAt9600 - requests[1].at, 15s);
    // Listed in the order they were heard, not by address; station 17 answers again in the sweep
    // without a second entry.
    EXPECT_EQ(finder.results().sensors,
              (std::vector<FoundSensor>{found(1, 9600, 17), found(1, 9600, 5)}));
}

struct ExceptionCase {
    const char* name;
    std::vector<Bytes> replies; // to each request at 9600 baud, in turn
    FoundSensor found;
};

// A device that refuses the read is there all the same: listed with its code, unless it also sends
// a register frame.
const ExceptionCase ExceptionCases[] = {
    {"IllegalDataAddress", {frame("11 83 02")}, found(1, 9600, 17, std::nullopt, 0x02)},
    {"DeviceBusy", {frame("05 83 06")}, found(1, 9600, 5, std::nullopt, 0x06)},
    {"ThenARegisterFrame",
     {frame("11 83 02"), frame("11 03 04 04 D2 0C E4")},
     found(1, 9600, 17, SensorValues{1234, 3300}, std::nullopt)},
};

class FinderHearsExceptions : public FinderTest,
                              public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(FinderHearsExceptions, AsADeviceThatIsThereWithItsCode) {
    // Shared, because std::function copies the lambda when devices is filled and the copies must
    // draw from one queue. Each request takes the front reply; once the queue is empty the device
    // is silent.
    auto replies = std::make_shared<std::vector<Bytes>>(GetParam().replies);
    devices = {{1, 9600, [replies](const Request&) {
                    std::vector<Bytes> reply;
                    if (!replies->empty()) {
                        reply.push_back(replies->front());
                        replies->erase(replies->begin());
                    }
                    return reply;
                }}};
    FinderOptions options = searchOf({1, 2});
    options.sweepStations = true;
    const auto requests = run(options);
    // One entry, not two: in ThenARegisterFrame the read of station 1 brings a frame from station
    // 17, whose values 0x04D2 = 1234 and 0x0CE4 = 3300 take the place of the code 02.
    EXPECT_EQ(finder.results().sensors, std::vector{GetParam().found});
    // The exception answers the probe: the sweep of the stations begins at once.
    ASSERT_GE(requests.size(), 2U);
    EXPECT_EQ(requests[1].at - requests[0].at, 10ms);
    EXPECT_EQ(requests[1].bytes, stationRead(1));
}

INSTANTIATE_TEST_SUITE_P(Replies, FinderHearsExceptions, ::testing::ValuesIn(ExceptionCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The device of a port goes away during the search: an adapter pulled, a line hung up.
struct LostCase {
    const char* name;
    LineDuration at;
    bool withEvent;  // the port tells; else it is only found closed at the next request
    int sensorBaud;  // of the sensor on the port that goes away
    bool foundFirst; // the sensor there answered before
};

const LostCase LostCases[] = {
    {"DuringTheStationSweep", 1s, true, 9600, true},
    {"DuringTheStationSweepWithoutAWord", 1s, false, 9600, true},
    {"WhileProbing", 100ms, true, 4800, false},
};

class FinderLosesAPort : public FinderTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(FinderLosesAPort, ReportsItKeepsWhatItFoundAndGoesOn) {
    const LostCase& c = GetParam();
    devices = {sensorAt(1, c.sensorBaud, 17), sensorAt(2, 19200, 3)};
    // The action closes the port under the search. Without the event nothing tells it until the
    // next request, so the loss can go unnoticed for up to one station wait.
    timedBytes = {{c.at, {}, [this, &c] {
                       port.setPortOpen(false);
                       if (c.withEvent) {
                           port.raiseEvent(comm_event::DeviceLost);
                       }
                   }}};
    FinderOptions options = searchOf({1, 2});
    options.sweepStations = true;
    const auto requests = run(options);
    EXPECT_EQ(finder.results().lost,
              (std::vector<FailedPort>{{1, "/dev/ttyS0", "the device went away"}}));
    EXPECT_TRUE(finder.results().unopened.empty());
    const auto firstOnPort2 = std::find_if(requests.begin(), requests.end(),
                                           [](const Request& r) { return r.port == 2; });
    ASSERT_NE(firstOnPort2, requests.end());
    // At once: not after a sweep of 247 stations into a closed port.
    EXPECT_LE(firstOnPort2->at, c.at + StationWaitAt9600);
    std::vector<FoundSensor> expected{found(2, 19200, 3)};
    // WhileProbing loses the port at 100 ms, during the 9600 baud wait, before its sensor at 4800
    // baud is ever asked.
    if (c.foundFirst) {
        expected.insert(expected.begin(), found(1, 9600, 17));
    }
    EXPECT_EQ(finder.results().sensors, expected);
}

INSTANTIATE_TEST_SUITE_P(Moments, FinderLosesAPort, ::testing::ValuesIn(LostCases),
                         [](const auto& row) { return std::string(row.param.name); });

// What a log row of the exchange says: its kind, outcome, and whether the search made it.
struct Logged {
    ExchangeKind kind;
    Outcome outcome;
    bool search;
    friend bool operator==(const Logged&, const Logged&) = default;
};

void PrintTo(const Logged& logged, std::ostream* out) {
    *out << "kind " << static_cast<int>(logged.kind) << " outcome "
         << static_cast<int>(logged.outcome) << (logged.search ? " search" : "");
}

class FinderExchanges : public FinderTest {
protected:
    void SetUp() override {
        finder.setOnExchange([this](const Exchange& exchange) { exchanges.push_back(exchange); });
    }

    std::vector<Logged> logged() const {
        std::vector<Logged> rows;
        for (const Exchange& exchange : exchanges) {
            rows.push_back({exchange.kind, exchange.outcome, exchange.search});
        }
        return rows;
    }

    std::vector<Exchange> exchanges;
};

// How the monitor pairs what crosses a pending request is the monitor's own; here every request
// and every byte heard reach the log once, marked as the search's.
TEST_F(FinderExchanges, EveryRequestAndEveryByteHeardMeanwhileAreToldAsTheSearchs) {
    devices = {sensorAt(1, 4800, 17)};
    // The first bytes fall into the 9600 baud probe of port 1, the upload at 300 ms into the 19200
    // one, which runs from 215.625 to 423.4375 ms. Port 1 stops there, its 4800 baud sensor
    // unasked, and port 2 takes three more probes: five requests.
    timedBytes = {{100ms, hex("00 FF"), {}}, {300ms, Upload, {}}};
    FinderOptions options = searchOf({1, 2});
    options.bauds = {9600, 19200, 4800};
    const auto requests = run(options);
    std::vector<Bytes> asked;
    std::size_t heard = 0;
    for (const Exchange& exchange : exchanges) {
        EXPECT_TRUE(exchange.search);
        if (!exchange.request.empty()) {
            asked.push_back(exchange.request);
        }
        heard += exchange.reply.size();
    }
    EXPECT_EQ(asked.size(), requests.size());
    EXPECT_TRUE(std::all_of(asked.begin(), asked.end(),
                            [](const Bytes& request) { return request == ServiceProbe; }));
    // 2 bytes of noise and 19 of upload (3 of header, 14 of data, 2 of CRC). A byte told twice or
    // lost would change the sum, however the monitor groups them.
    EXPECT_EQ(heard, 2 + Upload.size());
    ASSERT_FALSE(exchanges.empty());
    EXPECT_EQ(exchanges[0].request, ServiceProbe);
    EXPECT_EQ(exchanges[0].replyTimeout, WaitAt9600);
    // Found by its upload at 19200 baud, where the search then stops on that port.
    EXPECT_EQ(finder.results().sensors,
              (std::vector<FoundSensor>{found(1, 19200, 17, SensorValues{1234, 3300})}));
}

TEST_F(FinderExchanges, TheStationSweepIsJudgedByItsOwnShortTimeout) {
    devices = {sensorAt(1, 9600, 2)};
    FinderOptions options = searchOf({1});
    options.sweepStations = true;
    run(options);
    // A request gives one exchange whether answered or not, so index 0 is the probe and index n is
    // station n: station 1 is silent, station 2 answers.
    ASSERT_EQ(exchanges.size(), 1U + 247U);
    EXPECT_EQ((Logged{exchanges[0].kind, exchanges[0].outcome, exchanges[0].search}),
              (Logged{ExchangeKind::AddressRead, Outcome::Answered, true}));
    EXPECT_EQ(exchanges[1].outcome, Outcome::NoReply);
    EXPECT_EQ(exchanges[1].replyTimeout, StationWaitAt9600);
    EXPECT_EQ(exchanges[2].outcome, Outcome::Answered);
    EXPECT_EQ(exchanges[2].kind, ExchangeKind::Read);
    for (const Exchange& exchange : exchanges) {
        EXPECT_TRUE(exchange.search);
    }
}

TEST_F(FinderExchanges, TheProbeOnTheLineWhenTheSearchIsCancelledIsToldToo) {
    finder.start(searchOf({1, 2}), now);
    // 50 ms is well inside the 215.625 ms wait: the probe is still open, and cancel() itself has
    // to report it as unanswered, since no deadline follows.
    now += 50ms;
    finder.cancel();
    ASSERT_EQ(exchanges.size(), 1U);
    EXPECT_EQ(exchanges[0].request, ServiceProbe);
    EXPECT_EQ(exchanges[0].outcome, Outcome::NoReply);
    EXPECT_EQ(finder.nextDeadline(), std::nullopt);
}

} // namespace
} // namespace kv7000
