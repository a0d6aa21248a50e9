/*
 * Checks parseCommandLine with two tables. An accepted case starts from a default CommandLine,
 * applies the changes it expects and compares the whole result. A refused case must yield the
 * Error action and a message that contains the given text.
 */
#include "sensor/command_line.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv7000::sensor {
namespace {

using namespace std::chrono_literals;

struct AcceptedCase {
    std::string name;
    std::vector<std::string_view> args;
    // States only the differences from the defaults. As the whole structure is compared, an option
    // that also changes some other setting fails the test.
    std::function<void(CommandLine&)> expect; // changes from the defaults
};

// Takes the raw 16-bit register content, after any scaling, so the cases below show the
// conversion.
void setRegister(CommandLine& command, Register reg, std::uint16_t value) {
    command.slave.registers[index(reg)] = value;
}

// Values are given both as a separate word and after an equals sign, since both forms are
// accepted.
const AcceptedCase Accepted[] = {
    {"nothing", {}, [](CommandLine&) {}},
    {"address", {"--address", "17"}, [](CommandLine& c) { c.slave.address = 17; }},
    {"address_with_equals", {"--address=250"}, [](CommandLine& c) { c.slave.address = 250; }},
    {"own_baud", {"--baud", "2400"}, [](CommandLine& c) { c.slave.ownBaud = 2400; }},
    {"scaled_registers",
     {"--moisture", "12.34", "--voltage", "3.30", "--range", "1.5", "--offset", "5"},
     [](CommandLine& c) {
         // Moisture and offset carry two decimals, so 12.34 becomes 1234 and 5 becomes 500.
         // Voltage carries three, 3.30 becoming 3300, and the range coefficient four, 1.5 becoming
         // 15000.
         setRegister(c, Register::Moisture, 1234);
         setRegister(c, Register::SupplyVoltage, 3300);
         setRegister(c, Register::RangeCoefficient, 15000);
         setRegister(c, Register::MoistureOffset, 500);
     }},
    {"negative_in_twos_complement",
     {"--moisture", "-327.68", "--offset=-1.25"},
     [](CommandLine& c) {
         // -327.68 times 100 is -32768, the lowest 16-bit value, stored as 0x8000. -1.25 gives
         // -125, which is 65536 - 125 = 65411, or 0xFF83.
         setRegister(c, Register::Moisture, 0x8000);
         setRegister(c, Register::MoistureOffset, 0xFF83);
     }},
    {"extra_decimals_rounded",
     {"--moisture", "0.005", "--voltage", "4.9994", "--range", ".99995"},
     [](CommandLine& c) {
         // 0.005 times 100 is 0.5 and rounds up to 1, while 4.9994 times 1000 is 4999.4 and rounds
         // down. .99995 gives 9999.5 and so 10000, and it also shows that the digit before the
         // point may be left out.
         setRegister(c, Register::Moisture, 1);
         setRegister(c, Register::SupplyVoltage, 4999);
         setRegister(c, Register::RangeCoefficient, 10000);
     }},
    {"whole_registers",
     {"--sleep", "100", "--wake", "5", "--mode", "1", "--da-min", "65535"},
     [](CommandLine& c) {
         setRegister(c, Register::SleepTime, 100);
         setRegister(c, Register::WakeTime, 5);
         setRegister(c, Register::Mode, 1);
         setRegister(c, Register::DaOutputMinimum, 65535);
     }},
    {"raw_register",
     {"--register", "0=65535", "--register=7=9000"},
     [](CommandLine& c) {
         // The value goes in unscaled, by register number. In --register=7=9000 the first equals
         // sign ends the option name and the second separates the number from the value.
         setRegister(c, Register::Moisture, 65535);
         setRegister(c, Register::DaOutputMinimum, 9000);
     }},
    {"faults",
     {"--bad-crc", "--no-reply", "--slow-reply", "250", "--byte-gap", "3", "--exception", "4",
      "--flood", "64", "--echo-not-kept", "4", "--echo-not-kept=7"},
     [](CommandLine& c) {
         // Repeating --echo-not-kept adds registers instead of replacing the earlier one: bits 4
         // and 7 together make 144.
         c.slave.faults = {.badCrc = true,
                           .noReply = true,
                           .exceptionCode = 4,
                           .floodBytes = 64,
                           .replyDelay = 250ms,
                           .byteGap = 3ms,
                           .notKeptRegisters = 1U << 4 | 1U << 7};
     }},
    {"line_and_time",
     {"--paced", "--verbose", "--steady", "--link", "/tmp/kv7000-a", "--time-scale", "100"},
     [](CommandLine& c) {
         c.paced = true;
         c.verbose = true;
         c.slave.drift = false;
         c.link = "/tmp/kv7000-a";
         // The scale is the length of one sensor second in milliseconds, so a smaller number makes
         // the sensor run faster.
         c.slave.sensorSecond = 100ms;
     }},
    {"sleeping",
     {"--sleeping", "--sleep", "0", "--wake", "1"},
     [](CommandLine& c) {
         c.slave.sleeping = true;
         setRegister(c, Register::SleepTime, 0);
         setRegister(c, Register::WakeTime, 1);
     }},
    {"help",
     {"--address", "3", "--help"},
     [](CommandLine& c) {
         // Asking for help does not discard the options read before it.
         c.slave.address = 3;
         c.action = CommandLine::Action::Help;
     }},
    {"version", {"--version"}, [](CommandLine& c) { c.action = CommandLine::Action::Version; }},
    {"dial_as_a_dtu",
     {"--dial", "127.0.0.1:9000", "--registration", "S1", "--heartbeat=0.5:ping"},
     [](CommandLine& c) {
         // The heartbeat is given as seconds and text with a colon between them; the seconds may
         // have decimals, so 0.5 becomes 500 ms.
         c.dial = DialSettings{"127.0.0.1", 9000, "S1", 500ms, "ping"};
     }},
    {"dial_ipv6_without_registration",
     {"--heartbeat", "60:hb", "--dial", "[::1]:1"},
     [](CommandLine& c) {
         // The brackets set the IPv6 address apart from the port and are not part of the stored
         // host. The heartbeat stands before --dial here, so whether --dial is present can be
         // judged only after all arguments are read.
         c.dial = DialSettings{"::1", 1, "", 60000ms, "hb"};
     }},
};

class CommandLineAccepts : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(CommandLineAccepts, Settings) {
    CommandLine expected;
    GetParam().expect(expected);
    const CommandLine command = parseCommandLine(GetParam().args);
    // Compared first, so that a failing case shows the parser's own reason.
    EXPECT_EQ(command.error, "");
    EXPECT_TRUE(command == expected);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineAccepts, ::testing::ValuesIn(Accepted),
                         [](const auto& row) { return row.param.name; });

struct RefusedCase {
    std::string name;
    std::vector<std::string_view> args;
    // A fragment that the error must contain, so a case can name just the part that matters to it.
    std::string message;
};

// Many values lie just outside a limit: 251 for an address, 8 for a register, 65536 for its
// content. 327.68 would scale to 32768, one more than a signed 16-bit register holds, although
// -327.68 is accepted above. Register 1 is refused for --echo-not-kept because only the settings
// registers 2 to 7 qualify.
const RefusedCase Refused[] = {
    {"unknown_option", {"--bogus"}, "unknown option --bogus"},
    {"positional_argument", {"/dev/pts/3"}, "unknown option /dev/pts/3"},
    {"missing_value", {"--address"}, "--address needs a value"},
    {"address_0", {"--address", "0"}, "--address: expected a whole number from 1 to 250, got '0'"},
    {"address_251",
     {"--address=251"},
     "--address: expected a whole number from 1 to 250, got '251'"},
    {"address_not_a_number", {"--address", "1x"}, "got '1x'"},
    {"baud_no_line_has", {"--baud", "14400"}, "--baud: expected a baud rate from 300 to 115200"},
    {"baud_0", {"--baud=0"}, "--baud: expected a baud rate"},
    {"moisture_too_high", {"--moisture", "327.68"}, "--moisture: expected a number"},
    {"voltage_negative", {"--voltage", "-1"}, "--voltage: expected a number"},
    {"two_points", {"--range", "1.2.3"}, "got '1.2.3'"},
    {"lone_point", {"--offset", "."}, "got '.'"},
    {"register_past_7", {"--register", "8=1"}, "--register: expected N=V"},
    {"register_without_value", {"--register", "1"}, "--register: expected N=V"},
    {"register_value_too_big", {"--register", "1=65536"}, "--register: expected N=V"},
    {"flag_with_value", {"--paced=yes"}, "--paced takes no value"},
    {"time_scale_0", {"--time-scale", "0"}, "--time-scale: expected"},
    {"exception_0", {"--exception", "0"}, "--exception: expected"},
    {"flood_0", {"--flood", "0"}, "--flood: expected"},
    {"empty_link", {"--link="}, "--link: expected a path"},
    {"echo_not_kept_measured_value",
     {"--echo-not-kept", "1"},
     "--echo-not-kept: expected a settings register from 2 to 7, got '1'"},
    {"dial_without_port", {"--dial", "localhost"}, "--dial: expected HOST:PORT"},
    {"dial_port_0", {"--dial", "h:0"}, "--dial: expected HOST:PORT"},
    {"heartbeat_without_text", {"--dial", "h:1", "--heartbeat", "5:"}, "--heartbeat: expected"},
    {"heartbeat_without_dial", {"--heartbeat", "5:ping"}, "need --dial"},
    {"registration_without_dial", {"--registration", "S1"}, "need --dial"},
    {"dial_and_tcp_listen", {"--dial", "h:1", "--tcp-listen", "0"}, "exclude each other"},
    {"first_refusal_wins", {"--address", "0", "--bogus"}, "--address: expected"},
};

class CommandLineRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Where two arguments are wrong, the message must be about the first, as in first_refusal_wins,
// where the address is reported and not the unknown option.
TEST_P(CommandLineRefuses, WithAReason) {
    const CommandLine command = parseCommandLine(GetParam().args);
    EXPECT_EQ(command.action, CommandLine::Action::Error);
    EXPECT_NE(command.error.find(GetParam().message), std::string::npos) << command.error;
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineRefuses, ::testing::ValuesIn(Refused),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kv7000::sensor
